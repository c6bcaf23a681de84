// The four ways files reach the list, on the window's side: the Open and folder dialogs, the
// command line and dropped items. The decisions are in adding.cpp.
#include "adding.h"
#include "resource_ids.h"
#include "win32_joiner_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

namespace {

constexpr DWORD OpenBufferLength = 5000;
constexpr DWORD FolderPathLength = 512;

bool shiftHeld() { return GetAsyncKeyState(VK_SHIFT) < 0; }

std::wstring currentFolder() {
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0) return L"";
    std::wstring folder(length, L'\0');
    const DWORD got = GetCurrentDirectoryW(length, folder.data());
    if (got == 0 || got >= length) return L"";
    folder.resize(got);
    return folder;
}

void finishBatch(JoinerWindow& window, Discovery& discovery, std::uint32_t before, bool autoLoaded) {
    endBatch(discovery, before, autoLoaded);
    endPinnedStatus(window);
}

}  // namespace

Discovery discoveryFor(JoinerWindow& window) {
    JoinerWindow* w = &window;
    Discovery discovery{window.parts, readOptions(window), platformDiscoveryOps(), {}};
    discovery.ops.refreshListView = [w] { refreshListView(*w); };
    discovery.ops.showStatus = [w](const std::wstring& text, std::uint32_t colour, bool timed) {
        showStatus(*w, text, colour, timed);
    };
    return discovery;
}

void addFilesCommand(JoinerWindow& window) {
    if (refusedWhileJoining(window)) return;
    std::wstring buffer(OpenBufferLength, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = window.hwnd;
    dialog.lpstrFilter = L"All (*.*)\0*.*\0Part 001 (*.001)\0*.001\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = OpenBufferLength;
    dialog.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_DONTADDTORECENT |
                   OFN_NOCHANGEDIR;
    // The Open dialog may move the current folder despite OFN_NOCHANGEDIR (so documented); a
    // relative output path typed later still means the folder the program was started in.
    const std::wstring startFolder = currentFolder();
    const BOOL chosen = GetOpenFileNameW(&dialog);
    if (!startFolder.empty()) SetCurrentDirectoryW(startFolder.c_str());
    if (!chosen) return;
    Discovery discovery = discoveryFor(window);
    const bool autoLoad = autoLoadOn(discovery.options.autoLoadDisabled, shiftHeld());
    const std::uint32_t before = window.parts.count;
    const bool autoLoaded = addChosenFiles(discovery, splitChosenFiles(buffer.data(), OpenBufferLength), autoLoad);
    finishBatch(window, discovery, before, autoLoaded);
}

void addFolderCommand(JoinerWindow& window) {
    if (refusedWhileJoining(window)) return;
    BROWSEINFOW browse{};
    browse.hwndOwner = window.hwnd;
    browse.ulFlags =
        BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_EDITBOX | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    if (!chosen) return;
    wchar_t path[FolderPathLength] = {};
    if (SHGetPathFromIDListW(chosen, path)) addFolderPath(window, path);
    CoTaskMemFree(chosen);
}

void addFolderPath(JoinerWindow& window, const std::wstring& folder) {
    Discovery discovery = discoveryFor(window);
    const std::uint32_t before = window.parts.count;
    std::int32_t position = InsertAtEnd;
    scanFolder(discovery, position, folder, discovery.options.recurseSubfolders);
    finishBatch(window, discovery, before, false);
}

void addFromCommandLine(JoinerWindow& window) {
    const wchar_t* line = GetCommandLineW();
    if (!line || !*line) return;
    Discovery discovery = discoveryFor(window);
    const std::uint32_t before = window.parts.count;
    const bool autoLoaded = addCommandLineParts(discovery, line, !discovery.options.autoLoadDisabled);
    endBatch(discovery, before, autoLoaded);
}

void addDropped(JoinerWindow& window, HDROP drop) {
    if (refusedWhileJoining(window)) {
        DragFinish(drop);
        return;
    }
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    POINT point{};
    if (count == 0 || !DragQueryPoint(drop, &point)) {
        DragFinish(drop);
        return;
    }
    std::int32_t position = InsertAtEnd;
    POINT screen = point;
    ClientToScreen(window.hwnd, &screen);
    RECT listFrame{};
    GetWindowRect(window.listView, &listFrame);
    if (PtInRect(&listFrame, screen)) {
        LVHITTESTINFO hit{};
        hit.pt = screen;
        ScreenToClient(window.listView, &hit.pt);
        position =
            static_cast<std::int32_t>(SendMessageW(window.listView, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    }
    Discovery discovery = discoveryFor(window);
    const bool autoLoad = autoLoadOn(discovery.options.autoLoadDisabled, shiftHeld());
    const std::uint32_t before = window.parts.count;

    std::vector<DroppedItem> items;
    items.reserve(count);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(static_cast<std::size_t>(length) + 1, L'\0');
        const UINT got = DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(got);
        const DWORD attributes = GetFileAttributesW(path.c_str());
        items.push_back({path, attributes != INVALID_FILE_ATTRIBUTES,
                         attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)});
    }
    const bool autoLoaded = addDroppedItems(discovery, items, position, autoLoad, discovery.options.recurseSubfolders);
    DragFinish(drop);
    finishBatch(window, discovery, before, autoLoaded);
}
