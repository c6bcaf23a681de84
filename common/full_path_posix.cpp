// POSIX side of making a path absolute: the current folder joined with a relative path.
#include "full_path.h"

#include <unistd.h>

#include <vector>

#include "utf8_text.h"

std::wstring fullPathOf(const std::wstring& path) {
    if (path.empty()) return {};
    if (path[0] == L'/') return path;
    std::vector<char> folder(4096);
    if (!::getcwd(folder.data(), folder.size())) return {};
    std::wstring full = wideFromUtf8(folder.data());
    if (full.empty() || full.back() != L'/') full += L'/';
    return full + path;
}
