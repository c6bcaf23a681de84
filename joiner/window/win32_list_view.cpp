// The virtual list view of the parts: columns, cell texts, the rows behind the list commands,
// and the tooltip that describes the row under the pointer.
#include "part_checksums.h"
#include "resource_ids.h"
#include "win32_dpi.h"
#include "win32_joiner_window.h"
#include "window_scale.h"

#include <commctrl.h>

#include <algorithm>

namespace {

const wchar_t* const ListTipText = L"List of input files";

TTTOOLINFOW listTool(JoinerWindow& window, const wchar_t* text) {
    TTTOOLINFOW tool{};
    tool.cbSize = processState.toolInfoSize;
    // Absolute: the tip goes where TTM_TRACKPOSITION says, not beside the tool.
    tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = window.hwnd;
    tool.uId = reinterpret_cast<UINT_PTR>(window.listView);
    tool.lpszText = const_cast<wchar_t*>(text);
    return tool;
}

void placeTip(JoinerWindow& window, LPARAM position);

void onListMouseMove(JoinerWindow& window, LPARAM position) {
    if (!window.tracking) {
        window.tracking = true;
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE | TME_HOVER;
        track.hwndTrack = window.listView;
        track.dwHoverTime = static_cast<DWORD>(SendMessageW(window.tooltip, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
        TrackMouseEvent(&track);
        return;
    }
    if (window.hoveredOnce) placeTip(window, position);
}

// The tip describes the row under the pointer and stands 10 pixels right of it and 20 above.
void placeTip(JoinerWindow& window, LPARAM position) {
    const DWORD x = LOWORD(position);
    const DWORD y = HIWORD(position);
    if (x == window.lastMouseX && y == window.lastMouseY) return;
    window.lastMouseX = x;
    window.lastMouseY = y;
    LVHITTESTINFO hit{};
    hit.pt = {static_cast<LONG>(static_cast<short>(x)), static_cast<LONG>(static_cast<short>(y))};
    const int row = static_cast<int>(SendMessageW(window.listView, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    window.tipText = buildItemTip(window.parts, row).value_or(ListTipText);
    TTTOOLINFOW tool = listTool(window, window.tipText.c_str());
    SendMessageW(window.tooltip, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool));
    POINT screen = hit.pt;
    ClientToScreen(window.listView, &screen);
    SendMessageW(window.tooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(screen.x + 10, screen.y - 20));
}

void setTipShown(JoinerWindow& window, bool shown) {
    TTTOOLINFOW tool = listTool(window, nullptr);
    SendMessageW(window.tooltip, TTM_TRACKACTIVATE, shown, reinterpret_cast<LPARAM>(&tool));
}

LRESULT CALLBACK listViewSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    JoinerWindow& window = joinerWindow;
    switch (message) {
    case WM_MOUSEMOVE: onListMouseMove(window, lParam); return 0;
    case WM_MOUSEHOVER:
        // The first hover comes before any move has placed the tip.
        placeTip(window, lParam);
        setTipShown(window, true);
        window.hoveredOnce = true;
        return 0;
    case WM_MOUSELEAVE:
        setTipShown(window, false);
        window.tracking = false;
        return 0;
    }
    return CallWindowProcW(window.listViewProc, hwnd, message, wParam, lParam);
}

void addColumn(JoinerWindow& window, int index, const wchar_t* heading, int width, int format) {
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = format;
    column.cx = width;
    column.pszText = const_cast<wchar_t*>(heading);
    column.iSubItem = index;
    SendMessageW(window.listView, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
}

ListRows listRows(JoinerWindow& window) {
    HWND list = window.listView;
    ListRows rows;
    rows.selectedCount = [list] { return static_cast<std::int32_t>(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0)); };
    rows.nextSelected = [list](std::int32_t after) {
        return static_cast<std::int32_t>(SendMessageW(list, LVM_GETNEXTITEM, after, LVNI_SELECTED));
    };
    rows.state = [list](std::int32_t row) {
        return static_cast<std::uint32_t>(SendMessageW(list, LVM_GETITEMSTATE, row, RowStateMask));
    };
    rows.setState = [list](std::int32_t row, std::uint32_t state) {
        LVITEMW item{};
        item.stateMask = RowStateMask;
        item.state = state;
        SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    };
    rows.deleteRow = [list](std::int32_t row) { SendMessageW(list, LVM_DELETEITEM, row, 0); };
    rows.deleteAll = [list] { SendMessageW(list, LVM_DELETEALLITEMS, 0, 0); };
    rows.clearSelectionAndFocus = [list] {
        // Changing all rows costs a pass over every row (long lists): skip it when nothing would change.
        if (SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 0 &&
            SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED) == -1) {
            return;
        }
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
    };
    JoinerWindow* w = &window;
    rows.redraw = [w] { redrawRows(*w); };
    return rows;
}

}  // namespace

void setUpListView(JoinerWindow& window) {
    const DWORD styles = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT | LVS_EX_DOUBLEBUFFER;
    SendMessageW(window.listView, LVM_SETEXTENDEDLISTVIEWSTYLE, styles, styles);
    RECT client{};
    GetClientRect(window.listView, &client);
    const int w = (client.right - client.left) - systemMetricForDpi(SM_CXVSCROLL, window.dpi);
    addColumn(window, 0, L"Path", w * 8 / 10, LVCFMT_LEFT);
    addColumn(window, 1, L"Size", w / 10, LVCFMT_RIGHT);
    addColumn(window, 2, L"Status", w / 10, LVCFMT_CENTER);
}

void addListTooltip(JoinerWindow& window) {
    TTTOOLINFOW tool = listTool(window, ListTipText);
    SendMessageW(window.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    window.listViewProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window.listView, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listViewSubclass)));
}

INT_PTR listCellText(JoinerWindow& window, NMHDR* header) {
    auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
    if (info->item.mask & LVIF_TEXT) {
        const wchar_t* text = cellText(window.parts, info->item.iItem, info->item.iSubItem);
        if (text) info->item.pszText = const_cast<wchar_t*>(text);
    }
    return TRUE;
}

void redrawRows(JoinerWindow& window) {
    // Only the rows on screen are painted; asking for the others costs a pass over a long list.
    const LRESULT top = SendMessageW(window.listView, LVM_GETTOPINDEX, 0, 0);
    const LRESULT perPage = SendMessageW(window.listView, LVM_GETCOUNTPERPAGE, 0, 0);
    const LRESULT last = std::min<LRESULT>(window.parts.count, top + perPage + 1);
    SendMessageW(window.listView, LVM_REDRAWITEMS, top, last);
    UpdateWindow(window.listView);
}

void refreshListView(JoinerWindow& window) {
    SendMessageW(window.listView, LVM_SETITEMCOUNT, window.parts.count, LVSICF_NOINVALIDATEALL);
    redrawRows(window);
    updateOutputPath(window);
}

void updateOutputPath(JoinerWindow& window) {
    const bool append = IsDlgButtonChecked(window.hwnd, IDC_APPEND) == BST_CHECKED;
    const std::wstring text = outputPathFor(window.parts, append, textOf(window.outputBox), window.outputPath);
    SetWindowTextW(window.outputBox, text.c_str());
}

ListWindow listWindow(JoinerWindow& window) {
    JoinerWindow* w = &window;
    ListWindow list{window.parts, listRows(window), {}, {}, {}, {}, {}, {}};
    list.joinRunning = [w] { return w->join.joinRunning.load(); };
    list.readOptions = [w] { return readOptions(*w); };
    list.updateOutputPath = [w] { updateOutputPath(*w); };
    list.showStatus = [w](const std::wstring& text, std::uint32_t colour, bool timed) {
        showStatus(*w, text, colour, timed);
    };
    list.endPinnedStatus = [w] { endPinnedStatus(*w); };
    list.clearOutputPath = [w] { SetWindowTextW(w->outputBox, L""); };
    return list;
}

void selectAllRows(JoinerWindow& window) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendMessageW(window.listView, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
}

void relayListMouse(JoinerWindow& window, MSG& message) {
    if (!window.tooltip || message.hwnd != window.listView) return;
    switch (message.message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: SendMessageW(window.tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&message)); break;
    }
}

void fitStatusColumn(JoinerWindow& window) {
    if (!hasChecksumResults(window.parts)) return;
    // The cell's margins come on top of the text.
    const int needed =
        static_cast<int>(SendMessageW(window.listView, LVM_GETSTRINGWIDTHW, 0,
                                      reinterpret_cast<LPARAM>(partStatusColumnText(PartStatus::ChecksumBad)))) +
        windowScaleAt(window.dpi).statusCellMargin;
    const int status = static_cast<int>(SendMessageW(window.listView, LVM_GETCOLUMNWIDTH, 2, 0));
    if (status >= needed) return;
    const int path = static_cast<int>(SendMessageW(window.listView, LVM_GETCOLUMNWIDTH, 0, 0));
    SendMessageW(window.listView, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(std::max(0, path - (needed - status)), 0));
    SendMessageW(window.listView, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(needed, 0));
}
