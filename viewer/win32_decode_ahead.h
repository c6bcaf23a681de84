#pragma once
#include <windows.h>

#include "decode_ahead.h"
#include "device_bitmap.h"

// The slot's platform operations: the background decode of a file and a file's stamp.
DecodeAhead platformDecodeAhead();

// Shows the messages the background decode kept, then makes the device bitmap as the loaders
// do (fitted to the room). Null when there is no picture to show. The pixels are freed here.
HBITMAP bitmapFromDecodedAhead(AheadPicture& picture, HDC dc, HWND pictureControl, const ScreenRoom& room);

// After a picture was shown or stepped to: decodes the next one ahead while a picture is on
// screen, otherwise lets go of whatever was decoded ahead.
void continueDecodingAhead();
