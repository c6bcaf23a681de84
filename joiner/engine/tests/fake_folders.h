#pragma once
// A folder tree in memory for discovery tests: items listed in the order given, files that cannot
// be opened, and a record of the window operations discovery asks for.
#include "part_discovery.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <vector>

struct FakeItem {
    std::wstring name;
    bool isFolder = false;
    std::uint64_t size = 0;
};

struct FakeFolders {
    std::map<std::wstring, std::vector<FakeItem>> folders;  // folder path without a trailing backslash
    std::set<std::wstring> locked;                          // paths that cannot be opened
    std::map<std::wstring, std::uint64_t> openedSizes;      // size an open file reports, when it differs
    // Paths that name one file (a link, a mapped drive): the same identity. Every other file has
    // one of its own; a path in noIdentity is on a file system that gives none (index 0).
    std::map<std::wstring, std::uint64_t> sameFileAs;
    std::set<std::wstring> noIdentity;
    std::vector<std::wstring> statuses;  // "red timed: text"
    int refreshes = 0;
    int probes = 0;
    // The current folder relative paths resolve against, as GetFullPathNameW does ("D:\\work");
    // empty: every path is taken as given.
    std::wstring currentFolder;
    // Paths whose full form cannot be had: fullPathOf gives none for them, as for any failure of
    // GetFullPathNameW.
    std::set<std::wstring> unresolvable;

    // GetFullPathNameW's result for the forms a user can give: a name or relative path, a path from
    // the drive's root (\\x), an absolute one; "." and ".." steps resolved, the drive root kept.
    std::wstring fullPath(const std::wstring& path) const {
        if (path.empty() || unresolvable.count(path)) return {};
        if (currentFolder.empty() || path.rfind(L"\\\\", 0) == 0) return path;
        std::wstring joined;
        if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') joined = path;
        else if (!path.empty() && path[0] == L'\\') joined = currentFolder.substr(0, 2) + path;
        else joined = currentFolder + L'\\' + path;
        std::vector<std::wstring> steps;
        std::size_t start = 3;  // after "D:\\"
        while (start <= joined.size()) {
            std::size_t end = joined.find(L'\\', start);
            if (end == std::wstring::npos) end = joined.size();
            const std::wstring step = joined.substr(start, end - start);
            if (step == L"..") {
                if (!steps.empty()) steps.pop_back();
            } else if (!step.empty() && step != L".") {
                steps.push_back(step);
            }
            start = end + 1;
        }
        std::wstring full = joined.substr(0, 3);
        for (std::size_t i = 0; i < steps.size(); ++i) full += (i ? L"\\" : L"") + steps[i];
        if (joined.back() == L'\\' && !steps.empty()) full += L'\\';
        return full;
    }

    static bool matches(const wchar_t* mask, const wchar_t* name) {
        if (*mask == 0) return *name == 0;
        if (*mask == L'*') return matches(mask + 1, name) || (*name && matches(mask, name + 1));
        if (*name == 0) return false;
        if (*mask != L'?' && std::towlower(*mask) != std::towlower(*name)) return false;
        return matches(mask + 1, name + 1);
    }

    const FakeItem* find(const std::wstring& path) const {
        std::size_t slash = path.rfind(L'\\');
        auto folder = folders.find(slash == std::wstring::npos ? L"" : path.substr(0, slash));
        if (folder == folders.end()) return nullptr;
        for (const FakeItem& item : folder->second) {
            if (item.name == path.substr(slash + 1)) return &item;
        }
        return nullptr;
    }

    DiscoveryOps ops() {
        DiscoveryOps ops;
        ops.fullPath = [this](const std::wstring& path) { return fullPath(path); };
        ops.list = [this](const std::wstring& pattern, const std::function<void(const ListedItem&)>& visit) {
            std::size_t slash = pattern.rfind(L'\\');
            auto folder = folders.find(slash == std::wstring::npos ? L"" : pattern.substr(0, slash));
            if (folder == folders.end()) return false;
            std::wstring mask = pattern.substr(slash == std::wstring::npos ? 0 : slash + 1);
            for (const FakeItem& item : folder->second) {
                if (matches(mask.c_str(), item.name.c_str())) visit({item.name.c_str(), item.isFolder, item.size});
            }
            return true;
        };
        ops.probe = [this](const std::wstring& path, std::uint64_t* size, FileIdentity& identity) {
            ++probes;
            const FakeItem* item = find(path);
            if (!item || item->isFolder || locked.count(path)) return false;
            if (size) *size = openedSizes.count(path) ? openedSizes[path] : item->size;
            identity.volume = 7;
            identity.index = noIdentity.count(path)   ? 0
                             : sameFileAs.count(path) ? sameFileAs[path]
                                                      : 1000 + std::hash<std::wstring>{}(path) % 1000000;
            return true;
        };
        ops.refreshListView = [this] { ++refreshes; };
        ops.showStatus = [this](const std::wstring& text, std::uint32_t colour, bool timed) {
            std::wstring name = colour == 0x000000FF ? L"red" : colour == 0x00FF0000 ? L"blue" : L"black";
            statuses.push_back(name + (timed ? L" timed: " : L" untimed: ") + text);
        };
        return ops;
    }
};

// Paths of the list in order.
inline std::vector<std::wstring> listedPaths(const PartList& parts) {
    std::vector<std::wstring> paths;
    for (const PartNode* node = parts.first; node; node = node->next) paths.push_back(node->entry.path);
    return paths;
}

// Discovery over a FakeFolders tree into an empty list whose entries go where their position says
// ("Auto" off).
class DiscoveryFixture : public ::testing::Test {
protected:
    FakeFolders disk;
    PartList parts;
    Discovery discovery{parts, manualOrder(), {}, {}};

    static JoinOptions manualOrder() {
        JoinOptions options;
        options.autoSort = false;
        return options;
    }
    void SetUp() override { discovery.ops = disk.ops(); }
    // Entries added directly, at the end.
    void preload(const std::vector<std::wstring>& names) {
        for (const std::wstring& name : names)
            insertPart(parts, name, 1, PartStatus::Ok, InsertAtEnd, discovery.options);
    }
    std::vector<std::wstring> paths() const { return listedPaths(parts); }
};
