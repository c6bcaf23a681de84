#pragma once
// The ordered list of part files; list order is join order.
#include "file_io.h"
#include "join_options.h"
#include "path_collation.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

// ChecksumOk and ChecksumBad: the last join compared the part with a checksum file's value.
// Repaired: the last join rebuilt some of the part's bytes from recovery data (the file itself stays as it was).
enum class PartStatus : std::uint8_t {
    Ok,
    CannotOpenForWriting,
    CannotOpenForReading,
    ChecksumOk,
    ChecksumBad,
    Repaired
};

// The join worker sets a part's status while the window may be reading it for a cell or a tooltip,
// so every read and write of it is atomic. Copies (entries swapped in the list) copy the value.
struct SharedStatus {
    std::atomic<PartStatus> value;

    SharedStatus(PartStatus status = PartStatus::Ok) : value(status) {}
    SharedStatus(const SharedStatus& other) : value(other.value.load()) {}
    SharedStatus& operator=(const SharedStatus& other) {
        value.store(other.value.load());
        return *this;
    }
    SharedStatus& operator=(PartStatus status) {
        value.store(status);
        return *this;
    }
    operator PartStatus() const { return value.load(); }
};

struct PartEntry {
    std::uint64_t size = 0;
    std::uint32_t ordinal = 0;
    SharedStatus status;
    std::wstring path;
    std::wstring sizeText;
    // Tooltip lines naming the checksum file and the expected and computed values; written on the
    // window's thread only, like every other text the list view reads.
    std::wstring checksumNote;
    // Which file the path named when it was added (index 0: not known), so that it is listed once.
    FileIdentity identity;
};

struct PartNode {
    PartEntry entry;
    PartNode* previous = nullptr;
    PartNode* next = nullptr;
};

// Owns its nodes; not copyable.
struct PartList {
    PartNode* first = nullptr;
    PartNode* last = nullptr;
    std::uint32_t count = 0;
    PathCollation collate = comparePathsPlatform;

    PartList() = default;
    PartList(const PartList&) = delete;
    PartList& operator=(const PartList&) = delete;
    ~PartList();
};

constexpr std::int32_t InsertAtEnd = -1;
constexpr std::uint64_t SizeUnknown = ~std::uint64_t{0};

// The placement rule is read from options.autoSort and options.sortByLastNumberOnly. Returns the new entry.
PartEntry& insertPart(PartList& list, const std::wstring& path, std::uint64_t size, PartStatus status,
                      std::int32_t position, const JoinOptions& options);
// Stable sort by the key that options.sortByLastNumberOnly chooses; true when the first entry changed.
bool sortParts(PartList& list, const JoinOptions& options);
void swapEntries(PartList& list, std::int32_t i, std::int32_t j);
void removeAt(PartList& list, std::int32_t i);
void clear(PartList& list);
PartEntry* entryAt(const PartList& list, std::int32_t i);

// Texts of a status: the tooltip's long form and the Status column's short form.
const wchar_t* partStatusLongText(PartStatus status);
const wchar_t* partStatusColumnText(PartStatus status);

// The output names proposed from an entry (see part_names.h).
std::optional<std::wstring> defaultOutputPath(const PartEntry& entry);
std::optional<std::wstring> saveAsFileName(const PartEntry& entry);
