#include "part_list.h"

#include "part_names.h"

#include <utility>

namespace {

// The key of the options: the ordinal, or the whole path through the list's collation.
struct SortKey {
    bool byOrdinal;
    PathCollation collate;
};

SortKey keyOf(const PartList& list, const JoinOptions& options) { return {options.sortByLastNumberOnly, list.collate}; }

bool keyLess(const SortKey& key, const PartEntry& a, const PartEntry& b) {
    if (key.byOrdinal) return a.ordinal < b.ordinal;
    return key.collate(a.path.c_str(), b.path.c_str()) < 0;
}

void linkBefore(PartList& list, PartNode* node, PartNode* before) {
    node->next = before;
    node->previous = before->previous;
    if (before->previous) {
        before->previous->next = node;
    } else {
        list.first = node;
    }
    before->previous = node;
}

void linkAtEnd(PartList& list, PartNode* node) {
    node->previous = list.last;
    node->next = nullptr;
    if (list.last) {
        list.last->next = node;
    } else {
        list.first = node;
    }
    list.last = node;
}

PartNode* nodeAt(const PartList& list, std::int32_t i) {
    if (i < 0 || static_cast<std::uint32_t>(i) >= list.count) return nullptr;
    PartNode* node = list.first;
    for (std::int32_t k = 0; k < i && node; ++k) node = node->next;
    return node;
}

// Merges the runs starting at left and right (lengths leftSize and rightSize) onto *tail;
// returns the node after the right run.
PartNode* mergeRuns(const SortKey& key, PartNode* left, std::uint32_t leftSize, PartNode* right,
                    std::uint32_t rightSize, PartNode** head, PartNode** tail) {
    while (leftSize > 0 || (rightSize > 0 && right)) {
        PartNode* taken;
        bool takeLeft;
        if (leftSize == 0) {
            takeLeft = false;
        } else if (rightSize == 0 || !right) {
            takeLeft = true;
        } else if (key.byOrdinal) {
            takeLeft = left->entry.ordinal <= right->entry.ordinal;
        } else {
            takeLeft = !(key.collate(left->entry.path.c_str(), right->entry.path.c_str()) > 0);
        }
        if (takeLeft) {
            taken = left;
            left = left->next;
            --leftSize;
        } else {
            taken = right;
            right = right->next;
            --rightSize;
        }
        taken->previous = *tail;
        if (*tail) {
            (*tail)->next = taken;
        } else {
            *head = taken;
        }
        *tail = taken;
    }
    return right;
}

}  // namespace

PartList::~PartList() { clear(*this); }

PartEntry& insertPart(PartList& list, const std::wstring& path, std::uint64_t size, PartStatus status,
                      std::int32_t position, const JoinOptions& options) {
    PartNode* node = new PartNode;
    node->entry.size = size;
    node->entry.ordinal = ordinalFromPath(path);
    node->entry.status = status;
    node->entry.path = path;
    node->entry.sizeText = formatSizeText(size);

    if (!list.first) {
        linkAtEnd(list, node);
    } else if (options.autoSort) {
        SortKey key = keyOf(list, options);
        if (!keyLess(key, node->entry, list.last->entry)) {
            linkAtEnd(list, node);
        } else {
            PartNode* before = list.first;
            while (keyLess(key, before->entry, node->entry)) before = before->next;
            linkBefore(list, node, before);
        }
    } else if (position == InsertAtEnd || position < 0 || static_cast<std::uint32_t>(position) >= list.count) {
        linkAtEnd(list, node);
    } else {
        linkBefore(list, node, nodeAt(list, position));
    }
    ++list.count;
    return node->entry;
}

bool sortParts(PartList& list, const JoinOptions& options) {
    PartNode* oldFirst = list.first;
    if (!list.first) return false;
    SortKey key = keyOf(list, options);
    for (std::uint32_t runLength = 1;; runLength *= 2) {
        PartNode* head = nullptr;
        PartNode* tail = nullptr;
        PartNode* cursor = list.first;
        std::uint32_t merges = 0;
        while (cursor) {
            ++merges;
            PartNode* left = cursor;
            std::uint32_t leftSize = 0;
            PartNode* right = cursor;
            while (right && leftSize < runLength) {
                right = right->next;
                ++leftSize;
            }
            cursor = mergeRuns(key, left, leftSize, right, runLength, &head, &tail);
        }
        tail->next = nullptr;
        list.first = head;
        list.last = tail;
        if (merges <= 1) break;
    }
    return list.first != oldFirst;
}

void swapEntries(PartList& list, std::int32_t i, std::int32_t j) {
    PartNode* a = nodeAt(list, i);
    PartNode* b = nodeAt(list, j);
    if (!a || !b || a == b) return;
    std::swap(a->entry, b->entry);
}

void removeAt(PartList& list, std::int32_t i) {
    PartNode* node = nodeAt(list, i);
    if (!node) return;
    if (node->previous) {
        node->previous->next = node->next;
    } else {
        list.first = node->next;
    }
    if (node->next) {
        node->next->previous = node->previous;
    } else {
        list.last = node->previous;
    }
    delete node;
    --list.count;
}

void clear(PartList& list) {
    PartNode* node = list.last;
    while (node) {
        PartNode* previous = node->previous;
        delete node;
        node = previous;
    }
    list.first = nullptr;
    list.last = nullptr;
    list.count = 0;
}

PartEntry* entryAt(const PartList& list, std::int32_t i) {
    PartNode* node = nodeAt(list, i);
    return node ? &node->entry : nullptr;
}

const wchar_t* partStatusLongText(PartStatus status) {
    switch (status) {
    case PartStatus::CannotOpenForWriting: return L"error: file cannot be opened for writing!";
    case PartStatus::CannotOpenForReading: return L"error: file cannot be opened for reading!";
    case PartStatus::ChecksumOk: return L"checksum ok";
    case PartStatus::ChecksumBad: return L"checksum bad";
    case PartStatus::Repaired: return L"repaired";
    case PartStatus::Ok: break;
    }
    return L"ok";
}

const wchar_t* partStatusColumnText(PartStatus status) {
    switch (status) {
    case PartStatus::Ok:
    case PartStatus::ChecksumOk:
    case PartStatus::ChecksumBad:
    case PartStatus::Repaired: return partStatusLongText(status);
    case PartStatus::CannotOpenForWriting:
    case PartStatus::CannotOpenForReading: break;
    }
    return L"error";
}

std::optional<std::wstring> defaultOutputPath(const PartEntry& entry) { return defaultOutputPath(entry.path); }

std::optional<std::wstring> saveAsFileName(const PartEntry& entry) { return saveAsFileName(entry.path); }
