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
    ShellExecuteW(owner, nullptr, file.c_str(), parameters.empty() ? nullptr : parameters.c_str(), nullptr,
                  SW_SHOWNORMAL);
    return true;
}

bool recycleToBin(const std::wstring& nulSeparatedPaths) {
    if (InSendMessage()) return false;
    const ShellCallApartment com;
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = nulSeparatedPaths.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING;
    SHFileOperationW(&operation);
    return true;
}
