// The joiner's entry: the main dialog and its message loop.
#include "resource_ids.h"
#include "win32_joiner_window.h"

#include <commctrl.h>

#include "floating_point.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    useIeeeDoubleArithmetic();
    joinerWindow.instance = instance;
    // The dialog template holds a list view and a progress bar.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    HWND dialog = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, mainDialogProc, 0);
    if (!dialog) {
        MessageBoxW(nullptr, L"Low memory?", L"Seamwright", MB_ICONERROR | MB_TOPMOST);
        return 0;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    releaseWindow(joinerWindow);
    return 0;
}
