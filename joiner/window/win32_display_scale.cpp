// The sizes the joiner window sets in pixels, at the window's DPI; and a move to a monitor of
// another DPI, where the dialog manager scales the dialog itself and these follow.
#include "resource_ids.h"
#include "win32_dpi.h"
#include "win32_joiner_window.h"
#include "window_scale.h"

#include <commctrl.h>

namespace {

constexpr int PartListColumns = 3;
constexpr DWORD DisableDialogFontUpdate = 0x0001;  // DCDC_DISABLE_FONT_UPDATE

HFONT createStatusFont(int dpi) {
    LOGFONTW font{};
    font.lfHeight = windowScaleAt(dpi).statusFontHeight;
    font.lfWeight = 600;
    font.lfCharSet = 0;
    font.lfOutPrecision = OUT_STRING_PRECIS;
    font.lfClipPrecision = CLIP_STROKE_PRECIS;
    font.lfQuality = ANTIALIASED_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH;
    lstrcpynW(font.lfFaceName, L"Microsoft Sans Serif", LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

// On a DPI change the dialog manager gives every control the dialog's font anew; the status
// line keeps its own (Windows 10 1703 and later; older systems have no such update).
void keepOwnFont(HWND control) {
    using ControlBehaviour = BOOL(WINAPI*)(HWND, DWORD, DWORD);
    HMODULE user = GetModuleHandleW(L"user32.dll");
    FARPROC found = user ? GetProcAddress(user, "SetDialogControlDpiChangeBehavior") : nullptr;
    if (found)
        reinterpret_cast<ControlBehaviour>(reinterpret_cast<void*>(found))(control, DisableDialogFontUpdate,
                                                                           DisableDialogFontUpdate);
}

HICON loadIcon(HINSTANCE instance, int widthMetric, int heightMetric, int dpi) {
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_SEAMWRIGHT), IMAGE_ICON,
                                         systemMetricForDpi(widthMetric, dpi), systemMetricForDpi(heightMetric, dpi),
                                         LR_DEFAULTCOLOR));
}

}  // namespace

void applyStatusFont(JoinerWindow& window) {
    HFONT font = createStatusFont(window.dpi);
    if (!font) return;
    keepOwnFont(window.statusLine);
    SendMessageW(window.statusLine, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (window.statusFont) DeleteObject(window.statusFont);
    window.statusFont = font;
}

// Icons of the sizes the title bar and the taskbar draw at this DPI, so neither is stretched.
void applyWindowIcons(JoinerWindow& window) {
    HICON big = loadIcon(window.instance, SM_CXICON, SM_CYICON, window.dpi);
    HICON small = loadIcon(window.instance, SM_CXSMICON, SM_CYSMICON, window.dpi);
    SendMessageW(window.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageW(window.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    if (window.icon) DestroyIcon(window.icon);
    if (window.smallIcon) DestroyIcon(window.smallIcon);
    window.icon = big;
    window.smallIcon = small;
}

INT_PTR onDpiChanged(JoinerWindow& window, int dpi, const RECT& suggested) {
    const int previous = window.dpi;
    window.dpi = dpi;
    window.width = suggested.right - suggested.left;
    applyStatusFont(window);
    applyWindowIcons(window);
    for (int column = 0; column < PartListColumns; ++column) {
        const int width = static_cast<int>(SendMessageW(window.listView, LVM_GETCOLUMNWIDTH, column, 0));
        SendMessageW(window.listView, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(rescaledWidth(width, previous, dpi), 0));
    }
    if (window.hashMeasured) {
        // The group is shown while its menu item is not checked.
        const bool groupShown = !menuChecked(window, IDM_DISABLE_HASH);
        const WindowHeights heights = windowHeights(suggested.bottom - suggested.top, groupShown, dpi);
        window.fullHeight = heights.full;
        window.shortHeight = heights.shortened;
    }
    SetWindowPos(window.hwnd, nullptr, suggested.left, suggested.top, window.width, suggested.bottom - suggested.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Left to the dialog manager as well: under per-monitor awareness v2 it scales the controls'
    // places and gives them the dialog's font at the new DPI.
    return FALSE;
}
