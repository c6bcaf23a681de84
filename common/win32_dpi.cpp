#include "win32_dpi.h"

namespace {

FARPROC userFunction(const char* name) {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    return user ? GetProcAddress(user, name) : nullptr;
}

template <typename Function>
Function lookedUp(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(userFunction(name)));
}

int screenDpi() {
    int dpi = baseDpi;
    if (HDC screen = GetDC(nullptr)) {
        dpi = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : baseDpi;
}

}  // namespace

int windowDpi(HWND window) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    static const DpiForWindow forWindow = lookedUp<DpiForWindow>("GetDpiForWindow");
    if (window && forWindow) {
        const UINT dpi = forWindow(window);
        if (dpi != 0) return static_cast<int>(dpi);
    }
    return screenDpi();
}

int systemMetricForDpi(int index, int dpi) {
    using MetricsForDpi = int(WINAPI*)(int, UINT);
    static const MetricsForDpi forDpi = lookedUp<MetricsForDpi>("GetSystemMetricsForDpi");
    if (forDpi && dpi > 0) return forDpi(index, static_cast<UINT>(dpi));
    return GetSystemMetrics(index);
}

BOOL adjustWindowRectForDpi(RECT* rect, DWORD style, BOOL menu, DWORD extendedStyle, int dpi) {
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const AdjustForDpi forDpi = lookedUp<AdjustForDpi>("AdjustWindowRectExForDpi");
    if (forDpi && dpi > 0) return forDpi(rect, style, menu, extendedStyle, static_cast<UINT>(dpi));
    return AdjustWindowRectEx(rect, style, menu, extendedStyle);
}

int scaledForWindow(HWND window, int length) { return static_cast<int>(scaledForDpi(length, windowDpi(window))); }
