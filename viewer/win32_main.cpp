#include "win32_viewer.h"

#include <shellapi.h>

#include "floating_point.h"
#include "folder_listing.h"
#include "picture_path.h"
#include "resource.h"

ViewerState viewerState;

namespace {

void rebuildFolderList(const std::string& path) { buildFolderList(viewerState.folderList, path, listMatchingNames); }

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            SetDlgItemTextA(dialog, IDC_EMAIL, OVELA_CONTACT_EMAIL);
            return TRUE;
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
    SetWindowTextA(dialog, "Ovela");
    SendMessageA(dialog, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconA(viewerState.instance, MAKEINTRESOURCEA(IDI_APP))));
    ShowWindow(dialog, SW_SHOW);
    return TRUE;
}

INT_PTR onCommand(HWND dialog, int id) {
    switch (id) {
        case IDOK:
        case IDCANCEL:
        case IDC_CLOSE:
            PostQuitMessage(0);
            return 0;
        case IDC_REGISTER:
            registerFileTypes(dialog);
            return 0;
        case IDC_ABOUT:
            DialogBoxParamA(viewerState.instance, MAKEINTRESOURCEA(IDD_ABOUT), dialog, aboutDialogProc, 0);
            return 0;
        case IDC_UNREGISTER:
            unregisterFileTypes(dialog);
            return 0;
    }
    return TRUE;
}

// Lets the user drag the borderless window by any point of it.
INT_PTR onLeftButtonDown(HWND dialog, LPARAM clientPoint) {
    POINT point{static_cast<short>(LOWORD(clientPoint)), static_cast<short>(HIWORD(clientPoint))};
    ClientToScreen(dialog, &point);
    SendMessageA(dialog, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    return 0;
}

INT_PTR onDropFiles(HWND dialog, HDROP drop) {
    if (DragQueryFileA(drop, 0, viewerState.dropBuffer, sizeof viewerState.dropBuffer) == 0) {
        viewerState.dropBuffer[0] = '\0';
    }
    DragFinish(drop);
    rebuildFolderList(viewerState.dropBuffer);
    showPicture(dialog, viewerState.dropBuffer, false);
    return 0;
}

INT_PTR CALLBACK mainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return onInitDialog(dialog);
        case WM_COMMAND:
            return onCommand(dialog, LOWORD(wParam));
        case WM_RBUTTONUP:
            PostQuitMessage(0);
            return 0;
        case WM_LBUTTONDOWN:
            return onLeftButtonDown(dialog, lParam);
        case WM_DROPFILES:
            return onDropFiles(dialog, reinterpret_cast<HDROP>(wParam));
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
        showPicture(viewerState.mainWindow, stepFolderList(viewerState.folderList, direction), true);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    useIeeeDoubleArithmetic();
    viewerState.instance = instance;
    viewerState.pictureArgument = pictureArgument(GetCommandLineA());
    if (!CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, mainDialogProc, 0)) return 1;
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_KEYDOWN) onKeyDown(message.wParam);
        if (!IsDialogMessageA(viewerState.mainWindow, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    DestroyWindow(viewerState.mainWindow);
    return int(message.wParam);
}
