#include "e2e_driver.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace e2e {

namespace {

constexpr DWORD messageTimeoutMs = 2000;
constexpr DWORD pollIntervalMs = 10;
constexpr DWORD keyHoldMs = 100;

struct EnumState {
    DWORD processId;
    bool visibleOnly;
    std::vector<HWND> windows;
};

BOOL CALLBACK collectWindow(HWND window, LPARAM param) {
    auto* state = reinterpret_cast<EnumState*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == state->processId && (!state->visibleOnly || IsWindowVisible(window))) state->windows.push_back(window);
    return TRUE;
}

bool matches(HWND window, const WindowFilter& filter) {
    if (!filter.className.empty() && className(window) != filter.className) return false;
    if (!filter.title.empty() && windowText(window) != filter.title) return false;
    if (filter.owner && GetWindow(window, GW_OWNER) != filter.owner) return false;
    return true;
}

INPUT keyInput(WORD virtualKey, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

// Maps a pixel to the 0..65535 range so that the system maps it back to the same pixel.
LONG normalised(LONG pixel, int extent) {
    return static_cast<LONG>((static_cast<int64_t>(pixel) * 65536 + extent - 1) / extent);
}

int channelDistance(uint32_t a, uint32_t b) {
    int largest = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        largest = std::max(largest, d);
    }
    return largest;
}

}  // namespace

void HandleCloser::operator()(HANDLE handle) const {
    if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

void ProcessKiller::operator()(HANDLE process) const {
    if (!process) return;
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process, 0xDEAD);
        WaitForSingleObject(process, defaultTimeoutMs);
    }
    CloseHandle(process);
}

bool startProgram(Process& process, const std::wstring& commandLine, const StartOptions& options) {
    process = Process{};
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (options.showWindow >= 0) {
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(options.showWindow);
    }
    PROCESS_INFORMATION info{};
    DWORD flags = CREATE_UNICODE_ENVIRONMENT;
    if (options.console == ConsoleMode::newConsole) flags |= CREATE_NEW_CONSOLE;
    if (options.console == ConsoleMode::detached) flags |= DETACHED_PROCESS;
    const wchar_t* folder = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
    // Under Wine on a loaded machine a new process now and then dies while Wine starts it, before
    // any of its code runs; CreateProcessW then reports ERROR_INTERNAL_ERROR. Only that is retried.
    constexpr int startAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        // CreateProcessW may write into the command line buffer, so each attempt gets a fresh copy.
        std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
        line.push_back(L'\0');
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, folder, &startup, &info))
            break;
        const DWORD error = GetLastError();
        fwprintf(stderr, L"CreateProcessW failed with error %lu: %ls\n", error, commandLine.c_str());
        if (error != ERROR_INTERNAL_ERROR || attempt == startAttempts) {
            SetLastError(error);
            return false;
        }
    }
    process.handle.reset(info.hProcess);
    process.thread.reset(info.hThread);
    process.processId = info.dwProcessId;
    process.threadId = info.dwThreadId;
    return true;
}

std::wstring commandLineFor(const std::wstring& programName, const std::wstring& arguments) {
    std::wstring line = L"\"" + programPath(programName) + L"\"";
    if (!arguments.empty()) line += L" " + arguments;
    return line;
}

std::optional<DWORD> waitForExit(const Process& process, DWORD timeoutMs) {
    if (!process.handle) return std::nullopt;
    if (WaitForSingleObject(process.handle.get(), timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(process.handle.get(), &code)) return std::nullopt;
    return code;
}

bool isRunning(const Process& process) {
    return process.handle && WaitForSingleObject(process.handle.get(), 0) == WAIT_TIMEOUT;
}

void killProcess(Process& process, DWORD exitCode) {
    if (!process.handle) return;
    if (isRunning(process)) {
        TerminateProcess(process.handle.get(), exitCode);
        WaitForSingleObject(process.handle.get(), defaultTimeoutMs);
    }
}

bool waitForInputIdle(const Process& process, DWORD timeoutMs) {
    return process.handle && WaitForInputIdle(process.handle.get(), timeoutMs) == 0;
}

bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(pollIntervalMs);
    }
}

std::vector<HWND> topLevelWindows(DWORD processId, bool visibleOnly) {
    EnumState state{processId, visibleOnly, {}};
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&state));
    return state.windows;
}

std::vector<HWND> findWindows(DWORD processId, const WindowFilter& filter) {
    std::vector<HWND> found;
    for (HWND window : topLevelWindows(processId, filter.visibleOnly))
        if (matches(window, filter)) found.push_back(window);
    return found;
}

HWND waitForWindow(DWORD processId, const WindowFilter& filter, DWORD timeoutMs) {
    HWND found = nullptr;
    waitUntil(
        [&] {
            const auto windows = findWindows(processId, filter);
            if (!windows.empty()) found = windows.front();
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

HWND waitForWindowWhere(DWORD processId, const std::function<bool(HWND)>& predicate, DWORD timeoutMs) {
    HWND found = nullptr;
    waitUntil(
        [&] {
            for (HWND window : topLevelWindows(processId, false))
                if (predicate(window)) {
                    found = window;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

std::vector<HWND> dialogsOf(DWORD processId, HWND owner) {
    WindowFilter filter;
    filter.className = L"#32770";
    filter.owner = owner;
    return findWindows(processId, filter);
}

HWND waitForDialog(DWORD processId, const std::wstring& title, HWND owner, DWORD timeoutMs) {
    WindowFilter filter;
    filter.className = L"#32770";
    filter.title = title;
    filter.owner = owner;
    return waitForWindow(processId, filter, timeoutMs);
}

bool waitForWindowGone(HWND window, DWORD timeoutMs) {
    return waitUntil([&] { return !IsWindow(window); }, timeoutMs);
}

HWND ownerOf(HWND window) { return GetWindow(window, GW_OWNER); }

HWND controlById(HWND dialog, int id) { return GetDlgItem(dialog, id); }

std::wstring windowText(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, messageTimeoutMs, &length)) return L"";
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                             SMTO_ABORTIFHUNG, messageTimeoutMs, &copied))
        return L"";
    return std::wstring(buffer.data(), std::min<size_t>(copied, length));
}

std::wstring className(HWND window) {
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, 256);
    return std::wstring(name, length > 0 ? length : 0);
}

bool waitForText(HWND window, const std::wstring& text, DWORD timeoutMs) {
    return waitUntil([&] { return windowText(window) == text; }, timeoutMs);
}

bool postCommand(HWND window, int id, int notification) {
    return PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, notification),
                        reinterpret_cast<LPARAM>(GetDlgItem(window, id))) != 0;
}

bool sendCommand(HWND window, int id, int notification, DWORD timeoutMs) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_COMMAND, MAKEWPARAM(id, notification),
                               reinterpret_cast<LPARAM>(GetDlgItem(window, id)), SMTO_ABORTIFHUNG, timeoutMs,
                               &result) != 0;
}

bool postKey(HWND window, UINT virtualKey) {
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    const LPARAM down = 1 | scan;
    const LPARAM up = down | (LPARAM{1} << 30) | (LPARAM{1} << 31);
    // A window may close on the key down before the key up can follow: the key still arrived.
    if (!PostMessageW(window, WM_KEYDOWN, virtualKey, down)) return false;
    return PostMessageW(window, WM_KEYUP, virtualKey, up) || !IsWindow(window);
}

namespace {

bool hasVisibleStyle(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

bool postRedrawAndWaitForIt(HWND window, bool redraw, DWORD timeoutMs) {
    if (!PostMessageW(window, WM_SETREDRAW, redraw, 0)) return false;
    bool seen = false;
    // A window that is gone never shows it: no need to wait out the limit.
    waitUntil(
        [&] {
            seen = hasVisibleStyle(window) == redraw;
            return seen || !IsWindow(window);
        },
        timeoutMs);
    return seen;
}

}  // namespace

bool waitForPostedMessages(HWND window, DWORD timeoutMs) {
    // The marker is a posted redraw switch: the default window procedure takes the WS_VISIBLE
    // style away for "off" and gives it back for "on" (as documented), which another process can
    // read. Posted messages of a thread are retrieved in the order they were posted.
    HWND root = GetAncestor(window, GA_ROOT);
    if (!root || !hasVisibleStyle(root)) return false;
    // A key-down handled before the first marker has posted its character by then, ahead of the
    // second marker, which switches drawing on again.
    const bool handled =
        postRedrawAndWaitForIt(root, false, timeoutMs) && postRedrawAndWaitForIt(root, true, timeoutMs);
    // What changed while drawing was off is drawn now.
    RedrawWindow(root, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    return handled;
}

bool bringToForeground(HWND window, DWORD timeoutMs) {
    HWND root = GetAncestor(window, GA_ROOT);
    if (!root) return false;
    const bool foreground = waitUntil(
        [&] {
            if (GetForegroundWindow() == root) return true;
            SetForegroundWindow(root);
            return GetForegroundWindow() == root;
        },
        timeoutMs);
    // A round trip lets the window handle its activation before input arrives.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(root, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, messageTimeoutMs, &ignored);
    return foreground;
}

bool pressKeys(HWND window, const std::vector<WORD>& virtualKeys, const std::function<bool()>& heldUntil,
               DWORD timeoutMs) {
    if (!bringToForeground(window, timeoutMs) || virtualKeys.empty()) return false;
    std::vector<INPUT> ups;
    for (auto key = virtualKeys.rbegin(); key != virtualKeys.rend(); ++key) ups.push_back(keyInput(*key, true));
    // Modifiers go down a moment before the key, as a user's do. The window's activation can still
    // resynchronise the keyboard state after it became foreground, so a modifier found up again
    // is pressed again (a repeated key-down, as a held key gives).
    bool sent = true;
    const size_t last = virtualKeys.size() - 1;
    for (size_t i = 0; i < last && sent; ++i) {
        INPUT down = keyInput(virtualKeys[i], false);
        sent = SendInput(1, &down, sizeof(INPUT)) == 1;
        Sleep(keyHoldMs);
    }
    for (int attempt = 0; attempt < 5 && sent; ++attempt) {
        bool allDown = true;
        for (size_t i = 0; i < last; ++i) {
            if (GetAsyncKeyState(virtualKeys[i]) < 0) continue;
            allDown = false;
            INPUT down = keyInput(virtualKeys[i], false);
            sent = SendInput(1, &down, sizeof(INPUT)) == 1;
        }
        if (allDown) break;
        Sleep(keyHoldMs);
    }
    INPUT key = keyInput(virtualKeys[last], false);
    sent = sent && SendInput(1, &key, sizeof(INPUT)) == 1;
    bool effect = true;
    if (heldUntil) effect = waitUntil(heldUntil, timeoutMs);
    else Sleep(keyHoldMs);
    // Released even when the effect never came, so no key stays down for later tests.
    const UINT released = SendInput(static_cast<UINT>(ups.size()), ups.data(), sizeof(INPUT));
    return sent && released == ups.size() && effect;
}

bool clickAt(POINT screenPoint, bool rightButton) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    if (width <= 0 || height <= 0) return false;
    INPUT inputs[3] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        input.mi.dx = normalised(screenPoint.x, width);
        input.mi.dy = normalised(screenPoint.y, height);
    }
    // Press and release carry the point too: a pointer move another window reports between the
    // inputs (a window just shown under the old pointer place) cannot send the click elsewhere.
    const DWORD at = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[0].mi.dwFlags = at;
    inputs[1].mi.dwFlags = (rightButton ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN) | at;
    inputs[2].mi.dwFlags = (rightButton ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP) | at;
    return SendInput(3, inputs, sizeof(INPUT)) == 3;
}

bool dragMouse(POINT from, POINT to, int steps) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    if (width <= 0 || height <= 0 || steps < 1) return false;
    auto send = [&](POINT point, DWORD flags) {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dx = normalised(point.x, width);
        input.mi.dy = normalised(point.y, height);
        input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        const bool sent = SendInput(1, &input, sizeof(INPUT)) == 1;
        Sleep(20);  // lets the target's move loop see each position
        return sent;
    };
    bool sent = send(from, 0) && send(from, MOUSEEVENTF_LEFTDOWN);
    for (int step = 1; sent && step <= steps; ++step) {
        sent = send(POINT{from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps}, 0);
    }
    return send(to, MOUSEEVENTF_LEFTUP) && sent;
}

POINT centreOnScreen(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

bool answerMessageBox(HWND box, int buttonId) {
    HWND button = GetDlgItem(box, buttonId);
    if (!button) return false;
    // A button in an inactive dialog may ignore BM_CLICK.
    SetForegroundWindow(box);
    return PostMessageW(button, BM_CLICK, 0, 0) != 0;
}

std::wstring messageBoxText(HWND box) {
    std::wstring text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (_wcsicmp(className(child).c_str(), L"Static") != 0) continue;
        std::wstring candidate = windowText(child);
        if (candidate.size() > text.size()) text = std::move(candidate);
    }
    return text;
}

bool dropFiles(HWND window, const std::vector<std::wstring>& paths, POINT clientPoint) {
    std::vector<uint8_t> block(sizeof(DROPFILES));
    auto* header = reinterpret_cast<DROPFILES*>(block.data());
    header->pFiles = sizeof(DROPFILES);
    header->pt = clientPoint;
    header->fNC = FALSE;
    header->fWide = TRUE;
    for (const auto& path : paths) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(path.c_str());
        block.insert(block.end(), bytes, bytes + (path.size() + 1) * sizeof(wchar_t));
    }
    block.resize(block.size() + sizeof(wchar_t), 0);

    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    UniqueHandle target(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId));
    if (!target) return false;
    // Once posted, the block belongs to the target (its DragFinish); it is never freed from here.
    void* remote = VirtualAllocEx(target.get(), nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote) return false;
    SIZE_T written = 0;
    if (!WriteProcessMemory(target.get(), remote, block.data(), block.size(), &written) || written != block.size()) {
        VirtualFreeEx(target.get(), remote, 0, MEM_RELEASE);
        return false;
    }
    return PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0) != 0;
}

LRESULT sendWithRemoteBlock(HWND window, UINT message, WPARAM wParam, std::vector<uint8_t>& bytes,
                            const std::function<void(std::vector<uint8_t>& bytes, uintptr_t remote)>& layOut) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    UniqueHandle target(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId));
    if (!target) return -1;
    void* remote = VirtualAllocEx(target.get(), nullptr, bytes.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote) return -1;
    if (layOut) layOut(bytes, reinterpret_cast<uintptr_t>(remote));
    WriteProcessMemory(target.get(), remote, bytes.data(), bytes.size(), nullptr);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, defaultTimeoutMs,
                        &result);
    ReadProcessMemory(target.get(), remote, bytes.data(), bytes.size(), nullptr);
    VirtualFreeEx(target.get(), remote, 0, MEM_RELEASE);
    return static_cast<LRESULT>(result);
}

RECT clientRectOnScreen(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    OffsetRect(&rect, corner.x, corner.y);
    return rect;
}

bool captureScreen(const RECT& screenRect, Capture& capture) {
    capture = Capture{};
    const int width = screenRect.right - screenRect.left;
    const int height = screenRect.bottom - screenRect.top;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
    HDC screen = GetDC(nullptr);
    if (!screen) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    bool copied = false;
    if (section && memory && bits) {
        HGDIOBJ previous = SelectObject(memory, section);
        copied =
            BitBlt(memory, 0, 0, width, height, screen, screenRect.left, screenRect.top, SRCCOPY | CAPTUREBLT) != 0;
        GdiFlush();
        if (copied) {
            const auto* pixels = static_cast<const uint32_t*>(bits);
            capture.width = width;
            capture.height = height;
            capture.pixels.resize(static_cast<size_t>(width) * height);
            for (size_t i = 0; i < capture.pixels.size(); ++i) capture.pixels[i] = pixels[i] & 0x00FFFFFF;
        }
        SelectObject(memory, previous);
    }
    if (memory) DeleteDC(memory);
    if (section) DeleteObject(section);
    ReleaseDC(nullptr, screen);
    return copied;
}

bool captureClient(HWND window, Capture& capture) { return captureScreen(clientRectOnScreen(window), capture); }

uint32_t pixelAt(const Capture& capture, int x, int y) {
    if (x < 0 || y < 0 || x >= capture.width || y >= capture.height) return 0xFFFFFFFF;
    return capture.pixels[static_cast<size_t>(y) * capture.width + x];
}

size_t countDifferentPixels(const Capture& a, const Capture& b, int tolerance) {
    if (a.width != b.width || a.height != b.height) return std::max(a.pixels.size(), b.pixels.size());
    size_t count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if (channelDistance(a.pixels[i], b.pixels[i]) > tolerance) ++count;
    return count;
}

size_t countPixels(const Capture& capture, uint32_t colour, int tolerance) {
    return static_cast<size_t>(std::count_if(capture.pixels.begin(), capture.pixels.end(), [&](uint32_t pixel) {
        return channelDistance(pixel, colour) <= tolerance;
    }));
}

bool saveBmp(const Capture& capture, const std::wstring& path) {
    const size_t pixelBytes = capture.pixels.size() * 4;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixelBytes);
    info.biSize = sizeof info;
    info.biWidth = capture.width;
    info.biHeight = -capture.height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    bytes.append(reinterpret_cast<const char*>(capture.pixels.data()), pixelBytes);
    return writeFileBytes(path, bytes);
}

std::wstring testFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return L"";
        if (length < buffer.size()) {
            std::wstring path(buffer.data(), length);
            return path.substr(0, path.find_last_of(L"\\/") + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring programPath(const std::wstring& programName) { return testFolder() + programName; }

TempFolder::TempFolder() {
    wchar_t base[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, base);
    if (length == 0 || length > MAX_PATH) return;
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring candidate = std::wstring(base) + L"e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++counter);
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path = std::move(candidate);
            return;
        }
    }
}

TempFolder::~TempFolder() {
    if (!path.empty()) removeTree(path);
}

bool removeTree(const std::wstring& path) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = path + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(child);
            } else {
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    return RemoveDirectoryW(path.c_str()) != 0;
}

bool writeFileBytes(const std::wstring& path, const void* data, size_t size) {
    UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes, chunk, &written, nullptr) || written != chunk) return false;
        bytes += chunk;
        size -= chunk;
    }
    return true;
}

bool writeFileBytes(const std::wstring& path, const std::string& bytes) {
    return writeFileBytes(path, bytes.data(), bytes.size());
}

std::optional<std::string> readFileBytes(const std::wstring& path, size_t maxSize) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return std::nullopt;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > maxSize)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD read = 0;
        if (!ReadFile(file.get(), bytes.data() + done, chunk, &read, nullptr)) return std::nullopt;
        if (read == 0) break;
        done += read;
    }
    bytes.resize(done);
    return bytes;
}

bool fileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace e2e
