#include "win32_viewer.h"

#include <shellapi.h>

#include <iterator>

#include "floating_point.h"
#include "folder_listing.h"
#include "picture_path.h"
#include "resource.h"
#include "win32_decode_ahead.h"

ViewerState viewerState;

namespace {

std::vector<FolderEntry> listFolderEntries(const WideText& pattern) {
    std::vector<FolderEntry> entries;
    for (ListedName& listed : listMatchingEntries(pattern))
        entries.push_back({std::move(listed.name), listed.isFolder});
    return entries;
}

void rebuildFolderList(const WideText& path) { buildFolderList(viewerState.folderList, path, listFolderEntries); }

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: SetDlgItemTextA(dialog, IDC_EMAIL, OVELA_CONTACT_EMAIL); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam) == IDOK ? 1 : 0);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

INT_PTR onInitDialog(HWND dialog) {
    viewerState.mainWindow = dialog;
    showPicture(dialog, viewerState.pictureArgument, false);
    rebuildFolderList(viewerState.pictureArgument);
    SetWindowTextW(dialog, L"Ovela");
    SendMessageW(dialog, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconW(viewerState.instance, MAKEINTRESOURCEW(IDI_APP))));
    ShowWindow(dialog, SW_SHOW);
    continueDecodingAhead();
    return TRUE;
}

INT_PTR onCommand(HWND dialog, int id) {
    switch (id) {
    case IDOK:
    case IDCANCEL:
    case IDC_CLOSE: PostQuitMessage(0); return 0;
    case IDC_REGISTER: registerFileTypes(dialog); return 0;
    case IDC_ABOUT:
        DialogBoxParamW(viewerState.instance, MAKEINTRESOURCEW(IDD_ABOUT), dialog, aboutDialogProc, 0);
        return 0;
    case IDC_UNREGISTER: unregisterFileTypes(dialog); return 0;
    }
    return TRUE;
}

// Lets the user drag the borderless window by any point of it.
INT_PTR onLeftButtonDown(HWND dialog, LPARAM clientPoint) {
    POINT point{static_cast<short>(LOWORD(clientPoint)), static_cast<short>(HIWORD(clientPoint))};
    ClientToScreen(dialog, &point);
    SendMessageW(dialog, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    return 0;
}

INT_PTR onDropFiles(HWND dialog, HDROP drop) {
    if (DragQueryFileW(drop, 0, viewerState.dropBuffer, UINT(std::size(viewerState.dropBuffer))) == 0) {
        viewerState.dropBuffer[0] = '\0';
    }
    DragFinish(drop);
    abandonDecodeAhead(viewerState.decodeAhead);  // of the folder shown so far
    rebuildFolderList(viewerState.dropBuffer);
    showPicture(dialog, viewerState.dropBuffer, false);
    continueDecodingAhead();
    return 0;
}

INT_PTR CALLBACK mainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return onInitDialog(dialog);
    case WM_COMMAND: return onCommand(dialog, LOWORD(wParam));
    case WM_RBUTTONUP: PostQuitMessage(0); return 0;
    case WM_LBUTTONDOWN: return onLeftButtonDown(dialog, lParam);
    case WM_DROPFILES: return onDropFiles(dialog, reinterpret_cast<HDROP>(wParam));
    case WM_DPICHANGED: return onDpiChanged(dialog, *reinterpret_cast<const RECT*>(lParam));
    case WM_DESTROY:
        releaseCurrentPicture(dialog);
        EndDialog(dialog, wParam);
        return TRUE;
    }
    return FALSE;
}

// The arrow keys step through the folder before the dialog manager sees them.
void onKeyDown(WPARAM key) {
    StepDirection direction;
    if (folderStepForKey(viewerState.folderList, key == VK_RIGHT, key == VK_LEFT, &direction)) {
        viewerState.lastStep = direction;
        showPicture(viewerState.mainWindow, stepFolderList(viewerState.folderList, direction), true);
        continueDecodingAhead();
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    useIeeeDoubleArithmetic();
    viewerState.instance = instance;
    viewerState.decodeAhead = platformDecodeAhead();
    viewerState.pictureArgument = pictureArgument(GetCommandLineW());
    // A wide dialog keeps titles and dropped names in UTF-16; an ANSI one would pass them
    // through the code page.
    if (!CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, mainDialogProc, 0)) return 1;
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_KEYDOWN) onKeyDown(message.wParam);
        if (!IsDialogMessageW(viewerState.mainWindow, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // A decode still running ahead notices within a few rows; its memory is freed before exit.
    abandonDecodeAhead(viewerState.decodeAhead);
    DestroyWindow(viewerState.mainWindow);
    return int(message.wParam);
}
