// A small program for the driver's own tests: a window with known colours, a button, a label
// that reports every event, a line of the characters typed, and a drop target. A console program, so console flags
// show.
//   e2e_target                  the window (label "ready")
//   e2e_target exit N           ends at once with exit code N (unsigned 32-bit)
//   e2e_target hang             never ends
//   e2e_target console          exit code 1 if the process has a console window, else 0
//   e2e_target cwd              writes its working directory (UTF-16) to cwd.txt there
//   e2e_target record PATH      writes PATH (UTF-16) to PATH.opened: a program a file type opens with
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

constexpr int buttonId = 101;
constexpr int labelId = 102;
constexpr int typedId = 103;
constexpr int askCommand = 201;
constexpr int swapCommand = 202;
constexpr COLORREF leftColour = RGB(200, 30, 40);
constexpr COLORREF rightColour = RGB(30, 60, 200);

struct TargetWindow {
    HWND hwnd = nullptr;
    HWND label = nullptr;
    HWND typed = nullptr;  // the characters that reached the window, in order
    int clicks = 0;
    bool swapped = false;
};

TargetWindow target;

void report(const std::wstring& text) { SetWindowTextW(target.label, text.c_str()); }

void paintPanels(HWND hwnd) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    const RECT left{0, 0, 150, 100};
    const RECT right{150, 0, 300, 100};
    HBRUSH first = CreateSolidBrush(target.swapped ? rightColour : leftColour);
    HBRUSH second = CreateSolidBrush(target.swapped ? leftColour : rightColour);
    FillRect(dc, &left, first);
    FillRect(dc, &right, second);
    DeleteObject(first);
    DeleteObject(second);
    EndPaint(hwnd, &paint);
}

void onDrop(HDROP drop) {
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    POINT point{};
    DragQueryPoint(drop, &point);
    std::wstring text =
        L"drop " + std::to_wstring(count) + L" at " + std::to_wstring(point.x) + L"," + std::to_wstring(point.y) + L":";
    for (UINT i = 0; i < count; ++i) {
        wchar_t name[MAX_PATH * 2] = {};
        DragQueryFileW(drop, i, name, MAX_PATH * 2);
        text += (i == 0 ? L" " : L"|") + std::wstring(name);
    }
    DragFinish(drop);
    report(text);
}

void onKey(WPARAM key) {
    const bool control = GetAsyncKeyState(VK_CONTROL) < 0;
    report(std::wstring(control ? L"key ctrl+" : L"key ") + std::to_wstring(key));
}

LRESULT onCommand(HWND hwnd, int id) {
    switch (id) {
    case buttonId: report(L"clicked " + std::to_wstring(++target.clicks)); return 0;
    case askCommand: {
        const int answer = MessageBoxW(hwnd, L"Proceed with the test?", L"e2e question", MB_YESNO | MB_ICONQUESTION);
        report(L"answer " + std::to_wstring(answer));
        return 0;
    }
    case swapCommand:
        target.swapped = !target.swapped;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    return 0;
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: paintPanels(hwnd); return 0;
    case WM_COMMAND: return onCommand(hwnd, LOWORD(wParam));
    case WM_CHAR: {
        const wchar_t character[2] = {static_cast<wchar_t>(wParam), 0};
        const int length = GetWindowTextLengthW(target.typed);
        SendMessageW(target.typed, EM_SETSEL, length, length);
        SendMessageW(target.typed, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(character));
        return 0;
    }
    case WM_DROPFILES: onDrop(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

int runWindow(HINSTANCE instance) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"E2eTarget";
    if (!RegisterClassW(&windowClass)) return 2;
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    RECT frame{0, 0, 300, 200};
    AdjustWindowRect(&frame, style, FALSE);
    target.hwnd =
        CreateWindowExW(WS_EX_ACCEPTFILES, L"E2eTarget", L"e2e target", style, 100, 100, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!target.hwnd) return 3;
    CreateWindowExW(0, L"BUTTON", L"Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 130, 100, 30, target.hwnd,
                    reinterpret_cast<HMENU>(buttonId), instance, nullptr);
    target.label = CreateWindowExW(0, L"STATIC", L"ready", WS_CHILD | WS_VISIBLE, 130, 130, 170, 60, target.hwnd,
                                   reinterpret_cast<HMENU>(labelId), instance, nullptr);
    target.typed = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_READONLY, 20, 170, 100, 20, target.hwnd,
                                   reinterpret_cast<HMENU>(typedId), instance, nullptr);
    ShowWindow(target.hwnd, SW_SHOWNORMAL);
    UpdateWindow(target.hwnd);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Keys are reported whichever child has the focus.
        if (message.message == WM_KEYDOWN) onKey(message.wParam);
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

int writeWorkingDirectory() {
    wchar_t folder[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
    HANDLE file = CreateFileW(L"cwd.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 4;
    DWORD written = 0;
    WriteFile(file, folder, length * sizeof(wchar_t), &written, nullptr);
    CloseHandle(file);
    return 0;
}

int recordArgument(const std::wstring& path) {
    HANDLE file = CreateFileW((path + L".opened").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 4;
    DWORD written = 0;
    WriteFile(file, path.data(), static_cast<DWORD>(path.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 3 && std::wcscmp(argv[1], L"exit") == 0) ExitProcess(std::wcstoul(argv[2], nullptr, 10));
    if (argc >= 2 && std::wcscmp(argv[1], L"hang") == 0) {
        Sleep(INFINITE);
        return 0;
    }
    if (argc >= 2 && std::wcscmp(argv[1], L"console") == 0) return GetConsoleWindow() ? 1 : 0;
    if (argc >= 2 && std::wcscmp(argv[1], L"cwd") == 0) return writeWorkingDirectory();
    if (argc >= 3 && std::wcscmp(argv[1], L"record") == 0) return recordArgument(argv[2]);
    return runWindow(GetModuleHandleW(nullptr));
}
