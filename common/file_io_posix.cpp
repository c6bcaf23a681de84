// POSIX side of the file access layer.
#include "file_io.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "utf8_text.h"

namespace {

FileHandle openPath(const std::wstring& path, int flags) {
    if (path.empty()) return InvalidFile;
    int fd;
    do {
        fd = ::open(utf8FromWide(path).c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return InvalidFile;
    // Only regular files are joined; a folder opens natively but cannot be read.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return InvalidFile;
    }
    return fd;
}

#ifdef __linux__
// Windows writes a long sequential write out while it goes on; Linux with memory to spare holds all
// of it until the flush, which then waits for the whole file. Starting the write-out of every
// completed stretch leaves the flush only the tail. Its errors are ignored: the flush reports them.
constexpr off_t WriteBackStretch = 8 * 1048576;

void startWriteBack(int descriptor, std::uint32_t justWritten) {
    const off_t end = ::lseek(descriptor, 0, SEEK_CUR);
    if (end < 0) return;
    const off_t begin = end - static_cast<off_t>(justWritten);
    const off_t firstStretch = begin / WriteBackStretch * WriteBackStretch;
    const off_t stretchEnd = end / WriteBackStretch * WriteBackStretch;
    if (stretchEnd <= begin) return;  // no stretch was completed by this write
    ::sync_file_range(descriptor, firstStretch, stretchEnd - firstStretch, SYNC_FILE_RANGE_WRITE);
}
#endif

}  // namespace

FileHandle openFileForReading(const std::wstring& path) { return openPath(path, O_RDONLY); }

FileHandle openFileSharedForReading(const std::wstring& path) { return openPath(path, O_RDONLY); }

FileHandle openFileForReadWrite(const std::wstring& path) { return openPath(path, O_RDWR); }

FileHandle createFileAlways(const std::wstring& path) { return openPath(path, O_WRONLY | O_CREAT | O_TRUNC); }

FileHandle createFileNew(const std::wstring& path) { return openPath(path, O_WRONLY | O_CREAT | O_EXCL); }

FileHandle openFileForFlushing(const std::wstring& path) {
#ifdef __linux__
    (void)path;  // each write starts the write-out of the stretches it completes (startWriteBack)
    return InvalidFile;
#else
    return openPath(path, O_WRONLY);
#endif
}

std::int64_t readFileBlock(FileHandle file, void* buffer, std::uint32_t length) {
    for (;;) {
        ssize_t got = ::read(static_cast<int>(file), buffer, length);
        if (got >= 0) return got;
        if (errno != EINTR) return -1;
    }
}

std::int64_t writeFileBlock(FileHandle file, const void* buffer, std::uint32_t length) {
    // A file write may be partial natively; keep going until all is written or the disk refuses.
    const char* bytes = static_cast<const char*>(buffer);
    std::uint32_t done = 0;
    while (done < length) {
        ssize_t put = ::write(static_cast<int>(file), bytes + done, length - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return done == 0 ? -1 : done;
        }
        if (put == 0) break;
        done += static_cast<std::uint32_t>(put);
    }
#ifdef __linux__
    if (done > 0) startWriteBack(static_cast<int>(file), done);
#endif
    return done;
}

bool seekFileToEnd(FileHandle file) { return ::lseek(static_cast<int>(file), 0, SEEK_END) >= 0; }

bool seekFileTo(FileHandle file, std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    const off_t at = static_cast<off_t>(offset);
    return ::lseek(static_cast<int>(file), at, SEEK_SET) == at;
}

bool truncateFileAt(FileHandle file, std::uint64_t length) {
    if (length > static_cast<std::uint64_t>(INT64_MAX)) return false;
    const int descriptor = static_cast<int>(file);
    const off_t at = static_cast<off_t>(length);
    return ::ftruncate(descriptor, at) == 0 && ::lseek(descriptor, at, SEEK_SET) == at;
}

std::int64_t fileSizeOf(FileHandle file) {
    struct stat info {};
    if (::fstat(static_cast<int>(file), &info) != 0) return -1;
    return info.st_size;
}

bool flushFile(FileHandle file) {
    for (;;) {
        if (::fsync(static_cast<int>(file)) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool closeFile(FileHandle file) {
    if (file == InvalidFile) return false;
    return ::close(static_cast<int>(file)) == 0;
}

bool pathExists(const std::wstring& path) {
    struct stat info {};
    return !path.empty() && ::lstat(utf8FromWide(path).c_str(), &info) == 0;
}

bool fileIdentityOf(const std::wstring& path, FileIdentity& identity) {
    struct stat info {};
    if (path.empty() || ::stat(utf8FromWide(path).c_str(), &info) != 0) return false;
    identity.volume = static_cast<std::uint64_t>(info.st_dev);
    identity.index = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

bool fileStampOf(FileHandle file, FileStamp& stamp) {
    struct stat info {};
    if (::fstat(static_cast<int>(file), &info) != 0) return false;
    const auto nanoseconds = [](const timespec& time) {
        return static_cast<std::uint64_t>(time.tv_sec) * 1000000000u + static_cast<std::uint64_t>(time.tv_nsec);
    };
    stamp.volume = static_cast<std::uint64_t>(info.st_dev);
    stamp.index = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.writeTime = nanoseconds(info.st_mtim);
    stamp.changeTime = nanoseconds(info.st_ctim);
    return true;
}

bool deleteFileAt(const std::wstring& path) { return !path.empty() && ::unlink(utf8FromWide(path).c_str()) == 0; }

bool renameFileReplacing(const std::wstring& from, const std::wstring& to) {
    if (from.empty() || to.empty()) return false;
    if (::rename(utf8FromWide(from).c_str(), utf8FromWide(to).c_str()) != 0) return false;
    // The new name is on the disk only once the folder is.
    const std::size_t slash = to.find_last_of(L'/');
    const std::string folder =
        slash == std::wstring::npos ? "." : utf8FromWide(slash == 0 ? L"/" : to.substr(0, slash));
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
    return true;
}

const FileOps& platformFileOps() {
    static const FileOps ops;
    return ops;
}
