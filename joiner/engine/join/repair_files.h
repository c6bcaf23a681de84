#pragma once
// File access of the repair: ranges read and written at offsets, and the files it reads from held
// open together.
#include "file_io.h"

#include <cstdint>
#include <map>
#include <string>

// The repair copies and checks through blocks of this size.
constexpr std::uint32_t CopyBlock = 1 << 20;

// Handles of files opened for reading, closed together.
struct ReadHandles {
    const FileOps& files;
    std::map<std::wstring, FileHandle> open;

    explicit ReadHandles(const FileOps& ops) : files(ops) {}
    ReadHandles(const ReadHandles&) = delete;
    ReadHandles& operator=(const ReadHandles&) = delete;
    ~ReadHandles();
    FileHandle get(const std::wstring& path);
};

// length bytes at offset of the file; bytes past `available` (or the file's end) read as zeros.
bool readAt(const FileOps& files, FileHandle file, std::uint64_t offset, std::uint64_t available, std::uint8_t* bytes,
            std::uint32_t length);
bool writeAt(const FileOps& files, FileHandle file, std::uint64_t offset, const std::uint8_t* bytes,
             std::uint32_t length);
