#pragma once
// How files reach the part list: one file, one file by folder and name, every file of a folder,
// and the automatic loading of the numbered siblings of a first part.
#include "file_io.h"
#include "part_list.h"

#include <cstdint>
#include <functional>
#include <string>

struct ListedItem {
    const wchar_t* name;  // without its folder
    bool isFolder;
    std::uint64_t size;
};

// What discovery needs of the system and of the window. The Windows build supplies the first three
// (platformDiscoveryOps); tests hand a folder tree of their own.
struct DiscoveryOps {
    // The path made absolute against the current folder (GetFullPathNameW), empty when that fails.
    // Every path is absolute in the list: a later change of the current folder cannot make it name
    // another file, and the Recycle Bin takes only fully qualified paths.
    std::function<std::wstring(const std::wstring& path)> fullPath;
    // Lists the items matching a wildcard pattern ("D:\d\*", "D:\d\movie.avi.???") in the order the
    // system lists them; false when the listing cannot be started.
    std::function<bool(const std::wstring& pattern, const std::function<void(const ListedItem&)>& visit)> list;
    // Opens the file for reading and closes it again; true when it could be opened. When size is
    // given, it receives the file's size; identity receives which file it is (volume and file
    // index, left as it is when the system cannot tell): a file reached through a link, a mapped
    // drive or another spelling of its path has the same identity.
    std::function<bool(const std::wstring& path, std::uint64_t* size, FileIdentity& identity)> probe;
    std::function<void()> refreshListView;
    std::function<void(const std::wstring& text, std::uint32_t colour, bool timed)> showStatus;
};

// One batch of additions: the list, the options as they stand when the batch starts.
struct Discovery {
    PartList& parts;
    JoinOptions options;
    DiscoveryOps ops;
    // Files the batch left out because the list already has them.
    std::uint32_t alreadyListed = 0;
};

// A file the list already has (the same full path without regard to case, or the same file by its
// identity) is not added again; it counts in alreadyListed.
void addPartFile(Discovery& discovery, std::int32_t position, const std::wstring& path, std::uint64_t size);
void addPartInFolder(Discovery& discovery, const std::wstring& folder, std::int32_t position, const std::wstring& name,
                     std::uint64_t size);
// Advances position (unless it is InsertAtEnd) by one before each file it adds.
void scanFolder(Discovery& discovery, std::int32_t& position, const std::wstring& folder, bool recurse);
// False when path does not end in 001 (then it was added alone); true when the siblings were looked for.
bool autoLoadParts(Discovery& discovery, const std::wstring& path, std::int32_t position);
// The status line after a batch that added count entries, naming the files it left out.
void showAddedCount(Discovery& discovery, std::uint32_t count, bool autoLoaded);

// The system's listing and opening (Windows build only).
DiscoveryOps platformDiscoveryOps();
