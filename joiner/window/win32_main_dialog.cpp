// The main dialog's procedure: each message goes to a named operation; the command table, the
// status line, the close question and the window operations the join worker asks for.
#include "full_path.h"
#include "product_links.h"
#include "resource_ids.h"
#include "shortcuts.h"
#include "win32_dpi.h"
#include "win32_joiner_window.h"

#include <commctrl.h>
#include <shellapi.h>

namespace {

constexpr UINT_PTR StatusTimer = 1;
constexpr UINT StatusTimerPeriod = 500;

void applyTimer(JoinerWindow& window, TimerAction action) {
    if (action == TimerAction::Start) SetTimer(window.hwnd, StatusTimer, StatusTimerPeriod, nullptr);
    if (action == TimerAction::Stop) KillTimer(window.hwnd, StatusTimer);
}

void showStatusText(JoinerWindow& window) {
    SetWindowTextW(window.statusLine, window.status.text.c_str());
    // The colour changes even when the text stays.
    InvalidateRect(window.statusLine, nullptr, TRUE);
}

INT_PTR onStatusTick(JoinerWindow& window) {
    applyTimer(window, statusTickIn(window.status, window.join.joinRunning));
    showStatusText(window);
    return TRUE;
}

INT_PTR onStaticColour(JoinerWindow& window, HDC dc, HWND control) {
    if (control != window.statusLine) return FALSE;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, window.status.colour);
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}

INT_PTR onNotify(JoinerWindow& window, NMHDR* header) {
    if (header->code == TTN_GETDISPINFOW) return appendTipText(window, header);
    if (header->code == LVN_GETDISPINFOW && header->idFrom == IDC_PART_LIST) return listCellText(window, header);
    return FALSE;
}

}  // namespace

std::wstring textOf(HWND control) {
    const int length = GetWindowTextLengthW(control);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(control, text.data(), length + 1);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

INT_PTR onListCommand(JoinerWindow& window, void (*command)(ListWindow& list)) {
    ListWindow list = listWindow(window);
    command(list);
    return TRUE;
}

INT_PTR CALLBACK mainDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    JoinerWindow& window = joinerWindow;
    switch (message) {
    case WM_INITDIALOG:
        return initWindow(window, hwnd);
    case WM_COMMAND:
        return onCommand(window, LOWORD(wParam));
    case WM_NOTIFY:
        return onNotify(window, reinterpret_cast<NMHDR*>(lParam));
    case WM_TIMER:
        return onStatusTick(window);
    case WM_CTLCOLORSTATIC:
        return onStaticColour(window, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DROPFILES:
        addDropped(window, reinterpret_cast<HDROP>(wParam));
        return TRUE;
    case WM_DPICHANGED:
        return onDpiChanged(window, LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
    case WM_CLOSE:
        return onClose(window);
    case WM_ENDSESSION:
        return onEndSession(window, wParam != FALSE);
    case WM_DESTROY:
        return onDestroy(window);
    }
    if (runQueuedOperation(window, message)) return TRUE;
    if (processState.taskbarButtonMessage != 0 && message == processState.taskbarButtonMessage) {
        onTaskbarButtonCreated(window);
        return TRUE;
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
    window.join.parts = &window.parts;
    window.join.window = joinWindowOps(window);
    setUpWorkerHandoff(window);

    window.dpi = windowDpi(hwnd);
    applyWindowIcons(window);
    setUpListView(window);
    applyStatusFont(window);

    window.tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr,
                                     window.instance, nullptr);
    if (window.tooltip) {
        SendMessageW(window.tooltip, TTM_SETMAXTIPWIDTH, 0, 600);
        addListTooltip(window);
        addControlTooltips(window);
    }

    SendMessageW(window.listView, CCM_SETUNICODEFORMAT, 1, 0);
    CheckDlgButton(hwnd, IDC_AUTO_SORT, BST_CHECKED);
    SendMessageW(window.progressBar, PBM_SETRANGE32, 0, 1000);
    applyHashVisibility(window);
    loadJoinOptions(window);
    addFromCommandLine(window);
    readAssociation(window);
    return TRUE;
}

INT_PTR onCommand(JoinerWindow& window, int id) {
    switch (id) {
    case IDC_UP:
        return onListCommand(window, moveUp);
    case IDC_DOWN:
        return onListCommand(window, moveDown);
    case IDC_BROWSE:
        browseOutput(window);
        return TRUE;
    case IDC_ADD_FILES:
        addFilesCommand(window);
        return TRUE;
    case IDC_ADD_FOLDER:
        addFolderCommand(window);
        return TRUE;
    case IDC_APPEND:
        appendToggled(window);
        return TRUE;
    case IDC_REMOVE:
        return onListCommand(window, removeSelected);
    case IDC_REMOVE_ALL:
        return onListCommand(window, [](ListWindow& list) { removeAll(list, false); });
    case IDC_SORT:
        return onListCommand(window, sortList);
    case IDC_AUTO_SORT:
        if (IsDlgButtonChecked(window.hwnd, IDC_AUTO_SORT) == BST_CHECKED) onListCommand(window, sortList);
        return TRUE;
    case IDC_CRC_CHECK:
        crcToggled(window);
        return TRUE;
    case IDC_MD5_CHECK:
        md5Toggled(window);
        return TRUE;
    case IDC_CLEAR_HASHES:
        clearHashBoxes(window);
        return TRUE;
    case IDC_JOIN:
        startJoin(window.join);
        return TRUE;
    case IDM_ONLINE_HELP:
        openLink(window, productHelpPage);
        return TRUE;
    case IDM_WEBPAGE:
        openLink(window, productWebPage);
        return TRUE;
    case IDM_ABOUT:
        showAbout(window);
        return TRUE;
    case IDM_CLEAR_AFTER_JOIN:
    case IDM_DISABLE_AUTOLOAD:
    case IDM_RECURSE:
    case IDM_RECYCLE_BIN:
    case IDM_TEST_MISSING:
    case IDM_TEST_SIZES:
        toggleMenuCheck(window, static_cast<UINT>(id));
        return TRUE;
    case IDM_ALWAYS_ON_TOP:
        toggleAlwaysOnTop(window);
        return TRUE;
    case IDM_DISABLE_HASH:
        applyHashVisibility(window);
        return TRUE;
    case IDM_SORT_LAST_NUMBER:
        toggleSortKey(window);
        return TRUE;
    case IDM_ASSOCIATE:
        toggleAssociation(window);
        return TRUE;
    }
    return FALSE;
}

void handleShortcut(JoinerWindow& window, WPARAM virtualKey) {
    const ShortcutKeys keys = {GetAsyncKeyState(VK_CONTROL) < 0, GetAsyncKeyState(VK_SHIFT) < 0,
                               window.parts.count == 0};
    const Shortcut shortcut = shortcutFor(static_cast<std::uint32_t>(virtualKey), keys);
    if (shortcut.kind == ShortcutKind::SelectAll) selectAllRows(window);
    if (shortcut.kind == ShortcutKind::Command) onCommand(window, shortcut.command);
}

INT_PTR onDestroy(JoinerWindow& window) {
    saveJoinOptions(window);
    PostQuitMessage(0);
    return TRUE;
}

void showStatus(JoinerWindow& window, const std::wstring& text, COLORREF colour, bool timed) {
    applyTimer(window, showStatusIn(window.status, text, colour, timed));
    showStatusText(window);
}

void resetStatus(JoinerWindow& window) {
    applyTimer(window, resetStatusIn(window.status));
    showStatusText(window);
}

void endPinnedStatus(JoinerWindow& window) {
    if (window.status.pinned) resetStatus(window);
}

void openLink(JoinerWindow& window, const wchar_t* target) {
    if (!shellExecute(window.hwnd, target)) showStatus(window, L"Link could not be opened!", StatusRed, true);
}

JoinWindowOps joinWindowOps(JoinerWindow& window) {
    JoinerWindow* w = &window;
    JoinWindowOps ops;
    ops.readOptions = [w] {
        JoinOptions options;
        runOnWindowThread(*w, [&] { options = readOptions(*w); });
        return options;
    };
    ops.readOutputPath = [w] {
        std::wstring path;
        runOnWindowThread(*w, [&] {
            // A typed relative name is taken against the current folder now, and shown as such.
            const std::wstring typed = textOf(w->outputBox);
            path = fullPathOf(typed);
            if (path != typed) SetWindowTextW(w->outputBox, path.c_str());
        });
        return path;
    };
    ops.showStatus = [w](const std::wstring& text, std::uint32_t colour, bool timed) {
        runOnWindowThread(*w, [&] { showStatus(*w, text, colour, timed); });
    };
    ops.resetStatus = [w] { runOnWindowThread(*w, [&] { resetStatus(*w); }); };
    ops.setStatusText = [w](const std::wstring& text) {
        runOnWindowThread(*w, [&] {
            w->status.text = text;
            showStatusText(*w);
        });
    };
    ops.setControlsIdle = [w](bool idle) {
        runOnWindowThread(*w, [&] {
            // The worker asks for idle controls last; cleared here on the window's thread, the
            // flag never says a join runs once the button reads "Join" again, so a close or a
            // new join right after it is taken as the user means it.
            if (idle) w->join.joinRunning = false;
            setControlsIdle(*w, idle);
            // While a join runs, logging off or shutting down shows why the program would rather
            // finish; if the session ends anyway, WM_ENDSESSION stops the join and cleans up.
            if (idle) {
                ShutdownBlockReasonDestroy(w->hwnd);
            } else {
                ShutdownBlockReasonCreate(w->hwnd, L"Joining files. If Windows ends now, the join stops and its "
                                                   L"unfinished output is removed or cut back.");
            }
        });
    };
    ops.setProgress = [w](std::uint32_t permille) {
        runOnWindowThread(*w, [&] { SendMessageW(w->progressBar, PBM_SETPOS, permille, 0); });
    };
    ops.setCrcText = [w](const std::wstring& text) {
        runOnWindowThread(*w, [&] { SetWindowTextW(w->crcBox, text.c_str()); });
    };
    ops.setMd5Text = [w](const std::wstring& text) {
        runOnWindowThread(*w, [&] { SetWindowTextW(w->md5Box, text.c_str()); });
    };
    ops.redrawList = [w] {
        runOnWindowThread(*w, [&] {
            fitStatusColumn(*w);
            redrawRows(*w);
        });
    };
    ops.setTaskbarState = [w](TaskbarState state) { runOnWindowThread(*w, [&] { setTaskbarState(*w, state); }); };
    ops.setTaskbarValue = [w](std::uint32_t permille) {
        runOnWindowThread(*w, [&] { setTaskbarValue(*w, permille); });
    };
    ops.removeAllForced = [w] {
        runOnWindowThread(*w, [&] { onListCommand(*w, [](ListWindow& list) { removeAll(list, true); }); });
    };
    ops.closeWindow = [w] { PostMessageW(w->hwnd, WM_CLOSE, 0, 0); };
    // Modal to the main window that owns it; the worker waits for the answer.
    ops.messageBox = [w](const std::wstring& text, const std::wstring& caption, std::uint32_t style, bool ownedByMain) {
        int answer = 0;
        runOnWindowThread(*w, [&] {
            if (w->sessionEnding) return;
            answer = MessageBoxW(ownedByMain ? w->hwnd : nullptr, text.c_str(), caption.c_str(), style);
        });
        return answer;
    };
    // The worker makes the shell calls itself: the window's thread would be inside our sent message.
    ops.shellOpen = [w](const std::wstring& file, const std::wstring& parameters) {
        return shellExecute(w->hwnd, file, parameters);
    };
    ops.recycleFiles = [](const std::wstring& paths) { return recycleToBin(paths); };
    ops.runOnWindowThread = [w](const std::function<void()>& operation) { runOnWindowThread(*w, operation); };
    return ops;
}

void onTaskbarButtonCreated(JoinerWindow&) {
    if (processState.taskbarList) return;
    ITaskbarList3* taskbar = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&taskbar))) ||
        !taskbar) {
        return;
    }
    if (FAILED(taskbar->HrInit())) {
        taskbar->Release();
        return;
    }
    processState.taskbarList = taskbar;
}

void setTaskbarState(JoinerWindow& window, TaskbarState state) {
    if (processState.taskbarList) {
        processState.taskbarList->SetProgressState(window.hwnd, static_cast<TBPFLAG>(state));
    }
}

void setTaskbarValue(JoinerWindow& window, std::uint32_t permille) {
    if (processState.taskbarList) processState.taskbarList->SetProgressValue(window.hwnd, permille, 1000);
}
