#pragma once
#include "wide_text.h"

// The command line without the program's own name and the blanks after it: the whole rest,
// quotes and blanks included, is one picture path (possibly empty).
WideText pictureArgument(WideView commandLine);

// Removes one leading and then one trailing double quote.
WideText normalizePicturePath(WideView path);

// The text behind the last "." of the path; a "." in the first position does not count.
WideText pictureExtension(WideView path);

enum class PictureKind { None, Jpeg, Gif, Bmp };

// Which loader an extension goes to, letter case ignored.
PictureKind pictureKindOf(WideView extension);

// Compares like _stricmp on wide texts: code units after A to Z became a to z (no other letter
// changes case); negative, 0 or positive.
int compareIgnoringCase(WideView left, WideView right);
