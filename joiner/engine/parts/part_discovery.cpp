#include "part_discovery.h"

#include "window_words.h"

#include <vector>

namespace {

// The list view is refreshed per file only while it is short; longer batches refresh once at their end.
constexpr std::uint32_t RefreshEachUpTo = 10;

void advance(std::int32_t& position) {
    if (position != InsertAtEnd) ++position;
}

// A name without a folder (a relative first part) stays relative rather than moving to the drive's root.
std::wstring withBackslash(const std::wstring& folder) {
    if (folder.empty() || folder.back() == L'\\') return folder;
    return folder + L'\\';
}

bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// No dot is needed before the digits: scan001 is a first part too.
bool lastThreeAre001(const std::wstring& path) {
    return path.size() >= 3 && path.compare(path.size() - 3, 3, L"001") == 0;
}

// The number in the last three characters of a name, or -1 when they are not three digits.
int lastThreeDigits(const wchar_t* name) {
    std::size_t length = 0;
    while (name[length]) ++length;
    if (length < 3) return -1;
    const wchar_t* tail = name + length - 3;
    if (!isDigit(tail[0]) || !isDigit(tail[1]) || !isDigit(tail[2])) return -1;
    return (tail[0] - L'0') * 100 + (tail[1] - L'0') * 10 + (tail[2] - L'0');
}

struct WaitingPart {
    int number;
    std::wstring name;
};

// An index of 0 means the file system gives none (some network and FAT drivers): then the path decides.
bool sameFile(const PartEntry& entry, const std::wstring& path, const FileIdentity& identity) {
    if (entry.identity.index != 0 && identity.index != 0 && sameFileIdentity(entry.identity, identity)) return true;
    return samePathIgnoringCase(entry.path, path);
}

bool inList(const PartList& parts, const std::wstring& path, const FileIdentity& identity) {
    for (const PartNode* node = parts.first; node; node = node->next) {
        if (sameFile(node->entry, path, identity)) return true;
    }
    return false;
}

void sayCannotOpen(Discovery& discovery) { discovery.ops.showStatus(L"File cannot be opened!", StatusRed, true); }

}  // namespace

void addPartFile(Discovery& discovery, std::int32_t position, const std::wstring& givenPath, std::uint64_t size) {
    const std::wstring path = discovery.ops.fullPath(givenPath);
    // A path without a full form is never listed: it could name another file later.
    if (path.empty()) {
        sayCannotOpen(discovery);
        return;
    }
    FileIdentity identity;
    const bool opened = discovery.ops.probe(path, size == SizeUnknown ? &size : nullptr, identity);
    // A part listed twice would be joined twice.
    if (inList(discovery.parts, path, identity)) {
        ++discovery.alreadyListed;
        return;
    }
    PartStatus status = PartStatus::Ok;
    if (!opened) {
        status = PartStatus::CannotOpenForReading;
        sayCannotOpen(discovery);
    }
    insertPart(discovery.parts, path, size, status, position, discovery.options).identity = identity;
    if (discovery.parts.count <= RefreshEachUpTo) discovery.ops.refreshListView();
}

void addPartInFolder(Discovery& discovery, const std::wstring& folder, std::int32_t position, const std::wstring& name,
                     std::uint64_t size) {
    addPartFile(discovery, position, withBackslash(folder) + name, size);
}

void scanFolder(Discovery& discovery, std::int32_t& position, const std::wstring& givenFolder, bool recurse) {
    const std::wstring folder = discovery.ops.fullPath(givenFolder);
    if (folder.empty()) {
        sayCannotOpen(discovery);
        return;
    }
    const std::wstring prefix = withBackslash(folder);
    discovery.ops.list(prefix + L"*", [&](const ListedItem& item) {
        const std::wstring name = item.name;
        if (name == L"." || name == L"..") return;
        if (item.isFolder) {
            if (recurse) scanFolder(discovery, position, prefix + name, true);
            return;
        }
        advance(position);
        addPartInFolder(discovery, folder, position, name, item.size);
    });
}

bool autoLoadParts(Discovery& discovery, const std::wstring& givenPath, std::int32_t position) {
    const std::wstring path = discovery.ops.fullPath(givenPath);
    if (path.empty()) {
        sayCannotOpen(discovery);
        return false;
    }
    if (!lastThreeAre001(path)) {
        addPartFile(discovery, position, path, SizeUnknown);
        return false;
    }
    const std::size_t slash = path.rfind(L'\\');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    const std::wstring pattern = path.substr(0, path.size() - 3) + L"???";

    int expected = 1;
    std::vector<WaitingPart> waiting;
    discovery.ops.list(pattern, [&](const ListedItem& item) {
        if (item.isFolder) return;
        const int number = lastThreeDigits(item.name);
        if (number <= 0) return;
        if (number == expected) {
            addPartInFolder(discovery, folder, position, item.name, item.size);
            advance(position);
            ++expected;
        } else {
            waiting.push_back({number, item.name});
        }
    });
    // Parts listed out of order wait here and join in number order, up to the first gap.
    for (;;) {
        auto next = waiting.begin();
        while (next != waiting.end() && next->number != expected) ++next;
        if (next == waiting.end()) break;
        addPartInFolder(discovery, folder, position, next->name, SizeUnknown);
        advance(position);
        ++expected;
        waiting.erase(next);
    }
    discovery.ops.refreshListView();
    return true;
}

void showAddedCount(Discovery& discovery, std::uint32_t count, bool autoLoaded) {
    const wchar_t* label = autoLoaded ? L"Files auto loaded: " : L"Files added: ";
    const std::uint32_t left = discovery.alreadyListed;
    if (left > 0 && count == 0) {
        discovery.ops.showStatus(left == 1 ? std::wstring(L"File is already in the list!")
                                           : L"All " + std::to_wstring(left) + L" files are already in the list!",
                                 StatusRed, true);
    } else if (left > 0) {
        discovery.ops.showStatus(
            label + std::to_wstring(count) + L" (" + std::to_wstring(left) + L" already in the list)", StatusBlue,
            true);
    } else if (count > 1) {
        discovery.ops.showStatus(label + std::to_wstring(count), StatusBlue, true);
    }
}
