// Drives the real programs from end-to-end tests: start them, find and operate their windows,
// read what they show, capture the screen. Every wait has a timeout, and a started program is
// killed when its record goes out of scope, so a hung or crashed program fails a test quickly.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// Long enough for a loaded test machine: closing the joiner flushes its settings file, which can
// wait seconds for a busy disk. A wait that succeeds ends as soon as its state is reached.
constexpr DWORD defaultTimeoutMs = 30000;

struct HandleCloser {
    void operator()(HANDLE handle) const;
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Ends a still running process before closing its handle.
struct ProcessKiller {
    void operator()(HANDLE process) const;
};

struct Process {
    std::unique_ptr<void, ProcessKiller> handle;
    UniqueHandle thread;
    DWORD processId = 0;
    DWORD threadId = 0;
};

enum class ConsoleMode {
    inherit,     // no flag: a console program shares the test's console, if any
    newConsole,  // CREATE_NEW_CONSOLE: a console window of its own
    detached,    // DETACHED_PROCESS: no console at all
};

struct StartOptions {
    std::wstring workingDirectory;  // empty: the test's current directory
    ConsoleMode console = ConsoleMode::inherit;
    int showWindow = -1;  // set: STARTF_USESHOWWINDOW with this SW_ value (a new console's window follows it)
};

// commandLine is the whole line, program path first (quoted where it holds spaces).
// Returns false (and an empty record) when the program cannot be started. Each failed start is
// printed with its error; only ERROR_INTERNAL_ERROR (a start Wine lost) is tried again, up to 3 times.
bool startProgram(Process& process, const std::wstring& commandLine, const StartOptions& options = {});
// The quoted path of a program next to the test exe followed by the arguments.
std::wstring commandLineFor(const std::wstring& programName, const std::wstring& arguments = L"");
// The full 32-bit exit code, or none if the process still runs after timeoutMs.
std::optional<DWORD> waitForExit(const Process& process, DWORD timeoutMs = defaultTimeoutMs);
bool isRunning(const Process& process);
// Terminates the process (if running) and waits for it to be gone.
void killProcess(Process& process, DWORD exitCode = 0xDEAD);
// WaitForInputIdle: the program has created its first windows and waits for input.
bool waitForInputIdle(const Process& process, DWORD timeoutMs = defaultTimeoutMs);

// Polls condition every 10 ms until it holds or timeoutMs passes.
bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs = defaultTimeoutMs);

struct WindowFilter {
    std::wstring className;  // empty: any class
    std::wstring title;      // empty: any title
    HWND owner = nullptr;    // set: only windows owned by it
    bool visibleOnly = true;
};

std::vector<HWND> topLevelWindows(DWORD processId, bool visibleOnly = true);
std::vector<HWND> findWindows(DWORD processId, const WindowFilter& filter);
HWND waitForWindow(DWORD processId, const WindowFilter& filter, DWORD timeoutMs = defaultTimeoutMs);
HWND waitForWindowWhere(DWORD processId, const std::function<bool(HWND)>& predicate,
                        DWORD timeoutMs = defaultTimeoutMs);
// Dialogs and message boxes (class #32770) of the process; owner null: any owner.
std::vector<HWND> dialogsOf(DWORD processId, HWND owner = nullptr);
HWND waitForDialog(DWORD processId, const std::wstring& title = L"", HWND owner = nullptr,
                   DWORD timeoutMs = defaultTimeoutMs);
bool waitForWindowGone(HWND window, DWORD timeoutMs = defaultTimeoutMs);
HWND ownerOf(HWND window);

HWND controlById(HWND dialog, int id);
// WM_GETTEXT with a timeout (works across processes, also for edit controls).
std::wstring windowText(HWND window);
std::wstring className(HWND window);
bool waitForText(HWND window, const std::wstring& text, DWORD timeoutMs = defaultTimeoutMs);

// WM_COMMAND as a control sends it (notification BN_CLICKED = 0 by default). Post for
// commands that open modal windows; send returns after the command has run.
bool postCommand(HWND window, int id, int notification = 0);
bool sendCommand(HWND window, int id, int notification = 0, DWORD timeoutMs = defaultTimeoutMs);
// Posted key down and up: reaches the message loop, but without key state.
bool postKey(HWND window, UINT virtualKey);
// Returns once the thread of window has handled every message posted to it before the call,
// including the characters that translating posted key-downs posts in turn. A sent message
// would overtake them; this waits for a posted marker instead (false on timeout, or for a
// hidden window). The window is drawn afresh afterwards.
bool waitForPostedMessages(HWND window, DWORD timeoutMs = defaultTimeoutMs);
// Real keys: brings window's top-level window to the foreground, then SendInput presses the keys
// in order (e.g. {VK_CONTROL, 'T'}) and releases them in reverse order once heldUntil holds (or
// after a short hold without it). A program reading GetAsyncKeyState sees the modifier only while
// it is held, so pass the awaited effect as heldUntil. False if not sent or heldUntil timed out.
bool pressKeys(HWND window, const std::vector<WORD>& virtualKeys, const std::function<bool()>& heldUntil = {},
               DWORD timeoutMs = defaultTimeoutMs);
bool bringToForeground(HWND window, DWORD timeoutMs = defaultTimeoutMs);
// A real left (or right) click at a screen point through SendInput.
bool clickAt(POINT screenPoint, bool rightButton = false);
// A real drag through SendInput: left button down at `from`, moves in `steps` steps, up at `to`.
bool dragMouse(POINT from, POINT to, int steps = 8);
POINT centreOnScreen(HWND window);

// Clicks button buttonId (IDYES, IDNO, IDOK, ...) of a message box or dialog with BM_CLICK.
bool answerMessageBox(HWND box, int buttonId);
// The text of a message box: its static control that carries text.
std::wstring messageBoxText(HWND box);

// WM_DROPFILES with the given paths dropped at clientPoint of the target window; the DROPFILES
// block lives in the target process, as the message requires.
bool dropFiles(HWND window, const std::vector<std::wstring>& paths, POINT clientPoint = {10, 10});

// Sends `message` with lParam pointing at a copy of `bytes` made in the target process (a RECT of
// WM_DPICHANGED, say) and reads the copy back into `bytes` once the message is handled. `layOut`,
// given the copy's address there, may first point fields of the block into the block itself.
// -1 when no memory can be had in the target.
LRESULT sendWithRemoteBlock(HWND window, UINT message, WPARAM wParam, std::vector<uint8_t>& bytes,
                            const std::function<void(std::vector<uint8_t>& bytes, uintptr_t remote)>& layOut = {});

RECT clientRectOnScreen(HWND window);

// Screen pixels, top row first, each 0x00RRGGBB (BGRX bytes in memory).
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

constexpr uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) { return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b; }

bool captureScreen(const RECT& screenRect, Capture& capture);
bool captureClient(HWND window, Capture& capture);
uint32_t pixelAt(const Capture& capture, int x, int y);
// Pixels whose channels differ by more than tolerance; different sizes count every pixel of the larger.
size_t countDifferentPixels(const Capture& a, const Capture& b, int tolerance = 0);
size_t countPixels(const Capture& capture, uint32_t colour, int tolerance = 0);
// A 32-bit BMP file, for looking at a failed comparison.
bool saveBmp(const Capture& capture, const std::wstring& path);

// The folder of the test exe, with a trailing backslash; a program's path next to it.
std::wstring testFolder();
std::wstring programPath(const std::wstring& programName);

// A fresh folder under the temporary directory, removed with its contents at scope end.
struct TempFolder {
    std::wstring path;  // no trailing backslash; empty if creation failed
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::wstring file(const std::wstring& name) const { return path + L"\\" + name; }
};

bool removeTree(const std::wstring& path);
bool writeFileBytes(const std::wstring& path, const void* data, size_t size);
bool writeFileBytes(const std::wstring& path, const std::string& bytes);
// The whole file, or none if it is missing or larger than maxSize.
std::optional<std::string> readFileBytes(const std::wstring& path, size_t maxSize = 64u << 20);
bool fileExists(const std::wstring& path);

}  // namespace e2e
