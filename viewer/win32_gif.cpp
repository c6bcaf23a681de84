#include "picture_loaders.h"

// The GIF decoder is not in yet: every GIF counts as a picture that cannot be shown.
HBITMAP decodeGif(const char*, HDC, HWND) { return nullptr; }
