#include "repair_files.h"

#include <algorithm>
#include <cstring>

ReadHandles::~ReadHandles() {
    for (const auto& entry : open) files.close(entry.second);
}

FileHandle ReadHandles::get(const std::wstring& path) {
    auto found = open.find(path);
    if (found != open.end()) return found->second;
    const FileHandle handle = files.openForReading(path);
    if (handle == InvalidFile) return InvalidFile;
    open[path] = handle;
    return handle;
}

bool readAt(const FileOps& files, FileHandle file, std::uint64_t offset, std::uint64_t available, std::uint8_t* bytes,
            std::uint32_t length) {
    std::memset(bytes, 0, length);
    const std::uint64_t wanted = std::min<std::uint64_t>(length, available);
    if (wanted == 0) return true;
    if (!files.seekTo(file, offset)) return false;
    std::uint64_t done = 0;
    while (done < wanted) {
        const std::int64_t got = files.read(file, bytes + done, static_cast<std::uint32_t>(wanted - done));
        if (got < 0) return false;
        if (got == 0) break;
        done += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool writeAt(const FileOps& files, FileHandle file, std::uint64_t offset, const std::uint8_t* bytes,
             std::uint32_t length) {
    return length == 0 ||
           (files.seekTo(file, offset) && files.write(file, bytes, length) == static_cast<std::int64_t>(length));
}
