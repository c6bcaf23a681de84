#include "picture_fit.h"
#include "picture_path.h"
#include "resource.h"
#include "stage_timing.h"
#include "win32_decode_picture.h"
#include "win32_viewer.h"

namespace {

HBITMAP loadPicture(const WideText& path, HDC dc, HWND control, const ScreenRoom& room) {
    switch (pictureKindOf(pictureExtension(path))) {
    case PictureKind::Jpeg:
    case PictureKind::Gif: return loadDecodedPicture(path, dc, control, room);
    case PictureKind::Bmp: {
        // The platform reads and converts in one call: all of it counts as the device bitmap.
        HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        endStage(PictureStage::deviceBitmap);
        return bitmap;
    }
    case PictureKind::None: break;
    }
    return nullptr;
}

// The bitmap's natural size as the platform reports it (header only, no pixels).
bool bitmapSize(HDC dc, HBITMAP bitmap, int* width, int* height) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];  // room in case a colour table is written too
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    if (!GetDIBits(dc, bitmap, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS)) return false;
    *width = info.header.biWidth;
    *height = info.header.biHeight;
    return true;
}

// A copy of `picture` stretched to the fitted size, dropping rows and columns without blending.
// Null when the copy cannot be made or the stretch fails (the copy would show black).
HBITMAP scaledCopy(HBITMAP picture, int width, int height, const PictureFit& fit) {
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ previousSource = SelectObject(source, picture);
    HBITMAP scaled = CreateCompatibleBitmap(source, fit.width, fit.height);
    HDC target = CreateCompatibleDC(source);
    if (scaled) {
        HGDIOBJ previousTarget = SelectObject(target, scaled);
        SetStretchBltMode(source, COLORONCOLOR);
        SetStretchBltMode(target, COLORONCOLOR);
        const BOOL stretched = StretchBlt(target, 0, 0, fit.width, fit.height, source, 0, 0, width, height, SRCCOPY);
        SelectObject(target, previousTarget);
        if (!stretched) {
            DeleteObject(scaled);
            scaled = nullptr;
        }
    }
    SelectObject(source, previousSource);
    DeleteDC(target);
    DeleteDC(source);
    return scaled;
}

ScreenRoom screenRoomFor(HWND window) {
    RECT screen;
    GetClientRect(GetDesktopWindow(), &screen);
    RECT windowRect;
    RECT clientRect;
    GetWindowRect(window, &windowRect);
    GetClientRect(window, &clientRect);
    return ScreenRoom{screen.right, screen.bottom, windowRect.right - clientRect.right - windowRect.left,
                      windowRect.bottom - clientRect.bottom - windowRect.top};
}

// Fits the loaded picture to the screen, scales it when needed and turns the window into the
// picture window. False when the picture has no size or cannot be scaled. A picture the loader
// already shrank fits as it is.
bool fitAndShow(HWND window, HWND control, HDC dc, const ScreenRoom& room) {
    int width = 0;
    int height = 0;
    if (!bitmapSize(dc, viewerState.currentPicture, &width, &height) || !pictureHasSize(width, height)) {
        releaseCurrentPicture(window);
        return false;
    }
    const PictureFit fit =
        fitPicture(width, height, room.screenWidth, room.screenHeight, room.frameWidth, room.frameHeight);
    if (fit.scaled) {
        HBITMAP scaled = scaledCopy(viewerState.currentPicture, width, height, fit);
        releaseCurrentPicture(window);
        if (!scaled) return false;
        viewerState.currentPicture = scaled;
    }
    endStage(PictureStage::fitScale);
    MoveWindow(window, fit.windowX, fit.windowY, fit.windowWidth, fit.windowHeight, TRUE);
    SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(viewerState.currentPicture));
    for (int id : {IDC_HELP_INSTALL, IDC_HELP_USAGE, IDC_HELP_KEYS, IDC_HELP_UNINSTALL, IDC_ABOUT, IDC_REGISTER,
                   IDC_UNREGISTER, IDC_CLOSE}) {
        ShowWindow(GetDlgItem(window, id), SW_HIDE);
    }
    ShowWindow(control, SW_SHOW);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    endStage(PictureStage::show);
    writeStageTimes();
    return true;
}

// The window keeps its place, size and title but shows no picture: the emptied control does not
// paint over what it showed, so it goes out of the way and the window repaints its background.
void showNoPicture(HWND window, HWND control) {
    ShowWindow(control, SW_HIDE);
    InvalidateRect(window, nullptr, TRUE);
}

bool loadAndShow(HWND window, const WideText& picture) {
    SetWindowTextW(window, picture.c_str());
    startStageTiming();
    HWND control = GetDlgItem(window, IDC_PICTURE);
    HDC dc = GetDC(control);
    releaseCurrentPicture(window);
    // A decoder's message box runs its own message loop, and a file dropped meanwhile is shown by
    // a nested showPicture: the picture arrives in a local, and whatever the nested call left is
    // released before it takes its place.
    const ScreenRoom room = screenRoomFor(window);
    DecodedPicture ahead;
    HBITMAP loaded = takeDecodedAhead(viewerState.decodeAhead, picture, ahead)
                         ? bitmapFromDecodedPicture(ahead, dc, control, room)
                         : loadPicture(picture, dc, control, room);
    releaseCurrentPicture(window);
    viewerState.currentPicture = loaded;
    const bool shown = viewerState.currentPicture && fitAndShow(window, control, dc, room);
    ReleaseDC(control, dc);
    if (!shown) showNoPicture(window, control);
    return shown;
}

}  // namespace

void releaseCurrentPicture(HWND window) {
    if (!viewerState.currentPicture) return;
    SendDlgItemMessageW(window, IDC_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, 0);
    DeleteObject(viewerState.currentPicture);
    viewerState.currentPicture = nullptr;
}

INT_PTR onDpiChanged(HWND window, const RECT& suggested) {
    if (!viewerState.currentPicture) {
        // The setup panel takes the suggested rectangle; under per-monitor awareness v2 the dialog
        // manager then lays out its controls and fonts for the new DPI.
        SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return FALSE;
    }
    RECT now{};
    GetWindowRect(window, &now);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST), &monitor)) return TRUE;
    const MonitorArea area{monitor.rcMonitor.left, monitor.rcMonitor.top, monitor.rcMonitor.right,
                           monitor.rcMonitor.bottom};
    const DpiMove move =
        pictureAfterDpiChange(now.right - now.left, now.bottom - now.top, suggested.left, suggested.top, area);
    if (move.refit) {
        HDC dc = GetDC(window);
        int width = 0;
        int height = 0;
        const bool sized = bitmapSize(dc, viewerState.currentPicture, &width, &height);
        ReleaseDC(window, dc);
        HBITMAP scaled = sized ? scaledCopy(viewerState.currentPicture, width, height, move.fit) : nullptr;
        if (scaled) {
            HWND control = GetDlgItem(window, IDC_PICTURE);
            releaseCurrentPicture(window);
            viewerState.currentPicture = scaled;
            MoveWindow(control, 0, 0, move.fit.width, move.fit.height, FALSE);
            SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(scaled));
        }
    }
    // Handled: the dialog manager would scale the window, and the picture with it.
    SetWindowPos(window, nullptr, move.fit.windowX, move.fit.windowY, move.fit.windowWidth, move.fit.windowHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

bool showPicture(HWND window, const WideText& path, bool moveCursor) {
    POINT savedCursor{};
    GetCursorPos(&savedCursor);
    RECT windowRect;
    GetWindowRect(window, &windowRect);
    if (moveCursor) SetCursorPos(windowRect.left + 50, windowRect.top + 50);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));

    const WideText picture = normalizePicturePath(path);
    const bool shown = canOpenPictureFile(picture) && loadAndShow(window, picture);

    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    SetCursorPos(savedCursor.x, savedCursor.y);
    return shown;
}
