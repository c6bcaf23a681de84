// promptel's Windows side: the console owner, the box window and its controls, the message loop.
// Every decision (sizes, highlight, countdown, exit code) is made by the core; this file carries it out.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "box_loop.h"
#include "command_line.h"
#include "floating_point.h"
#include "layout.h"
#include "realigned_entry.h"
#include "utf8_text.h"
#include "win32_dpi.h"

namespace {

constexpr UINT_PTR countdownTimerId = 9256;
constexpr UINT countdownPeriodMs = 1000;
constexpr WORD commandTabNext = 64001;
constexpr WORD commandTabPrevious = 64002;
constexpr WORD commandEnter = 100;
constexpr WORD commandEscape = 101;
constexpr WORD commandSpace = 102;
constexpr UINT tearDownMessage = WM_APP + 1;
constexpr DWORD boxStyle = WS_CAPTION | WS_SYSMENU;
constexpr wchar_t boxClassName[] = L"PromptelBox";
constexpr int iconResource = 1;
static_assert(pushButtonStyle == (BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP));

// The one process-wide state of the box.
struct BoxWindow {
    BoxSettings settings;
    BoxLayout layout;
    int dpi = baseDpi;  // the layout's and the font's
    BoxState state;
    HWND owner = nullptr;
    std::atomic<HWND> window{nullptr};
    HWND text = nullptr;
    std::vector<HWND> buttons;  // button k at index k - 1
    HFONT font = nullptr;
    HBRUSH background = nullptr;
    HACCEL accelerators = nullptr;
    HWND rememberedFocus = nullptr;
    ScreenRect workArea;  // of the monitor the box is on
    BoxEvent event;       // what the current turn's dispatch produced
    bool eventSeen = false;
    bool dispatching = false;  // a message of the loop is being translated or dispatched
    bool tornDown = false;
};

BoxWindow box;

// The box's texts come back as the code units they were given, lone surrogates too.
std::wstring wideText(std::string_view text) {
    const std::u16string units = utf16FromUtf8(text, LoneSurrogate::Kept);
    return std::wstring(units.begin(), units.end());
}

std::string boxText(const wchar_t* text) {
    std::u16string units;
    for (; *text; ++text) units += static_cast<char16_t>(*text);
    return utf8FromUtf16(units, LoneSurrogate::Kept);
}

bool predatesWindows2000() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info)) return false;
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        return info.dwMinorVersion == 0 || info.dwMinorVersion == 10 || info.dwMinorVersion == 90;
    if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) return info.dwMajorVersion == 3 || info.dwMajorVersion == 4;
    return false;
}

// Looked up when needed rather than imported: older systems lack it and would refuse to load the program.
HWND consoleWindow() {
    using ConsoleWindowFunction = HWND(WINAPI*)();
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FARPROC found = kernel ? GetProcAddress(kernel, "GetConsoleWindow") : nullptr;
    return found ? reinterpret_cast<ConsoleWindowFunction>(reinterpret_cast<void*>(found))() : nullptr;
}

HWND findOwnerWindow() {
    if (predatesWindows2000()) {
        wchar_t title[300];
        if (GetConsoleTitleW(title, static_cast<DWORD>(sizeof title / sizeof title[0])) == 0) return nullptr;
        return FindWindowW(nullptr, title);
    }
    return consoleWindow();
}

ScreenRect screenRect(const RECT& rect) {
    return ScreenRect{static_cast<int32_t>(rect.left), static_cast<int32_t>(rect.top), static_cast<int32_t>(rect.right),
                      static_cast<int32_t>(rect.bottom)};
}

// The work area of the monitor that holds most of the place (the nearest one when none does).
// The monitor functions are looked up like GetConsoleWindow; without them the primary screen's
// work area stands in.
ScreenRect workAreaAt(const WindowPlace& place) {
    using MonitorFromRectFunction = HMONITOR(WINAPI*)(LPCRECT, DWORD);
    using MonitorInfoFunction = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);
    HMODULE user = GetModuleHandleW(L"user32.dll");
    FARPROC fromRect = user ? GetProcAddress(user, "MonitorFromRect") : nullptr;
    FARPROC info = user ? GetProcAddress(user, "GetMonitorInfoW") : nullptr;
    if (fromRect && info) {
        const RECT rect{place.x, place.y, static_cast<LONG>(int64_t{place.x} + place.width),
                        static_cast<LONG>(int64_t{place.y} + place.height)};
        HMONITOR monitor = reinterpret_cast<MonitorFromRectFunction>(reinterpret_cast<void*>(fromRect))(
            &rect, MONITOR_DEFAULTTONEAREST);
        MONITORINFO monitorInfo{};
        monitorInfo.cbSize = sizeof monitorInfo;
        if (monitor && reinterpret_cast<MonitorInfoFunction>(reinterpret_cast<void*>(info))(monitor, &monitorInfo))
            return screenRect(monitorInfo.rcWork);
    }
    RECT primary{};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &primary, 0)) return screenRect(primary);
    return ScreenRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// The point size at the DPI of the monitor the box is on.
HFONT createBoxFont(int32_t points, int dpi) {
    const int height = static_cast<int>(-static_cast<int64_t>(MulDiv(points, dpi, 72)));
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, L"Arial");
}

void tearDownBox() {
    if (box.tornDown) return;
    box.tornDown = true;
    if (HWND window = box.window.load()) {
        SetActiveWindow(GetWindow(window, GW_OWNER));
        DestroyWindow(window);
    }
    if (box.font) DeleteObject(box.font);
    if (box.background) DeleteObject(box.background);
    if (box.accelerators) DestroyAcceleratorTable(box.accelerators);
}

// Runs on a thread of its own; the tear-down belongs to the box's thread, so it is sent there.
REALIGNED_ENTRY BOOL WINAPI onConsoleEvent(DWORD event) {
    HWND window = box.window.load();
    if (event == CTRL_CLOSE_EVENT && window) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(window, tearDownMessage, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 2000, &ignored);
    }
    return FALSE;
}

// A message sent from another thread or process is handled inside GetMessageW, which returns
// only for a posted message: post one so that the turn for this event starts at once.
void recordEvent(BoxEventKind kind, int32_t button = 0) {
    box.event = BoxEvent{kind, button};
    box.eventSeen = true;
    if (!box.dispatching) PostMessageW(box.window.load(), WM_NULL, 0, 0);
}

// The number of the control with the focus, or noControlFocused.
int32_t focusedControl() {
    HWND focus = GetFocus();
    if (!focus || !box.window.load() || !IsChild(box.window.load(), focus)) return noControlFocused;
    return static_cast<int32_t>(GetWindowLongW(focus, GWL_ID));
}

HWND buttonWindow(int32_t button) {
    if (button < 1 || static_cast<size_t>(button) > box.buttons.size()) return nullptr;
    return box.buttons[static_cast<size_t>(button) - 1];
}

void moveTabFocus(bool backwards) {
    std::vector<int32_t> stops;
    for (size_t k = 0; k < box.buttons.size(); ++k) {
        HWND button = box.buttons[k];
        if (button && IsWindowEnabled(button) && IsWindowVisible(button) &&
            (GetWindowLongW(button, GWL_STYLE) & WS_TABSTOP))
            stops.push_back(static_cast<int32_t>(k + 1));
    }
    if (HWND target = buttonWindow(nextTabStop(stops, focusedControl(), backwards))) SetFocus(target);
}

LRESULT onCommand(WPARAM wParam, LPARAM lParam) {
    if (lParam != 0) {
        if (HIWORD(wParam) != BN_CLICKED) return 0;
        for (size_t k = 0; k < box.buttons.size(); ++k)
            if (box.buttons[k] == reinterpret_cast<HWND>(lParam))
                recordEvent(BoxEventKind::ButtonClick, static_cast<int32_t>(k + 1));
        return 0;
    }
    switch (LOWORD(wParam)) {
    case commandTabNext: moveTabFocus(false); break;
    case commandTabPrevious: moveTabFocus(true); break;
    case commandEnter: recordEvent(BoxEventKind::EnterCommand); break;
    case commandEscape: recordEvent(BoxEventKind::EscapeCommand); break;
    case commandSpace: recordEvent(BoxEventKind::SpaceCommand); break;
    default: break;
    }
    return 0;
}

// The box gives the focus back to the control that had it when it was deactivated.
LRESULT onActivate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(window, focus)) box.rememberedFocus = focus;
        return 0;
    }
    if (box.rememberedFocus && IsWindow(box.rememberedFocus) && !HIWORD(wParam)) {
        SetFocus(box.rememberedFocus);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT onEraseBackground(HWND window, HDC dc) {
    RECT client{};
    GetClientRect(window, &client);
    FillRect(dc, &client, box.background);
    return 1;
}

LRESULT CALLBACK boxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: return onCommand(wParam, lParam);
    case WM_CLOSE:
        recordEvent(BoxEventKind::CloseRequest);  // the loop ends and tears the box down
        return 0;
    case WM_TIMER:
        if (wParam == countdownTimerId) recordEvent(BoxEventKind::TimerTick);
        return 0;
    case WM_ACTIVATE: return onActivate(window, message, wParam, lParam);
    case WM_ERASEBKGND:
        if (box.background) return onEraseBackground(window, reinterpret_cast<HDC>(wParam));
        break;
    case WM_CTLCOLORSTATIC:
        if (box.background && reinterpret_cast<HWND>(lParam) == box.text) {
            SetBkColor(reinterpret_cast<HDC>(wParam), static_cast<COLORREF>(box.settings.backgroundColour));
            return reinterpret_cast<LRESULT>(box.background);
        }
        break;
    case tearDownMessage: tearDownBox(); return 0;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The first place of the box laid out at box.dpi: centred on the console or the screen, within
// the work area of the monitor it lands on.
WindowPlace firstPlace() {
    RECT outer{0, 0, box.layout.clientWidth, box.layout.firstClientHeight};
    adjustWindowRectForDpi(&outer, boxStyle, FALSE, 0, box.dpi);
    const int32_t width = static_cast<int32_t>(int64_t{outer.right} - outer.left);
    const int32_t height = static_cast<int32_t>(int64_t{outer.bottom} - outer.top);
    WindowPlace place;
    RECT ownerRect{};
    if (IsIconic(box.owner) || !IsWindowVisible(box.owner) || !GetWindowRect(box.owner, &ownerRect))
        place = centreOnScreen(width, height, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    else place = centreOnOwner(width, height, ownerRect.left, ownerRect.top, ownerRect.right, ownerRect.bottom);
    box.workArea = workAreaAt(place);
    return keepInWorkArea(place, box.workArea);
}

// Registers the class and opens the window, not yet shown, at its first size laid out for the
// system's DPI; `error` is Windows' reason when it cannot.
HWND createBoxWindow(HINSTANCE instance, DWORD& error) {
    WNDCLASSW windowClass{};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = boxProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(iconResource));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = boxClassName;
    RegisterClassW(&windowClass);

    box.dpi = windowDpi(nullptr);
    box.layout = computeBoxLayout(box.settings, box.dpi);
    const WindowPlace place = firstPlace();
    HWND window = CreateWindowExW(0, boxClassName, wideText(box.settings.title).c_str(), boxStyle, place.x, place.y,
                                  place.width, place.height, box.owner, nullptr, instance, nullptr);
    if (!window) error = GetLastError();
    return window;
}

// Once the window is on its monitor, the box is laid out for that monitor's DPI (another than the
// system's only with per-monitor awareness on a display of several DPIs), given its font and shown.
void layOutForMonitor(HWND window) {
    const int dpi = windowDpi(window);
    if (dpi != box.dpi) {
        box.dpi = dpi;
        box.layout = computeBoxLayout(box.settings, box.dpi);
        const WindowPlace place = firstPlace();
        SetWindowPos(window, nullptr, place.x, place.y, place.width, place.height, SWP_NOACTIVATE | SWP_NOZORDER);
    }
    box.font = createBoxFont(box.settings.fontSize, box.dpi);
    ShowWindow(window, SW_SHOWNORMAL);
}

HWND createControl(HINSTANCE instance, const wchar_t* className, const std::string& text, DWORD style, int32_t id,
                   int32_t x, int32_t y, int32_t width, int32_t height) {
    HWND control = CreateWindowExW(0, className, wideText(text).c_str(), style, x, y, width, height, box.window.load(),
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (control && box.font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(box.font), FALSE);
    return control;
}

// Each line measured as the control draws it, its "&" marks taken out.
std::vector<LineExtent> measureTextLines(HWND control) {
    std::vector<LineExtent> extents;
    HDC dc = GetDC(control);
    HGDIOBJ previous = box.font ? SelectObject(dc, box.font) : nullptr;
    for (const std::string& line : splitTextLines(box.settings.text)) {
        const std::wstring wide = wideText(shownText(line));
        SIZE size{};
        GetTextExtentPoint32W(dc, wide.data(), static_cast<int>(wide.size()), &size);
        extents.push_back(LineExtent{size.cx, size.cy});
    }
    if (previous) SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return extents;
}

// Sizes the text for its rows and grows or shrinks the window by the difference, half of it
// upwards, within the work area.
TextArea fitTextArea() {
    HWND window = box.window.load();
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const WindowPlace first{outer.left, outer.top, static_cast<int32_t>(int64_t{outer.right} - outer.left),
                            static_cast<int32_t>(int64_t{outer.bottom} - outer.top)};
    const int32_t frameHeight = static_cast<int32_t>(int64_t{first.height} - client.bottom);
    const BoxPlacement placement =
        placeMeasuredBox(box.layout, sizeTextArea(box.layout, box.settings, measureTextLines(box.text)), first,
                         frameHeight, box.workArea);
    MoveWindow(box.text, box.layout.margin, box.layout.margin, box.layout.textWidth, placement.area.textHeight, TRUE);
    SetWindowPos(window, nullptr, placement.window.x, placement.window.y, placement.window.width,
                 placement.window.height, SWP_NOACTIVATE | SWP_NOZORDER);
    return placement.area;
}

void createButtons(HINSTANCE instance, int32_t top) {
    const std::vector<std::string> labels = initialButtonLabels(box.settings);
    for (size_t k = 0; k < labels.size(); ++k) {
        const int32_t number = static_cast<int32_t>(k + 1);
        box.buttons.push_back(createControl(instance, L"Button", labels[k], pushButtonStyle, number,
                                            buttonLeft(box.layout, number), top, box.layout.buttonWidth,
                                            box.layout.buttonHeight));
    }
}

HACCEL createBoxAccelerators() {
    ACCEL table[] = {
        {FVIRTKEY | FNOINVERT, VK_TAB, commandTabNext},  {FVIRTKEY | FNOINVERT | FSHIFT, VK_TAB, commandTabPrevious},
        {FVIRTKEY | FNOINVERT, VK_RETURN, commandEnter}, {FVIRTKEY | FNOINVERT, VK_ESCAPE, commandEscape},
        {FVIRTKEY | FNOINVERT, VK_SPACE, commandSpace},
    };
    return CreateAcceleratorTableW(table, static_cast<int>(sizeof table / sizeof table[0]));
}

BoxEvent eventOfMessage(const MSG& message) {
    switch (message.message) {
    case WM_LBUTTONUP: return {BoxEventKind::LeftButtonUp, 0};
    case WM_RBUTTONDOWN: return {BoxEventKind::RightButtonDown, 0};
    case WM_KEYDOWN: return {BoxEventKind::KeyDown, 0};
    default: return {BoxEventKind::Other, 0};
    }
}

BoxWindowOps boxWindowOps() {
    return BoxWindowOps{
        [](int32_t button, uint32_t style) {
            if (HWND target = buttonWindow(button)) SetWindowLongW(target, GWL_STYLE, static_cast<LONG>(style));
        },
        [](int32_t button, const std::string& label) {
            if (HWND target = buttonWindow(button)) SetWindowTextW(target, wideText(label).c_str());
        },
        [] { KillTimer(box.window.load(), countdownTimerId); },
    };
}

bool isUserInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

// Dispatches what waits already (painting) without reacting to it. Early keys and clicks are
// removed unseen: a Space key-down that reached the focused button would click it on release.
void dropWaitingMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (isUserInput(message.message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    box.eventSeen = false;
}

void runBoxLoop() {
    const BoxWindowOps ops = boxWindowOps();
    HWND window = box.window.load();
    MSG message;
    while (true) {
        // An event of a message sent from elsewhere while waiting (a close request) comes with the
        // WM_NULL that recordEvent posted, and counts for that turn.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) break;
        box.dispatching = true;
        const bool taken = GetActiveWindow() == window && TranslateAcceleratorW(window, box.accelerators, &message);
        if (!taken) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        box.dispatching = false;
        const BoxEvent event = box.eventSeen ? box.event : eventOfMessage(message);
        box.eventSeen = false;
        if (runBoxTurn(box.state, focusedControl(), event, ops) == BoxAction::End) break;
    }
}

std::string systemErrorText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = length && text ? boxText(text) : std::string();
    if (text) LocalFree(text);
    return reason;
}

// Wide to a console, so that any language's reason reads right there; UTF-8 to a file or pipe.
void writeStandardError(const std::string& text) {
    HANDLE stream = GetStdHandle(STD_ERROR_HANDLE);
    if (!stream || stream == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(stream, &mode)) {
        const std::wstring wide = wideText(text);
        WriteConsoleW(stream, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
}

[[noreturn]] void endProcess(int32_t exitCode) {
    tearDownBox();
    ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace

int main() {
    useIeeeDoubleArithmetic();
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    box.owner = findOwnerWindow();
    if (!box.owner) ExitProcess(exitCodeNoBox);
    box.settings = parseBoxCommandLine(tokenizeCommandLine(boxText(GetCommandLineW())));

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // Made before the window so that its first painting already uses the colour.
    if (box.settings.backgroundColour != 0)
        box.background = CreateSolidBrush(static_cast<COLORREF>(box.settings.backgroundColour));
    DWORD windowError = 0;
    box.window = createBoxWindow(instance, windowError);
    if (!box.window.load()) {
        writeStandardError(windowFailureReport(windowError, systemErrorText(windowError)));
        endProcess(exitCodeNoWindow);
    }
    layOutForMonitor(box.window.load());

    const DWORD textAlignment = box.settings.centredText ? SS_CENTER : SS_LEFT;
    box.text = createControl(instance, L"Static", box.settings.text, WS_CHILD | WS_VISIBLE | WS_GROUP | textAlignment,
                             0, box.layout.margin, box.layout.margin, box.layout.textWidth, box.layout.firstTextHeight);
    const TextArea area = fitTextArea();
    createButtons(instance, area.buttonTop);

    const int32_t defaultButton = box.settings.defaultButton;
    if (HWND focus = buttonWindow(defaultButton)) SetFocus(focus);
    box.accelerators = createBoxAccelerators();
    if (box.settings.timeoutSeconds != 0) SetTimer(box.window.load(), countdownTimerId, countdownPeriodMs, nullptr);
    std::optional<uint32_t> firstButtonStyle;
    if (const HWND firstButton = buttonWindow(1))
        firstButtonStyle = static_cast<uint32_t>(GetWindowLongW(firstButton, GWL_STYLE));
    box.state = startBoxState(box.settings, firstButtonStyle);
    dropWaitingMessages();

    runBoxLoop();
    endProcess(boxExitCode(box.state, box.settings));
}
