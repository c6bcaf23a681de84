// The main dialog's procedure: each message goes to a named operation.
#include "resource_ids.h"
#include "win32_joiner_window.h"

JoinerWindow joinerWindow;

INT_PTR CALLBACK mainDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return initWindow(joinerWindow, hwnd);
    case WM_COMMAND:
        return onCommand(joinerWindow, LOWORD(wParam));
    case WM_CLOSE:
        return onClose(joinerWindow);
    case WM_DESTROY:
        return onDestroy(joinerWindow);
    }
    return FALSE;
}

INT_PTR initWindow(JoinerWindow& window, HWND hwnd) {
    window.hwnd = hwnd;
    window.menu = GetMenu(hwnd);
    window.listView = GetDlgItem(hwnd, IDC_PART_LIST);
    window.joinButton = GetDlgItem(hwnd, IDC_JOIN);
    window.appendBox = GetDlgItem(hwnd, IDC_APPEND);
    window.outputBox = GetDlgItem(hwnd, IDC_OUTPUT_PATH);
    window.browseButton = GetDlgItem(hwnd, IDC_BROWSE);
    window.statusLine = GetDlgItem(hwnd, IDC_STATUS);
    window.progressBar = GetDlgItem(hwnd, IDC_PROGRESS);
    window.crcBox = GetDlgItem(hwnd, IDC_CRC_BOX);
    window.md5Box = GetDlgItem(hwnd, IDC_MD5_BOX);

    window.icon = LoadIconW(window.instance, MAKEINTRESOURCEW(IDI_SEAMWRIGHT));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(window.icon));
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(window.icon));
    CheckDlgButton(hwnd, IDC_AUTO_SORT, BST_CHECKED);
    return TRUE;
}

INT_PTR onCommand(JoinerWindow& window, int id) {
    switch (id) {
    case IDM_ABOUT:
        showAbout(window);
        return TRUE;
    }
    return FALSE;
}

INT_PTR onClose(JoinerWindow& window) {
    DestroyWindow(window.hwnd);
    return TRUE;
}

INT_PTR onDestroy(JoinerWindow&) {
    PostQuitMessage(0);
    return TRUE;
}

void releaseWindow(JoinerWindow& window) {
    if (window.icon) DestroyIcon(window.icon);
    window.icon = nullptr;
}
