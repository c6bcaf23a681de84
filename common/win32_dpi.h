// The DPI of a window and the system sizes at that DPI. The per-monitor functions exist from
// Windows 10 1607 on and are looked up when needed; without them the screen's LOGPIXELSX, the
// one DPI of the whole system, stands in.
#pragma once

#include <windows.h>

#include "display_scale.h"

// The DPI `window` is shown at (its monitor's under per-monitor awareness); the system's
// without a window or without the function.
int windowDpi(HWND window);

// GetSystemMetrics at `dpi`; the system's own value where the system has only one DPI.
int systemMetricForDpi(int index, int dpi);

// AdjustWindowRectEx with the frame of a window shown at `dpi`.
BOOL adjustWindowRectForDpi(RECT* rect, DWORD style, BOOL menu, DWORD extendedStyle, int dpi);

// `length` (96-DPI pixels) in the pixels of `window`.
int scaledForWindow(HWND window, int length);
