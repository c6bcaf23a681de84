// The options as the controls show them, what changing one does at once, the Browse dialog, the
// control tooltips and the idle and joining looks of the window.
#include "full_path.h"
#include "resource_ids.h"
#include "win32_joiner_window.h"
#include "window_scale.h"

#include <commctrl.h>
#include <commdlg.h>

namespace {

const wchar_t* const AppendTip =
    L"* ADVANCED USERS ONLY *\r\nAppends all files to first file in the list.\r\nGood for speed, bad if you make a "
    L"mistake with file ordering in list.";

struct ControlTip {
    int id;
    const wchar_t* text;  // none: asked for when shown
};

const ControlTip controlTips[] = {
    {IDC_APPEND, nullptr},
    {IDC_UP, L"Move selected file(s) up in list"},
    {IDC_DOWN, L"Move selected file(s) down in list"},
    {IDC_OUTPUT_PATH, L"Path where your output file will be saved"},
    {IDC_BROWSE, L"Browse for location to save your output file"},
    {IDC_JOIN, L"Join files in the list"},
    {IDC_STATUS, L"Status"},
    {IDC_ADD_FILES, L"Add files to the list"},
    {IDC_ADD_FOLDER, L"Add all files from folder"},
    {IDC_REMOVE, L"Remove selected items from the list"},
    {IDC_REMOVE_ALL, L"Remove all items from the list"},
    {IDC_SORT, L"Sort items in the list"},
    {IDC_AUTO_SORT, L"Toggle automatic sorting"},
    {IDC_CRC_BOX, L"CRC32 hash"},
    {IDC_CRC_CHECK, L"Toggle calculation of CRC32 hash"},
    {IDC_MD5_BOX, L"MD5 hash"},
    {IDC_MD5_CHECK, L"Toggle calculation of MD5 hash"},
    {IDC_CLEAR_HASHES, L"Clear hash values"},
    {IDC_DELETE_PARTS, L"Delete all parts from hard drive when done (only on successful join)"},
    {IDC_EXIT_WHEN_DONE, L"Automatically exit when done (only on successful join)"},
    {IDC_OPEN_OUTPUT, L"Automatically open output file when done (only on successful join)"},
    {IDC_OPEN_FOLDER, L"Open output folder when done (only on successful join)"},
};

bool boxChecked(JoinerWindow& window, int id) { return IsDlgButtonChecked(window.hwnd, id) == BST_CHECKED; }

void enable(JoinerWindow& window, int id, bool enabled) { EnableWindow(GetDlgItem(window.hwnd, id), enabled); }

void show(JoinerWindow& window, int id, bool shown) {
    ShowWindow(GetDlgItem(window.hwnd, id), shown ? SW_SHOWNORMAL : SW_HIDE);
}

void shiftControl(JoinerWindow& window, int id, int by) {
    HWND control = GetDlgItem(window.hwnd, id);
    RECT place{};
    GetWindowRect(control, &place);
    POINT topLeft = {place.left, place.top};
    ScreenToClient(window.hwnd, &topLeft);
    // The window has just grown or shrunk under the control: copied old pixels would be stale.
    SetWindowPos(control, nullptr, topLeft.x, topLeft.y + by, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

}  // namespace

bool menuChecked(JoinerWindow& window, UINT item) {
    return (GetMenuState(window.menu, item, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void setMenuCheck(JoinerWindow& window, UINT item, bool checked) {
    CheckMenuItem(window.menu, item, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

JoinOptions readOptions(JoinerWindow& window) {
    JoinOptions o;
    o.autoSort = boxChecked(window, IDC_AUTO_SORT);
    o.appendToFirst = boxChecked(window, IDC_APPEND);
    o.clearListAfterJoin = menuChecked(window, IDM_CLEAR_AFTER_JOIN);
    o.alwaysOnTop = menuChecked(window, IDM_ALWAYS_ON_TOP);
    o.computeCrc32 = boxChecked(window, IDC_CRC_CHECK);
    o.computeMd5 = boxChecked(window, IDC_MD5_CHECK);
    o.hashDisabled = menuChecked(window, IDM_DISABLE_HASH);
    o.exitWhenDone = boxChecked(window, IDC_EXIT_WHEN_DONE);
    o.openOutputWhenDone = boxChecked(window, IDC_OPEN_OUTPUT);
    o.openFolderWhenDone = boxChecked(window, IDC_OPEN_FOLDER);
    o.deletePartsWhenDone = boxChecked(window, IDC_DELETE_PARTS);
    o.useRecycleBin = menuChecked(window, IDM_RECYCLE_BIN);
    o.autoLoadDisabled = menuChecked(window, IDM_DISABLE_AUTOLOAD);
    o.recurseSubfolders = menuChecked(window, IDM_RECURSE);
    o.sortByLastNumberOnly = menuChecked(window, IDM_SORT_LAST_NUMBER);
    o.testMissingParts = menuChecked(window, IDM_TEST_MISSING);
    o.testPartSizes = menuChecked(window, IDM_TEST_SIZES);
    return o;
}

void showOptions(JoinerWindow& window, const JoinOptions& o) {
    auto box = [&window](int id, bool checked) {
        CheckDlgButton(window.hwnd, id, checked ? BST_CHECKED : BST_UNCHECKED);
    };
    box(IDC_AUTO_SORT, o.autoSort);
    box(IDC_APPEND, o.appendToFirst);
    box(IDC_CRC_CHECK, o.computeCrc32);
    box(IDC_MD5_CHECK, o.computeMd5);
    box(IDC_EXIT_WHEN_DONE, o.exitWhenDone);
    box(IDC_OPEN_OUTPUT, o.openOutputWhenDone);
    box(IDC_OPEN_FOLDER, o.openFolderWhenDone);
    box(IDC_DELETE_PARTS, o.deletePartsWhenDone);
    setMenuCheck(window, IDM_CLEAR_AFTER_JOIN, o.clearListAfterJoin);
    setMenuCheck(window, IDM_ALWAYS_ON_TOP, o.alwaysOnTop);
    setMenuCheck(window, IDM_RECYCLE_BIN, o.useRecycleBin);
    setMenuCheck(window, IDM_DISABLE_AUTOLOAD, o.autoLoadDisabled);
    setMenuCheck(window, IDM_RECURSE, o.recurseSubfolders);
    setMenuCheck(window, IDM_SORT_LAST_NUMBER, o.sortByLastNumberOnly);
    setMenuCheck(window, IDM_TEST_MISSING, o.testMissingParts);
    setMenuCheck(window, IDM_TEST_SIZES, o.testPartSizes);
    // What the user's own change of each would do at once; the list is still empty, so nothing is sorted.
    SetWindowPos(window.hwnd, o.alwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    appendToggled(window);
    crcToggled(window);
    md5Toggled(window);
    showHashGroup(window, !o.hashDisabled);
}

bool refusedWhileJoining(JoinerWindow& window) {
    ListWindow list = listWindow(window);
    return refusedWhileJoining(list);
}

void appendToggled(JoinerWindow& window) {
    if (refusedWhileJoining(window)) return;
    const bool editable = !boxChecked(window, IDC_APPEND);
    EnableWindow(window.outputBox, editable);
    EnableWindow(window.browseButton, editable);
    updateOutputPath(window);
}

void crcToggled(JoinerWindow& window) {
    if (refusedWhileJoining(window)) return;
    EnableWindow(window.crcBox, boxChecked(window, IDC_CRC_CHECK));
}

void md5Toggled(JoinerWindow& window) {
    if (refusedWhileJoining(window)) return;
    EnableWindow(window.md5Box, boxChecked(window, IDC_MD5_CHECK));
}

void clearHashBoxes(JoinerWindow& window) {
    SetWindowTextW(window.crcBox, L"");
    SetWindowTextW(window.md5Box, L"");
}

void toggleMenuCheck(JoinerWindow& window, UINT item) { setMenuCheck(window, item, !menuChecked(window, item)); }

void toggleAlwaysOnTop(JoinerWindow& window) {
    const bool onTop = !menuChecked(window, IDM_ALWAYS_ON_TOP);
    setMenuCheck(window, IDM_ALWAYS_ON_TOP, onTop);
    SetWindowPos(window.hwnd, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void showHashGroup(JoinerWindow& window, bool shown) {
    // Measured once, while the group is still shown as the template has it.
    if (!window.hashMeasured) {
        RECT frame{};
        GetWindowRect(window.hwnd, &frame);
        window.fullHeight = frame.bottom - frame.top;
        window.width = frame.right - frame.left;
        window.shortHeight = windowHeights(window.fullHeight, true, window.dpi).shortened;
        window.hashMeasured = true;
    }
    if (shown == !menuChecked(window, IDM_DISABLE_HASH)) return;
    setMenuCheck(window, IDM_DISABLE_HASH, !shown);
    for (int id = IDC_HASH_GROUP; id <= IDC_CLEAR_HASHES; ++id) show(window, id, shown);
    SetWindowPos(window.hwnd, nullptr, 0, 0, window.width, shown ? window.fullHeight : window.shortHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int groupHeight = windowScaleAt(window.dpi).hashGroupHeight;
    for (int id = IDC_STATUS; id <= IDC_OPEN_FOLDER; ++id) {
        shiftControl(window, id, shown ? groupHeight : -groupHeight);
    }
}

void toggleHashGroup(JoinerWindow& window) { showHashGroup(window, menuChecked(window, IDM_DISABLE_HASH)); }

void toggleSortKey(JoinerWindow& window) {
    const bool byLastNumber = !menuChecked(window, IDM_SORT_LAST_NUMBER);
    setMenuCheck(window, IDM_SORT_LAST_NUMBER, byLastNumber);
    if (boxChecked(window, IDC_AUTO_SORT)) onListCommand(window, sortList);
}

void browseOutput(JoinerWindow& window) {
    if (refusedWhileJoining(window)) return;
    wchar_t path[512] = {};
    if (const PartEntry* first = entryAt(window.parts, 0)) {
        if (auto name = saveAsFileName(*first)) lstrcpynW(path, name->c_str(), 512);
    }
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = window.hwnd;
    dialog.lpstrFilter = L"All (*.*)\0*.*\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path;
    dialog.nMaxFile = 512;
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;  // the current folder stays where the program started
    if (GetSaveFileNameW(&dialog) != 1) return;
    const std::wstring full = fullPathOf(path);
    SetWindowTextW(window.outputBox, full.empty() ? path : full.c_str());
    endPinnedStatus(window);
}

void setControlsIdle(JoinerWindow& window, bool idle) {
    ShowWindow(window.outputBox, idle ? SW_SHOWNORMAL : SW_HIDE);
    ShowWindow(window.browseButton, idle ? SW_SHOWNORMAL : SW_HIDE);
    SetWindowTextW(window.joinButton, idle ? L"Join" : L"Stop");
    for (int id : {IDC_APPEND, IDC_EXIT_WHEN_DONE, IDC_CRC_CHECK, IDC_MD5_CHECK}) enable(window, id, idle);
    ShowWindow(window.progressBar, idle ? SW_HIDE : SW_SHOWNORMAL);
}

void addControlTooltips(JoinerWindow& window) {
    for (const ControlTip& tip : controlTips) {
        TTTOOLINFOW tool{};
        tool.cbSize = processState.toolInfoSize;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window.hwnd;
        tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(window.hwnd, tip.id));
        tool.lpszText = tip.text ? const_cast<wchar_t*>(tip.text) : LPSTR_TEXTCALLBACKW;
        SendMessageW(window.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

INT_PTR appendTipText(JoinerWindow& window, NMHDR* header) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    if (!(info->uFlags & TTF_IDISHWND) || reinterpret_cast<HWND>(header->idFrom) != window.appendBox) return FALSE;
    info->lpszText = const_cast<wchar_t*>(AppendTip);
    return TRUE;
}
