// The joiner's entry: the main dialog and its message loop with the keyboard shortcuts.
#include "resource_ids.h"
#include "win32_joiner_window.h"

#include <commctrl.h>

#include "floating_point.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    useIeeeDoubleArithmetic();
    JoinerWindow& window = joinerWindow;
    window.instance = instance;
    startWindowProcess(window, processState);
    // The dialog template holds a list view and a progress bar; the window adds tooltips.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);

    HWND dialog = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, mainDialogProc, 0);
    if (!dialog) {
        MessageBoxW(nullptr, L"Low memory?", L"Seamwright", MB_ICONERROR | MB_TOPMOST);
        endWindowProcess(window, processState);
        return 0;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // The output path box keeps its keys for typing.
        if (message.message == WM_KEYDOWN && message.hwnd != window.outputBox) handleShortcut(window, message.wParam);
        relayListMouse(window, message);
        if (IsDialogMessageW(dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // A worker that did not end when closing stopped it (stuck in a read that nothing ends) still
    // uses the part list and the window object: the process ends here, after the settings file
    // was written, instead of destroying them under the worker; its exit code says it did not
    // end cleanly (the window said what the join leaves).
    if (window.join.joinRunning) TerminateProcess(GetCurrentProcess(), 1);
    endWindowProcess(window, processState);
    return 0;
}
