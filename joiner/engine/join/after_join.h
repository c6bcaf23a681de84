#pragma once
// What a complete join does next, as the options ask: open the folder or the output, delete the
// parts, clear the list.
#include "join_output.h"

#include <string>

// Open folder, open file, delete parts, clear the list. True when every one did its work; a
// refused or failed one is shown in red.
bool afterJoinActions(JoinState& state, const JoinOutput& output, const JoinOptions& afterCopy, bool damaged);
// Parameters for the folder window that opens on the output with the output selected. The path is
// quoted so that a comma in it cannot add switches.
std::wstring folderSelectParameters(const std::wstring& outputPath);
// Paths each ended by a NUL, with one more NUL after the last, as one recycle-bin request takes them.
std::wstring nulSeparatedPaths(const PartList& parts, bool skipFirst);
