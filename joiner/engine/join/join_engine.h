#pragma once
// The join: the copy with hashes, the checks and the repair, and how it ends.
#include "join_state.h"

// The join itself; true when the window is to close (success with "Exit when done").
bool runJoin(JoinState& state);
