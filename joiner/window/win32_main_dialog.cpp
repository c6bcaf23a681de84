// The main dialog's procedure: each message goes to a named operation; the window's set-up and
// the command table.
#include "product_links.h"
#include "resource_ids.h"
#include "shortcuts.h"
#include "win32_dpi.h"
#include "win32_joiner_window.h"

#include <commctrl.h>
#include <shellapi.h>

namespace {

INT_PTR onNotify(JoinerWindow& window, NMHDR* header) {
    if (header->code == TTN_GETDISPINFOW) return appendTipText(window, header);
    if (header->code == LVN_GETDISPINFOW && header->idFrom == IDC_PART_LIST) return listCellText(window, header);
    return FALSE;
}

// When the command was made: a click or a key carries its time in its message; a command sent
// from another thread is made as it is sent, and GetMessageTime would tell an older message's time.
std::uint32_t clickTime() { return InSendMessage() ? GetTickCount() : static_cast<std::uint32_t>(GetMessageTime()); }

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
    case WM_INITDIALOG: return initWindow(window, hwnd);
    case WM_COMMAND: return onCommand(window, LOWORD(wParam));
    case WM_NOTIFY: return onNotify(window, reinterpret_cast<NMHDR*>(lParam));
    case WM_TIMER: return onStatusTick(window);
    case WM_CTLCOLORSTATIC:
        return onStaticColour(window, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DROPFILES: addDropped(window, reinterpret_cast<HDROP>(wParam)); return TRUE;
    case WM_DPICHANGED: return onDpiChanged(window, LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
    case WM_CLOSE: return onClose(window);
    case WM_ENDSESSION: return onEndSession(window, wParam != FALSE);
    case WM_DESTROY: return onDestroy(window);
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

    window.tooltip =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, window.instance, nullptr);
    if (window.tooltip) {
        SendMessageW(window.tooltip, TTM_SETMAXTIPWIDTH, 0, 600);
        addListTooltip(window);
        addControlTooltips(window);
    }

    SendMessageW(window.listView, CCM_SETUNICODEFORMAT, 1, 0);
    SendMessageW(window.progressBar, PBM_SETRANGE32, 0, 1000);
    showOptions(window, loadJoinOptions());
    addFromCommandLine(window);
    readAssociation(window);
    return TRUE;
}

INT_PTR onCommand(JoinerWindow& window, int id) {
    switch (id) {
    case IDC_UP: return onListCommand(window, moveUp);
    case IDC_DOWN: return onListCommand(window, moveDown);
    case IDC_BROWSE: browseOutput(window); return TRUE;
    case IDC_ADD_FILES: addFilesCommand(window); return TRUE;
    case IDC_ADD_FOLDER: addFolderCommand(window); return TRUE;
    case IDC_APPEND: appendToggled(window); return TRUE;
    case IDC_REMOVE: return onListCommand(window, removeSelected);
    case IDC_REMOVE_ALL: return onListCommand(window, [](ListWindow& list) { removeAll(list, false); });
    case IDC_SORT: return onListCommand(window, sortList);
    case IDC_AUTO_SORT:
        if (IsDlgButtonChecked(window.hwnd, IDC_AUTO_SORT) == BST_CHECKED) onListCommand(window, sortList);
        return TRUE;
    case IDC_CRC_CHECK: crcToggled(window); return TRUE;
    case IDC_MD5_CHECK: md5Toggled(window); return TRUE;
    case IDC_CLEAR_HASHES: clearHashBoxes(window); return TRUE;
    case IDC_JOIN: pressJoinButton(window.join, clickTime()); return TRUE;
    case IDM_ONLINE_HELP: openLink(window, productHelpPage); return TRUE;
    case IDM_WEBPAGE: openLink(window, productWebPage); return TRUE;
    case IDM_ABOUT: showAbout(window); return TRUE;
    case IDM_CLEAR_AFTER_JOIN:
    case IDM_DISABLE_AUTOLOAD:
    case IDM_RECURSE:
    case IDM_RECYCLE_BIN:
    case IDM_TEST_MISSING:
    case IDM_TEST_SIZES: toggleMenuCheck(window, static_cast<UINT>(id)); return TRUE;
    case IDM_ALWAYS_ON_TOP: toggleAlwaysOnTop(window); return TRUE;
    case IDM_DISABLE_HASH: toggleHashGroup(window); return TRUE;
    case IDM_SORT_LAST_NUMBER: toggleSortKey(window); return TRUE;
    case IDM_ASSOCIATE: toggleAssociation(window); return TRUE;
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

void openLink(JoinerWindow& window, const wchar_t* target) {
    if (!shellExecute(window.hwnd, target)) showStatus(window, L"Link could not be opened!", StatusRed, true);
}
