#pragma once
#include "decode_ahead.h"

// The slot's platform operations: the background decode of a file and a file's stamp.
DecodeAhead platformDecodeAhead();

// After a picture was shown or stepped to: the slot follows the viewer's state and whether an arrow
// key that steps already waits in the queue (see the core's continueDecodingAhead); the viewer
// built without decoding ahead only lets go.
void continueDecodingAhead();
