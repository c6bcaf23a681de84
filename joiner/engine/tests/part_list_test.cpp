#include "part_list.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace {

std::vector<std::wstring> paths(const PartList& list) {
    std::vector<std::wstring> out;
    for (const PartNode* node = list.first; node; node = node->next) out.push_back(node->entry.path);
    return out;
}

// Walks both ways so that broken back links show up too.
void expectConsistent(const PartList& list) {
    std::uint32_t forward = 0;
    const PartNode* previous = nullptr;
    for (const PartNode* node = list.first; node; node = node->next) {
        EXPECT_EQ(node->previous, previous);
        previous = node;
        ++forward;
    }
    EXPECT_EQ(previous, list.last);
    EXPECT_EQ(forward, list.count);
}

JoinOptions manualOrder() {
    JoinOptions options;
    options.autoSort = false;
    return options;
}

JoinOptions pathKey(bool autoSort) {
    JoinOptions options;
    options.autoSort = autoSort;
    options.sortByLastNumberOnly = false;
    return options;
}

void fill(PartList& list, std::initializer_list<const wchar_t*> names, const JoinOptions& options = manualOrder()) {
    for (const wchar_t* name : names) insertPart(list, name, 10, PartStatus::Ok, InsertAtEnd, options);
}

TEST(InsertPart, EntryFieldsComputedOnce) {
    PartList list;
    insertPart(list, L"D:\\d\\movie.avi.007", 1536, PartStatus::CannotOpenForReading, InsertAtEnd, JoinOptions{});
    const PartEntry* entry = entryAt(list, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->ordinal, 7u);
    EXPECT_EQ(entry->size, 1536u);
    EXPECT_EQ(entry->sizeText, L"1KB");
    EXPECT_EQ(entry->status, PartStatus::CannotOpenForReading);
    EXPECT_EQ(list.count, 1u);
}

TEST(InsertPart, SortedPlacementAmongEqualKeys) {
    struct Case {
        const char* name;
        const wchar_t* added;
        std::vector<std::wstring> expected;
    } cases[] = {
        // Lands before the existing equal key...
        {"before equal", L"b.003", {L"a.001", L"b.003", L"a.003", L"a.005"}},
        // ...except at the very end, where it lands after it.
        {"after equal last", L"b.005", {L"a.001", L"a.003", L"a.005", L"b.005"}},
        {"smallest", L"b.000", {L"b.000", L"a.001", L"a.003", L"a.005"}},
        {"no digits sorts first", L"b", {L"b", L"a.001", L"a.003", L"a.005"}},
        {"between", L"b.004", {L"a.001", L"a.003", L"b.004", L"a.005"}},
    };
    for (const Case& c : cases) {
        PartList list;
        fill(list, {L"a.001", L"a.003", L"a.005"});
        insertPart(list, c.added, 1, PartStatus::Ok, 0, JoinOptions{});  // position ignored when sorting
        EXPECT_EQ(paths(list), c.expected) << c.name;
        expectConsistent(list);
    }
}

TEST(InsertPart, SortedByPathComparesDigitsAsCharacters) {
    PartList list;
    fill(list, {L"x.9", L"x.10", L"x.1"}, pathKey(true));
    EXPECT_EQ(paths(list), (std::vector<std::wstring>{L"x.1", L"x.10", L"x.9"}));
    expectConsistent(list);
}

TEST(InsertPart, PositionalPlacement) {
    struct Case {
        std::int32_t position;
        std::vector<std::wstring> expected;
    } cases[] = {
        {0, {L"new", L"a", L"b", L"c"}}, {1, {L"a", L"new", L"b", L"c"}}, {2, {L"a", L"b", L"new", L"c"}},
        {3, {L"a", L"b", L"c", L"new"}}, {5, {L"a", L"b", L"c", L"new"}}, {InsertAtEnd, {L"a", L"b", L"c", L"new"}},
    };
    for (const Case& c : cases) {
        PartList list;
        fill(list, {L"a", L"b", L"c"});
        insertPart(list, L"new", 1, PartStatus::Ok, c.position, manualOrder());
        EXPECT_EQ(paths(list), c.expected) << c.position;
        EXPECT_EQ(list.count, 4u);
        expectConsistent(list);
    }
}

TEST(SortParts, ByOrdinalAndByPath) {
    struct Case {
        const char* name;
        bool byOrdinal;
        std::vector<const wchar_t*> input;
        std::vector<std::wstring> expected;
    } cases[] = {
        {"ordinal", true, {L"x.002", L"x.010", L"x.001"}, {L"x.001", L"x.002", L"x.010"}},
        {"path same width", false, {L"x.002", L"x.010", L"x.001"}, {L"x.001", L"x.002", L"x.010"}},
        {"ordinal numbers", true, {L"x.10", L"x.9"}, {L"x.9", L"x.10"}},
        {"path characters", false, {L"x.9", L"x.10"}, {L"x.10", L"x.9"}},
        {"no digits first", true, {L"a.2", L"b", L"a.1"}, {L"b", L"a.1", L"a.2"}},
        {"single", true, {L"x.5"}, {L"x.5"}},
        {"odd count",
         true,
         {L"p.7", L"p.3", L"p.5", L"p.1", L"p.6", L"p.2", L"p.4"},
         {L"p.1", L"p.2", L"p.3", L"p.4", L"p.5", L"p.6", L"p.7"}},
    };
    for (const Case& c : cases) {
        PartList list;
        for (const wchar_t* name : c.input) insertPart(list, name, 1, PartStatus::Ok, InsertAtEnd, manualOrder());
        JoinOptions options = manualOrder();
        options.sortByLastNumberOnly = c.byOrdinal;
        sortParts(list, options);
        EXPECT_EQ(paths(list), c.expected) << c.name;
        expectConsistent(list);
    }
}

TEST(SortParts, EqualKeysKeepTheirOrder) {
    PartList list;
    // Ordinals 2,1,2,1,2,... with a tag telling the original order.
    std::vector<std::wstring> expectedOnes, expectedTwos;
    for (int i = 0; i < 37; ++i) {
        std::wstring name = L"D:\\t" + std::wstring(1, static_cast<wchar_t>(L'A' + i % 26)) + std::to_wstring(i) +
                            L"\\part." + (i % 2 ? L"1" : L"2");
        insertPart(list, name, 1, PartStatus::Ok, InsertAtEnd, manualOrder());
        (i % 2 ? expectedOnes : expectedTwos).push_back(name);
    }
    sortParts(list, JoinOptions{});
    std::vector<std::wstring> expected = expectedOnes;
    expected.insert(expected.end(), expectedTwos.begin(), expectedTwos.end());
    EXPECT_EQ(paths(list), expected);
    expectConsistent(list);

    // By path, equal paths keep their order: tell them apart by size.
    PartList same;
    for (std::uint64_t size = 0; size < 5; ++size)
        insertPart(same, L"z", size, PartStatus::Ok, InsertAtEnd, manualOrder());
    insertPart(same, L"a", 9, PartStatus::Ok, InsertAtEnd, manualOrder());
    sortParts(same, pathKey(false));
    std::vector<std::uint64_t> sizes;
    for (const PartNode* node = same.first; node; node = node->next) sizes.push_back(node->entry.size);
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{9, 0, 1, 2, 3, 4}));
}

TEST(SortParts, ReportsWhetherTheFirstEntryChanged) {
    PartList list;
    fill(list, {L"x.1", L"x.3", L"x.2"});
    EXPECT_FALSE(sortParts(list, JoinOptions{}));
    swapEntries(list, 0, 2);  // entries move, nodes stay: the first node is the same
    fill(list, {L"x.0"});
    EXPECT_TRUE(sortParts(list, JoinOptions{}));
    EXPECT_EQ(paths(list), (std::vector<std::wstring>{L"x.0", L"x.1", L"x.2", L"x.3"}));
    PartList empty;
    EXPECT_FALSE(sortParts(empty, JoinOptions{}));
}

TEST(SwapEntries, OnlyExistingDistinctPositions) {
    struct Case {
        std::int32_t i, j;
        std::vector<std::wstring> expected;
    } cases[] = {
        {0, 1, {L"b", L"a", L"c"}}, {2, 1, {L"a", L"c", L"b"}},  {2, 2, {L"a", L"b", L"c"}},
        {0, 7, {L"a", L"b", L"c"}}, {-1, 0, {L"a", L"b", L"c"}},
    };
    for (const Case& c : cases) {
        PartList list;
        fill(list, {L"a", L"b", L"c"});
        const PartNode* firstNode = list.first;
        swapEntries(list, c.i, c.j);
        EXPECT_EQ(paths(list), c.expected) << c.i << "," << c.j;
        EXPECT_EQ(list.first, firstNode);
        expectConsistent(list);
    }
}

// The join worker sets statuses while the window reads them: each read and write is atomic, and
// the status still travels with its entry when entries change places.
TEST(SwapEntries, StatusTravelsWithItsEntry) {
    static_assert(std::is_same_v<decltype(PartEntry::status.value), std::atomic<PartStatus>>);
    PartList list;
    fill(list, {L"a", L"b", L"c"});
    entryAt(list, 0)->status = PartStatus::CannotOpenForWriting;
    entryAt(list, 2)->status = PartStatus::CannotOpenForReading;
    swapEntries(list, 0, 2);
    EXPECT_EQ(entryAt(list, 0)->path, L"c");
    EXPECT_EQ(entryAt(list, 0)->status, PartStatus::CannotOpenForReading);
    EXPECT_EQ(entryAt(list, 2)->status, PartStatus::CannotOpenForWriting);
    EXPECT_EQ(entryAt(list, 1)->status, PartStatus::Ok);
}

TEST(RemoveAndClear, UnlinkAtAnyPosition) {
    struct Case {
        std::int32_t position;
        std::vector<std::wstring> expected;
    } cases[] = {
        {0, {L"b", L"c"}}, {1, {L"a", L"c"}}, {2, {L"a", L"b"}}, {3, {L"a", L"b", L"c"}}, {-1, {L"a", L"b", L"c"}},
    };
    for (const Case& c : cases) {
        PartList list;
        fill(list, {L"a", L"b", L"c"});
        removeAt(list, c.position);
        EXPECT_EQ(paths(list), c.expected) << c.position;
        expectConsistent(list);
    }
    PartList list;
    fill(list, {L"a", L"b", L"a"});  // duplicates are kept
    EXPECT_EQ(list.count, 3u);
    clear(list);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    fill(list, {L"c"});
    expectConsistent(list);
}

TEST(EntryAt, NoneOutsideTheList) {
    PartList list;
    fill(list, {L"a", L"b"});
    EXPECT_EQ(entryAt(list, 1)->path, L"b");
    EXPECT_EQ(entryAt(list, -1), nullptr);
    EXPECT_EQ(entryAt(list, 2), nullptr);
}

TEST(PartStatusTexts, LongAndColumnForms) {
    EXPECT_STREQ(partStatusLongText(PartStatus::Ok), L"ok");
    EXPECT_STREQ(partStatusLongText(PartStatus::CannotOpenForWriting), L"error: file cannot be opened for writing!");
    EXPECT_STREQ(partStatusLongText(PartStatus::CannotOpenForReading), L"error: file cannot be opened for reading!");
    EXPECT_STREQ(partStatusColumnText(PartStatus::Ok), L"ok");
    EXPECT_STREQ(partStatusColumnText(PartStatus::CannotOpenForReading), L"error");
    EXPECT_STREQ(partStatusLongText(PartStatus::Repaired), L"repaired");
    EXPECT_STREQ(partStatusColumnText(PartStatus::Repaired), L"repaired");
}

TEST(PathCollation, CaseSensitiveDeterministic) {
    EXPECT_LT(comparePathsPlatform(L"x.10", L"x.9"), 0);
    EXPECT_EQ(comparePathsPlatform(L"D:\\a.001", L"D:\\a.001"), 0);
    EXPECT_NE(comparePathsPlatform(L"a.001", L"A.001"), 0);
    EXPECT_EQ(comparePathsPlatform(L"a", L"A") < 0, comparePathsPlatform(L"A", L"a") > 0);
    EXPECT_LT(comparePathsPlatform(L"a", L"ab"), 0);
    EXPECT_LT(comparePathsPlatform(L"A", L"b"), 0);  // letters before case
}

}  // namespace
