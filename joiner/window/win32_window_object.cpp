// The window object, and what the process sets up around it and releases at its end: COM, the
// taskbar message, the common controls version.
#include "win32_joiner_window.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlwapi.h>

namespace {

constexpr DWORD CommonControls6 = 0x60000;

// Tool records are as large as the loaded common controls understand.
UINT probeToolInfoSize() {
    HMODULE controls = GetModuleHandleW(L"comctl32.dll");
    if (!controls) return TTTOOLINFOW_V2_SIZE;
    auto dllGetVersion =
        reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void*>(GetProcAddress(controls, "DllGetVersion")));
    if (!dllGetVersion) return TTTOOLINFOW_V2_SIZE;
    DLLVERSIONINFO version{};
    version.cbSize = 20;
    dllGetVersion(&version);
    const DWORD packed = ((version.dwMajorVersion & 0xFF) << 16) | (version.dwMinorVersion & 0xFF);
    return packed >= CommonControls6 ? sizeof(TTTOOLINFOW) : TTTOOLINFOW_V2_SIZE;
}

}  // namespace

JoinerWindow joinerWindow;
ProcessState processState;

void startWindowProcess(JoinerWindow&, ProcessState& process) {
    const DWORD version = GetVersion();
    const DWORD major = LOBYTE(LOWORD(version));
    const DWORD minor = HIBYTE(LOWORD(version));
    if (major > 6 || (major == 6 && minor > 0)) {
        if (SUCCEEDED(CoInitialize(nullptr))) {
            process.comInitialised = true;
            process.taskbarButtonMessage = RegisterWindowMessageW(L"TaskbarButtonCreated");
            using FilterFunction = BOOL(WINAPI*)(UINT, DWORD);
            HMODULE user32 = GetModuleHandleW(L"user32");
            auto filter = user32 ? reinterpret_cast<FilterFunction>(
                                       reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilter")))
                                 : nullptr;
            if (filter) filter(process.taskbarButtonMessage, 1);
        }
    }
    process.toolInfoSize = probeToolInfoSize();
}

void endWindowProcess(JoinerWindow& window, ProcessState& process) {
    if (window.status.timerActive && window.hwnd) KillTimer(window.hwnd, 1);
    if (window.statusFont) DeleteObject(window.statusFont);
    window.statusFont = nullptr;
    if (window.icon) DestroyIcon(window.icon);
    window.icon = nullptr;
    if (window.smallIcon) DestroyIcon(window.smallIcon);
    window.smallIcon = nullptr;
    window.outputPath.savedOutputPath.reset();
    window.tipText.clear();
    releaseJoinThread(window.join);
    // The hand-off's lock stays: an ending worker may still be collecting its last request.
    if (process.comInitialised) {
        if (process.taskbarList) process.taskbarList->Release();
        process.taskbarList = nullptr;
        CoUninitialize();
    }
    clear(window.parts);
}
