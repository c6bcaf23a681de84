// The taskbar button's progress, through the shell's taskbar list once the button exists.
#include "win32_joiner_window.h"

void onTaskbarButtonCreated(JoinerWindow&) {
    if (processState.taskbarList) return;
    ITaskbarList3* taskbar = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&taskbar))) ||
        !taskbar) {
        return;
    }
    if (FAILED(taskbar->HrInit())) {
        taskbar->Release();
        return;
    }
    processState.taskbarList = taskbar;
}

void setTaskbarState(JoinerWindow& window, TaskbarState state) {
    if (processState.taskbarList) {
        processState.taskbarList->SetProgressState(window.hwnd, static_cast<TBPFLAG>(state));
    }
}

void setTaskbarValue(JoinerWindow& window, std::uint32_t permille) {
    if (processState.taskbarList) processState.taskbarList->SetProgressValue(window.hwnd, permille, 1000);
}
