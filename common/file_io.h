#pragma once
// File access shared by the programs: Win32 handles in the Windows build, POSIX descriptors natively.
// Paths are wide texts (UTF-16 on Windows; natively they are converted to UTF-8 for the system).
#include <cstdint>
#include <string>

using FileHandle = std::intptr_t;
constexpr FileHandle InvalidFile = -1;  // INVALID_HANDLE_VALUE on Windows, -1 natively

// Which file a path names: volume serial and file index on Windows, device and inode natively.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

// Which file a handle reads and the state of its content: a file replaced through a rename, or
// rewritten even with its size and write time kept, has another stamp.
struct FileStamp {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    std::uint64_t writeTime = 0;
    std::uint64_t changeTime = 0;
};

// Read access, others may read too; the file must exist.
FileHandle openFileForReading(const std::wstring& path);
// Read access that lets others read, write, rename and delete the file meanwhile (a file the user
// may change while it is looked at); the file must exist and be no folder.
FileHandle openFileSharedForReading(const std::wstring& path);
// Read and write access, others may read; the file must exist. The position starts at 0.
FileHandle openFileForReadWrite(const std::wstring& path);
// Write access, others may read; creates the file or truncates an existing one.
FileHandle createFileAlways(const std::wstring& path);
// Write access, others may read; creates the file, and fails when anything exists under the path.
// A second handle may write meanwhile: the write-behind flushes the new file through one.
FileHandle createFileNew(const std::wstring& path);
// A second handle to a file open for writing (createFileNew), through which the write-behind's
// flushes run beside the writes; none where the system writes a long write out by itself.
FileHandle openFileForFlushing(const std::wstring& path);
// Bytes read (0 at the end of the file), or -1 on a read error.
std::int64_t readFileBlock(FileHandle file, void* buffer, std::uint32_t length);
// Bytes written; fewer than length (or -1) means the write failed.
std::int64_t writeFileBlock(FileHandle file, const void* buffer, std::uint32_t length);
bool seekFileToEnd(FileHandle file);
// Places the position offset bytes from the start (past the end too: a write there extends the file).
bool seekFileTo(FileHandle file, std::uint64_t offset);
// Cuts an open file (write access) back to length bytes and leaves the position there.
bool truncateFileAt(FileHandle file, std::uint64_t length);
// Size of an open file, or -1.
std::int64_t fileSizeOf(FileHandle file);
// Writes what the system still holds for the file to the disk; false when that fails (a delayed
// write error, which closing would not report).
bool flushFile(FileHandle file);
// Closing reports whether the system accepted everything written through the handle.
bool closeFile(FileHandle file);
// Whether anything (file or folder) exists under the path.
bool pathExists(const std::wstring& path);
bool fileIdentityOf(const std::wstring& path, FileIdentity& identity);
// The stamp of an open file; false when the system cannot tell all of it.
bool fileStampOf(FileHandle file, FileStamp& stamp);
bool deleteFileAt(const std::wstring& path);
// Gives the closed file at from the name to in one step, replacing a file of that name, and
// returns once the change is on the disk.
bool renameFileReplacing(const std::wstring& from, const std::wstring& to);

inline bool sameFileIdentity(const FileIdentity& a, const FileIdentity& b) {
    return a.volume == b.volume && a.index == b.index;
}

inline bool sameFileStamp(const FileStamp& a, const FileStamp& b) {
    return a.volume == b.volume && a.index == b.index && a.size == b.size && a.writeTime == b.writeTime &&
           a.changeTime == b.changeTime;
}

// The same operations as a record, so that a caller can be handed a substitute (tests inject faults).
struct FileOps {
    FileHandle (*openForReading)(const std::wstring&) = openFileForReading;
    FileHandle (*openForReadWrite)(const std::wstring&) = openFileForReadWrite;
    FileHandle (*createAlways)(const std::wstring&) = createFileAlways;
    FileHandle (*createNew)(const std::wstring&) = createFileNew;
    FileHandle (*openForFlushing)(const std::wstring&) = openFileForFlushing;
    std::int64_t (*read)(FileHandle, void*, std::uint32_t) = readFileBlock;
    std::int64_t (*write)(FileHandle, const void*, std::uint32_t) = writeFileBlock;
    bool (*seekToEnd)(FileHandle) = seekFileToEnd;
    bool (*seekTo)(FileHandle, std::uint64_t) = seekFileTo;
    std::int64_t (*size)(FileHandle) = fileSizeOf;
    bool (*truncate)(FileHandle, std::uint64_t) = truncateFileAt;
    bool (*flush)(FileHandle) = flushFile;
    bool (*close)(FileHandle) = closeFile;
    bool (*exists)(const std::wstring&) = pathExists;
    bool (*identity)(const std::wstring&, FileIdentity&) = fileIdentityOf;
    bool (*remove)(const std::wstring&) = deleteFileAt;
    bool (*renameReplacing)(const std::wstring&, const std::wstring&) = renameFileReplacing;
};

// The system's own file operations.
const FileOps& platformFileOps();
