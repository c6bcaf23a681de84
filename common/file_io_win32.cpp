// Win32 side of the file access layer.
#include "file_io.h"

#include <windows.h>

namespace {

HANDLE asHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

FileHandle fromHandle(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? InvalidFile : reinterpret_cast<FileHandle>(handle);
}

}  // namespace

FileHandle openFileForReading(const std::wstring& path) {
    return fromHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle openFileSharedForReading(const std::wstring& path) {
    return fromHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

FileHandle openFileForReadWrite(const std::wstring& path) {
    return fromHandle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle createFileAlways(const std::wstring& path) {
    return fromHandle(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle createFileNew(const std::wstring& path) {
    return fromHandle(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

// FlushFileBuffers needs write access. A handle of its own, not a duplicate: a duplicate shares the
// writer's file object, on which synchronous operations wait for one another.
FileHandle openFileForFlushing(const std::wstring& path) {
    return fromHandle(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::int64_t readFileBlock(FileHandle file, void* buffer, std::uint32_t length) {
    DWORD got = 0;
    if (!ReadFile(asHandle(file), buffer, length, &got, nullptr)) return -1;
    return got;
}

std::int64_t writeFileBlock(FileHandle file, const void* buffer, std::uint32_t length) {
    DWORD put = 0;
    if (!WriteFile(asHandle(file), buffer, length, &put, nullptr)) return -1;
    return put;
}

bool seekFileToEnd(FileHandle file) {
    LARGE_INTEGER zero{};
    return SetFilePointerEx(asHandle(file), zero, nullptr, FILE_END) != 0;
}

bool seekFileTo(FileHandle file, std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(asHandle(file), at, nullptr, FILE_BEGIN) != 0;
}

bool truncateFileAt(FileHandle file, std::uint64_t length) {
    if (length > static_cast<std::uint64_t>(INT64_MAX)) return false;
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(length);
    return SetFilePointerEx(asHandle(file), position, nullptr, FILE_BEGIN) && SetEndOfFile(asHandle(file));
}

std::int64_t fileSizeOf(FileHandle file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(asHandle(file), &size)) return -1;
    return size.QuadPart;
}

bool flushFile(FileHandle file) { return FlushFileBuffers(asHandle(file)) != 0; }

bool closeFile(FileHandle file) {
    if (file == InvalidFile) return false;
    return CloseHandle(asHandle(file)) != 0;
}

bool pathExists(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

bool fileIdentityOf(const std::wstring& path, FileIdentity& identity) {
    // No access rights asked: this open neither conflicts with nor blocks the join's own opens.
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    BOOL ok = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!ok) return false;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

bool fileStampOf(FileHandle file, FileStamp& stamp) {
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandle(asHandle(file), &info) ||
        !GetFileInformationByHandleEx(asHandle(file), FileBasicInfo, &basic, sizeof basic)) {
        return false;
    }
    stamp.volume = info.dwVolumeSerialNumber;
    stamp.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.writeTime = static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart);
    stamp.changeTime = static_cast<std::uint64_t>(basic.ChangeTime.QuadPart);
    return true;
}

bool deleteFileAt(const std::wstring& path) { return DeleteFileW(path.c_str()) != 0; }

bool renameFileReplacing(const std::wstring& from, const std::wstring& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

const FileOps& platformFileOps() {
    static const FileOps ops;
    return ops;
}
