#include "picture_loaders.h"

// JPEG loading is not in yet: every JPEG counts as a picture that cannot be shown.
HBITMAP loadJpeg(const char*, HDC, HWND) { return nullptr; }
