// Win32 side of making a path absolute.
#include "full_path.h"

#include <windows.h>

std::wstring fullPathOf(const std::wstring& path) {
    if (path.empty()) return {};
    std::wstring full(MAX_PATH, L'\0');
    // The first call may report the length needed; a relative name can grow past MAX_PATH.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return {};
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.assign(length, L'\0');  // length counts the terminating NUL here
    }
    return {};
}
