// Adding many parts to the real window: 10,000 files of one folder through the folder scan, with
// "Auto" off and on, against a bare directory search that opens each file once, as adding does.
// Also times sorting the 10,000 entries and removing them all.
// "join FOLDER OUTPUT [hashes]" instead times one join from the window, started as Join is pressed
// and over once the output is on the disk under its name: the parts of FOLDER (and nothing else in
// it) into OUTPUT, with CRC-32 and MD5 when asked. It prints the seconds (tools/bench sets them
// against the shell's tools, run in turn with it).
#include "resource_ids.h"
#include "win32_joiner_window.h"

#include <commctrl.h>

#include <cstdio>
#include <string>

#include "floating_point.h"

namespace {

constexpr int FileCount = 10000;

double nowMs() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::wstring makeFolder() {
    wchar_t base[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, base);
    std::wstring folder = std::wstring(base) + L"seamwright-bench-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    // Numbered in reverse so that sorting has work to do.
    for (int i = 0; i < FileCount; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"\\part.%05d", FileCount - i);
        HANDLE file = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(file, "x", 1, &written, nullptr);
        CloseHandle(file);
    }
    return folder;
}

void removeFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((folder + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

// The peer: list the folder and open and close every file once.
double bareLoopMs(const std::wstring& folder) {
    const double start = nowMs();
    int opened = 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        HANDLE file = CreateFileW((folder + L"\\" + found.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ++opened;
            CloseHandle(file);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    const double elapsed = nowMs() - start;
    return opened == FileCount ? elapsed : -1;
}

double bestOf(int runs, double (*measure)(const std::wstring&), const std::wstring& folder) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const double ms = measure(folder);
        if (ms >= 0 && ms < best) best = ms;
    }
    return best;
}

void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Adds the folder to the empty list of the real window; the time of one batch.
double windowAddMs(JoinerWindow& window, const std::wstring& folder) {
    const double start = nowMs();
    addFolderPath(window, folder);
    const double elapsed = nowMs() - start;
    return window.parts.count == FileCount ? elapsed : -1;
}

double timedCommand(JoinerWindow& window, int command) {
    const double start = nowMs();
    onCommand(window, command);
    return nowMs() - start;
}

// The window's thread runs what the worker hands it, as the program's message loop does; a timer
// wakes the loop to see the join's end.
void pumpUntilJoinEnds(JoinerWindow& window) {
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
    MSG message;
    while (window.join.joinRunning && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    KillTimer(nullptr, timer);
    pumpMessages();
}

int timeJoin(JoinerWindow& window, HWND dialog, const std::wstring& folder, const std::wstring& output, bool hashes) {
    CheckDlgButton(dialog, IDC_CRC_CHECK, hashes ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_MD5_CHECK, hashes ? BST_CHECKED : BST_UNCHECKED);
    // The dialog took this program's arguments for parts as it opened.
    onCommand(window, IDC_REMOVE_ALL);
    addFolderPath(window, folder);
    pumpMessages();
    SetDlgItemTextW(dialog, IDC_OUTPUT_PATH, output.c_str());
    const unsigned parts = window.parts.count;
    const double start = nowMs();
    onCommand(window, IDC_JOIN);
    pumpUntilJoinEnds(window);
    const double seconds = (nowMs() - start) / 1000.0;
    wchar_t status[256] = {};
    GetDlgItemTextW(dialog, IDC_STATUS, status, 256);
    if (std::wstring(status).rfind(L"Files joined successfully!", 0) != 0) {
        std::printf("seamwright window bench: the join of %u parts ended with \"%ls\"\n", parts, status);
        for (const PartNode* node = window.parts.first; node; node = node->next)
            std::printf("  %ls\n", node->entry.path.c_str());
        return 1;
    }
    std::printf("%.3f\n", seconds);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    useIeeeDoubleArithmetic();
    JoinerWindow& window = joinerWindow;
    window.instance = GetModuleHandleW(nullptr);
    startWindowProcess(window, processState);
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    HWND dialog = CreateDialogParamW(window.instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, mainDialogProc, 0);
    if (!dialog) {
        std::printf("seamwright window bench: the dialog could not be created\n");
        return 1;
    }
    pumpMessages();
    if (argc >= 4 && std::wstring(argv[1]) == L"join") {
        return timeJoin(window, dialog, argv[2], argv[3], argc >= 5 && std::wstring(argv[4]) == L"hashes");
    }
    const std::wstring folder = makeFolder();
    const double bare = bestOf(3, bareLoopMs, folder);

    for (bool autoSort : {false, true}) {
        CheckDlgButton(dialog, IDC_AUTO_SORT, autoSort ? BST_CHECKED : BST_UNCHECKED);
        double best = 1e300;
        for (int run = 0; run < 3; ++run) {
            onCommand(window, IDC_REMOVE_ALL);
            const double ms = windowAddMs(window, folder);
            pumpMessages();
            if (ms >= 0 && ms < best) best = ms;
        }
        std::printf(
            "window add %d files by folder scan, Auto %s: %.1f ms, bare FindFirstFileW/CreateFileW loop %.1f ms "
            "ratio=%.3f\n",
            FileCount, autoSort ? "on" : "off", best, bare, best > 0 ? bare / best : 0.0);
    }
    // Listing order, then sorted: the list order alone, and the whole command with the list view.
    CheckDlgButton(dialog, IDC_AUTO_SORT, BST_UNCHECKED);
    onCommand(window, IDC_REMOVE_ALL);
    windowAddMs(window, folder);
    const double sortStart = nowMs();
    sortParts(window.parts, readOptions(window));
    const double listSortMs = nowMs() - sortStart;
    onCommand(window, IDC_REMOVE_ALL);
    windowAddMs(window, folder);
    std::printf("sort %u entries: %.1f ms (the part list alone: %.1f ms)\n", window.parts.count,
                timedCommand(window, IDC_SORT), listSortMs);
    std::printf("remove all %u entries: %.1f ms\n", FileCount, timedCommand(window, IDC_REMOVE_ALL));
    removeFolder(folder);
    // The window is not destroyed: that would write a settings file next to the benchmark.
    endWindowProcess(window, processState);
    return 0;
}
