#pragma once
// The joiner's one window object and the operations its dialog procedure routes messages to.
#include <windows.h>

struct JoinerWindow {
    HWND hwnd = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HMENU menu = nullptr;
    HWND listView = nullptr;
    HWND appendBox = nullptr;
    HWND outputBox = nullptr;
    HWND browseButton = nullptr;
    HWND joinButton = nullptr;
    HWND progressBar = nullptr;
    HWND crcBox = nullptr;
    HWND md5Box = nullptr;
    HWND statusLine = nullptr;
};

// Constructed before the entry point, destroyed after it.
extern JoinerWindow joinerWindow;

INT_PTR CALLBACK mainDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR initWindow(JoinerWindow& window, HWND hwnd);
INT_PTR onCommand(JoinerWindow& window, int id);
INT_PTR onClose(JoinerWindow& window);
INT_PTR onDestroy(JoinerWindow& window);
void releaseWindow(JoinerWindow& window);

// The About box (dialog 106), modal, owned by the main window.
void showAbout(JoinerWindow& window);
