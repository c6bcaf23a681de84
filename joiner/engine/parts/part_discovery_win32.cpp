// Listing folders and opening files for discovery through the Win32 directory search.
#include "part_discovery.h"

#include "full_path.h"

#include <windows.h>

namespace {

std::uint64_t sizeOf(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

bool listPattern(const std::wstring& pattern, const std::function<void(const ListedItem&)>& visit) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        visit({found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
               sizeOf(found.nFileSizeHigh, found.nFileSizeLow)});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

bool probeFile(const std::wstring& path, std::uint64_t* size, FileIdentity& identity) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info)) {
        if (size) *size = sizeOf(info.nFileSizeHigh, info.nFileSizeLow);
        identity.volume = info.dwVolumeSerialNumber;
        identity.index = sizeOf(info.nFileIndexHigh, info.nFileIndexLow);
    }
    CloseHandle(file);
    return true;
}

}  // namespace

DiscoveryOps platformDiscoveryOps() {
    DiscoveryOps ops;
    ops.fullPath = fullPathOf;
    ops.list = listPattern;
    ops.probe = probeFile;
    return ops;
}
