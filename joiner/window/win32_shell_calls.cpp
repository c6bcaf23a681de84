// Calls into the shell that may need COM. A thread answering a message sent from another thread
// cannot make outgoing COM calls, so each call refuses there rather than fail unseen; the join
// worker makes its own calls, with COM set up on its thread as the shell asks.
#include "win32_joiner_window.h"

#include <objbase.h>

namespace {

// Apartment-threaded with OLE1 DDE off, for the calling thread and the length of one call; a
// thread that has COM already keeps its own.
struct ShellCallApartment {
    bool initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    ShellCallApartment() = default;
    ShellCallApartment(const ShellCallApartment&) = delete;
    ShellCallApartment& operator=(const ShellCallApartment&) = delete;
    ~ShellCallApartment() {
        if (initialised) CoUninitialize();
    }
};

}  // namespace

bool shellExecute(HWND owner, const std::wstring& file, const std::wstring& parameters) {
    if (InSendMessage()) return false;
    const ShellCallApartment com;
    SHELLEXECUTEINFOW launch{};
    launch.cbSize = sizeof(launch);
    // The caller may end its thread, leave COM or end the program right after, which can lose a
    // launch still under way: the call returns once it is done. Failures are the caller's to show.
    launch.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    launch.hwnd = owner;
    launch.lpFile = file.c_str();
    launch.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    launch.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&launch) != FALSE;
}

bool recycleToBin(const std::wstring& nulSeparatedPaths) {
    if (InSendMessage()) return false;
    const ShellCallApartment com;
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = nulSeparatedPaths.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING;
    return SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
}
