#include "part_discovery.h"

#include "fake_folders.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using DiscoveryTest = DiscoveryFixture;

TEST_F(DiscoveryTest, AddPartFileOpensOnceAndKeepsKnownSizes) {
    disk.folders[L"D:\\d"] = {{L"a.001", false, 10}, {L"b.002", false, 20}};
    disk.openedSizes[L"D:\\d\\b.002"] = 99;
    addPartFile(discovery, InsertAtEnd, L"D:\\d\\a.001", 5);            // size from a listing stays
    addPartFile(discovery, InsertAtEnd, L"D:\\d\\b.002", SizeUnknown);  // read from the open file
    EXPECT_EQ(entryAt(parts, 0)->size, 5u);
    EXPECT_EQ(entryAt(parts, 1)->size, 99u);
    EXPECT_EQ(disk.probes, 2);
    EXPECT_TRUE(disk.statuses.empty());
}

TEST_F(DiscoveryTest, UnreadableFileIsAddedWithItsErrorAndAMessage) {
    disk.folders[L"D:\\d"] = {{L"a.001", false, 10}};
    disk.locked.insert(L"D:\\d\\a.001");
    addPartFile(discovery, InsertAtEnd, L"D:\\d\\a.001", SizeUnknown);
    addPartFile(discovery, InsertAtEnd, L"D:\\d\\gone.002", SizeUnknown);
    ASSERT_EQ(parts.count, 2u);
    EXPECT_EQ(entryAt(parts, 0)->status, PartStatus::CannotOpenForReading);
    EXPECT_EQ(entryAt(parts, 1)->size, SizeUnknown);
    EXPECT_EQ(disk.statuses,
              (std::vector<std::wstring>{L"red timed: File cannot be opened!", L"red timed: File cannot be opened!"}));
}

TEST_F(DiscoveryTest, ListRefreshedPerFileOnlyWhileShort) {
    std::vector<FakeItem> items;
    for (int i = 0; i < 25; ++i) items.push_back({L"f" + std::to_wstring(100 + i), false, 1});
    disk.folders[L"D:\\many"] = items;
    std::int32_t position = InsertAtEnd;
    scanFolder(discovery, position, L"D:\\many", false);
    EXPECT_EQ(parts.count, 25u);
    EXPECT_EQ(disk.refreshes, 10);
}

TEST_F(DiscoveryTest, AddPartInFolderJoinsWithOneBackslash) {
    disk.folders[L"D:\\d"] = {{L"x", false, 1}, {L"y", false, 1}};
    disk.folders[L""] = {{L"rel.001", false, 1}};
    addPartInFolder(discovery, L"D:\\d", InsertAtEnd, L"x", 1);
    addPartInFolder(discovery, L"D:\\d\\", InsertAtEnd, L"y", 1);
    addPartInFolder(discovery, L"", InsertAtEnd, L"rel.001", 1);
    EXPECT_EQ(paths(), (std::vector<std::wstring>{L"D:\\d\\x", L"D:\\d\\y", L"rel.001"}));
}

TEST_F(DiscoveryTest, ScanFolderInListingOrderWithSubfoldersDepthFirst) {
    disk.folders[L"D:\\top"] = {{L".", true}, {L"..", true}, {L"b", false, 1}, {L"sub", true}, {L"a", false, 2}};
    disk.folders[L"D:\\top\\sub"] = {{L".", true}, {L"..", true}, {L"inner", false, 3}};
    struct Case {
        const char* name;
        bool recurse;
        std::vector<std::wstring> expected;
    } cases[] = {
        {"flat", false, {L"D:\\top\\b", L"D:\\top\\a"}},
        {"recursive", true, {L"D:\\top\\b", L"D:\\top\\sub\\inner", L"D:\\top\\a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(parts);
        std::int32_t position = InsertAtEnd;
        scanFolder(discovery, position, L"D:\\top", c.recurse);
        EXPECT_EQ(paths(), c.expected);
        EXPECT_EQ(position, InsertAtEnd);
    }
}

TEST_F(DiscoveryTest, ScanFolderAtAPositionInsertsAfterItAndAdvances) {
    disk.folders[L"D:\\top"] = {{L"p", false, 1}, {L"q", false, 1}};
    disk.folders[L"D:"] = {{L"root", false, 1}};  // the drive's root lists no "." entry
    preload({L"r0", L"r1", L"r2"});
    std::int32_t position = 0;
    scanFolder(discovery, position, L"D:\\top", false);
    EXPECT_EQ(position, 2);
    scanFolder(discovery, position, L"D:\\", false);
    EXPECT_EQ(paths(), (std::vector<std::wstring>{L"r0", L"D:\\top\\p", L"D:\\top\\q", L"D:\\root", L"r1", L"r2"}));
}

TEST_F(DiscoveryTest, ScanOfAMissingFolderAddsAndSaysNothing) {
    std::int32_t position = InsertAtEnd;
    scanFolder(discovery, position, L"D:\\none", true);
    EXPECT_EQ(parts.count, 0u);
    EXPECT_TRUE(disk.statuses.empty());
}

TEST_F(DiscoveryTest, AutoLoadFindsSiblingsInNumberOrderUpToTheFirstGap) {
    struct Case {
        const char* name;
        std::vector<std::wstring> listed;
        std::vector<std::wstring> expected;
    } cases[] = {
        {"five in order",
         {L"m.001", L"m.002", L"m.003", L"m.004", L"m.005"},
         {L"m.001", L"m.002", L"m.003", L"m.004", L"m.005"}},
        {"gap at four", {L"m.001", L"m.002", L"m.003", L"m.005"}, {L"m.001", L"m.002", L"m.003"}},
        {"listed out of order",
         {L"m.003", L"m.001", L"m.005", L"m.002", L"m.004"},
         {L"m.001", L"m.002", L"m.003", L"m.004", L"m.005"}},
        {"not three digits or zero", {L"m.000", L"m.001", L"m.00a", L"m.0010", L"m.002"}, {L"m.001", L"m.002"}},
        {"the first one missing", {L"m.002", L"m.003"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(parts);
        disk.folders[L"D:\\d"].clear();
        for (const std::wstring& name : c.listed) disk.folders[L"D:\\d"].push_back({name, false, 7});
        EXPECT_TRUE(autoLoadParts(discovery, L"D:\\d\\m.001", InsertAtEnd));
        std::vector<std::wstring> expected;
        for (const std::wstring& name : c.expected) expected.push_back(L"D:\\d\\" + name);
        EXPECT_EQ(paths(), expected);
    }
}

TEST_F(DiscoveryTest, AutoLoadSizesAndPositions) {
    disk.folders[L"D:\\d"] = {
        {L"scan002", false, 2}, {L"scan001", false, 1}, {L"sub003", true}, {L"scan003", false, 3}};
    disk.openedSizes[L"D:\\d\\scan002"] = 22;
    preload({L"x", L"y"});
    EXPECT_TRUE(autoLoadParts(discovery, L"D:\\d\\scan001", 1));
    EXPECT_EQ(paths(),
              (std::vector<std::wstring>{L"x", L"D:\\d\\scan001", L"D:\\d\\scan002", L"D:\\d\\scan003", L"y"}));
    EXPECT_EQ(entryAt(parts, 1)->size, 1u);   // from the listing
    EXPECT_EQ(entryAt(parts, 2)->size, 22u);  // waited, so read from the open file
    EXPECT_EQ(entryAt(parts, 3)->size, 3u);
}

TEST_F(DiscoveryTest, AutoLoadOfAFileNotEndingIn001AddsItAlone) {
    disk.folders[L"D:\\d"] = {{L"part1.rar", false, 4}, {L"part2.rar", false, 4}};
    EXPECT_FALSE(autoLoadParts(discovery, L"D:\\d\\part1.rar", InsertAtEnd));
    EXPECT_EQ(paths(), std::vector<std::wstring>{L"D:\\d\\part1.rar"});
}

TEST_F(DiscoveryTest, EveryEntryPathIsMadeAbsolute) {
    disk.currentFolder = L"D:\\work";
    disk.folders[L"D:\\work"] = {{L"m.001", false, 1}, {L"m.002", false, 2}, {L"one.bin", false, 3}, {L"sub", true}};
    disk.folders[L"D:\\work\\sub"] = {{L"s.001", false, 4}, {L"s.002", false, 5}};
    disk.folders[L"D:\\other"] = {{L"o.001", false, 6}};
    struct Case {
        const char* name;
        std::function<void()> add;
        std::vector<std::wstring> expected;
    } cases[] = {
        {"a name", [&] { addPartFile(discovery, InsertAtEnd, L"one.bin", SizeUnknown); }, {L"D:\\work\\one.bin"}},
        {"a name in a folder given relative",
         [&] { addPartInFolder(discovery, L"sub", InsertAtEnd, L"s.002", SizeUnknown); },
         {L"D:\\work\\sub\\s.002"}},
        {"a name without a folder",
         [&] { addPartInFolder(discovery, L"", InsertAtEnd, L"m.002", 2); },
         {L"D:\\work\\m.002"}},
        {"a relative folder scanned",
         [&] {
             std::int32_t position = InsertAtEnd;
             scanFolder(discovery, position, L".\\sub", false);
         },
         {L"D:\\work\\sub\\s.001", L"D:\\work\\sub\\s.002"}},
        {"siblings of a first part given by name",
         [&] { EXPECT_TRUE(autoLoadParts(discovery, L"m.001", InsertAtEnd)); },
         {L"D:\\work\\m.001", L"D:\\work\\m.002"}},
        {"siblings in a parent's other folder",
         [&] { EXPECT_TRUE(autoLoadParts(discovery, L"sub\\..\\..\\other\\o.001", InsertAtEnd)); },
         {L"D:\\other\\o.001"}},
        {"a first part from the drive's root",
         [&] { autoLoadParts(discovery, L"\\work\\sub\\s.001", InsertAtEnd); },
         {L"D:\\work\\sub\\s.001", L"D:\\work\\sub\\s.002"}},
        {"a file not ending in 001 given to auto-load",
         [&] { EXPECT_FALSE(autoLoadParts(discovery, L"one.bin", InsertAtEnd)); },
         {L"D:\\work\\one.bin"}},
        {"an absolute path stays",
         [&] { addPartFile(discovery, InsertAtEnd, L"D:\\other\\o.001", SizeUnknown); },
         {L"D:\\other\\o.001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(parts);
        disk.statuses.clear();
        c.add();
        EXPECT_EQ(paths(), c.expected);
        // Each was opened under its absolute path, so none is reported unreadable.
        EXPECT_TRUE(disk.statuses.empty());
        for (const PartNode* node = parts.first; node; node = node->next) EXPECT_EQ(node->entry.status, PartStatus::Ok);
    }
}

// A path whose full form cannot be had is never listed, nor anything found through it: it would
// name another file once the current folder changes, and the Recycle Bin would delete it for good.
TEST_F(DiscoveryTest, APathWithoutAFullFormIsNotListed) {
    disk.currentFolder = L"D:\\work";
    disk.folders[L"D:\\work"] = {{L"m.001", false, 1}, {L"m.002", false, 2}, {L"sub", true}};
    disk.folders[L"D:\\work\\sub"] = {{L"s.bin", false, 3}};
    disk.unresolvable = {L"m.001", L"sub", L"", L"D:\\work\\m.002"};
    struct Case {
        const char* name;
        std::function<void()> add;
    } cases[] = {
        {"a file", [&] { addPartFile(discovery, InsertAtEnd, L"m.001", SizeUnknown); }},
        {"a file by folder and name", [&] { addPartInFolder(discovery, L"D:\\work", InsertAtEnd, L"m.002", 2); }},
        {"a folder scanned",
         [&] {
             std::int32_t position = InsertAtEnd;
             scanFolder(discovery, position, L"sub", true);
         }},
        {"an empty folder name",
         [&] {
             std::int32_t position = InsertAtEnd;
             scanFolder(discovery, position, L"", false);
         }},
        {"a first part to auto-load", [&] { EXPECT_FALSE(autoLoadParts(discovery, L"m.001", InsertAtEnd)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(parts);
        disk.statuses.clear();
        disk.probes = 0;
        c.add();
        EXPECT_EQ(paths(), std::vector<std::wstring>{});
        EXPECT_EQ(disk.statuses, std::vector<std::wstring>{L"red timed: File cannot be opened!"});
        EXPECT_EQ(disk.probes, 0);
    }
}

TEST_F(DiscoveryTest, AddedCountReport) {
    struct Case {
        std::uint32_t count;
        std::uint32_t alreadyListed;
        bool autoLoaded;
        std::vector<std::wstring> expected;
    } cases[] = {
        {0, 0, true, {}},
        {1, 0, false, {}},
        {2, 0, false, {L"blue timed: Files added: 2"}},
        {5, 0, true, {L"blue timed: Files auto loaded: 5"}},
        {0, 1, false, {L"red timed: File is already in the list!"}},
        {0, 3, false, {L"red timed: All 3 files are already in the list!"}},
        {1, 2, false, {L"blue timed: Files added: 1 (2 already in the list)"}},
        {4, 1, true, {L"blue timed: Files auto loaded: 4 (1 already in the list)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        disk.statuses.clear();
        discovery.alreadyListed = c.alreadyListed;
        showAddedCount(discovery, c.count, c.autoLoaded);
        EXPECT_EQ(disk.statuses, c.expected);
    }
}

// A file already in the list, however its path is spelt or reached, is not added again: it would
// be joined twice.
TEST_F(DiscoveryTest, AFileIsListedOnce) {
    disk.currentFolder = L"D:\\d";
    disk.folders[L"D:\\d"] = {{L"m.001", false, 9}, {L"m.002", false, 9}, {L"m.003", false, 5}};
    disk.folders[L"D:\\link"] = {{L"m.002", false, 9}, {L"copy.002", false, 9}};
    disk.folders[L"D:\\D"] = {{L"M.002", false, 9}};
    disk.folders[L"E:\\net"] = {{L"m.002", false, 9}, {L"other.002", false, 9}};
    disk.sameFileAs[L"D:\\d\\m.002"] = 42;
    disk.sameFileAs[L"D:\\link\\m.002"] = 42;
    disk.noIdentity = {L"E:\\net\\m.002", L"E:\\net\\other.002"};
    const std::vector<std::wstring> listed = {L"D:\\d\\m.001", L"D:\\d\\m.002"};
    struct Case {
        const char* name;
        std::function<void(Discovery&)> add;
        std::vector<std::wstring> added;  // after the two listed
        std::uint32_t alreadyListed;
    } cases[] = {
        {"the same path", [](Discovery& d) { addPartFile(d, InsertAtEnd, L"D:\\d\\m.002", SizeUnknown); }, {}, 1},
        {"another case", [](Discovery& d) { addPartFile(d, InsertAtEnd, L"D:\\D\\M.002", SizeUnknown); }, {}, 1},
        {"a relative name", [](Discovery& d) { addPartFile(d, InsertAtEnd, L"m.001", SizeUnknown); }, {}, 1},
        {"through a link", [](Discovery& d) { addPartFile(d, InsertAtEnd, L"D:\\link\\m.002", SizeUnknown); }, {}, 1},
        {"another file of the same name elsewhere",
         [](Discovery& d) { addPartFile(d, InsertAtEnd, L"D:\\link\\copy.002", SizeUnknown); },
         {L"D:\\link\\copy.002"},
         0},
        {"files without an identity, by path",
         [](Discovery& d) {
             addPartFile(d, InsertAtEnd, L"E:\\net\\m.002", SizeUnknown);
             addPartFile(d, InsertAtEnd, L"E:\\net\\other.002", SizeUnknown);
             addPartFile(d, InsertAtEnd, L"E:\\NET\\other.002", SizeUnknown);
         },
         {L"E:\\net\\m.002", L"E:\\net\\other.002"},
         1},
        {"a folder scan adds only what is new",
         [](Discovery& d) {
             std::int32_t position = InsertAtEnd;
             scanFolder(d, position, L"D:\\d", false);
         },
         {L"D:\\d\\m.003"},
         2},
        {"twice in one batch",
         [](Discovery& d) {
             addPartFile(d, InsertAtEnd, L"D:\\d\\m.003", SizeUnknown);
             addPartFile(d, InsertAtEnd, L"D:\\d\\m.003", SizeUnknown);
         },
         {L"D:\\d\\m.003"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(parts);
        Discovery batch{parts, manualOrder(), disk.ops(), {}};
        for (const std::wstring& path : listed) addPartFile(batch, InsertAtEnd, path, SizeUnknown);
        // Each command is a batch of its own, as the window makes it.
        Discovery command{parts, manualOrder(), disk.ops(), {}};
        c.add(command);
        std::vector<std::wstring> expected = listed;
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(paths(), expected);
        EXPECT_EQ(command.alreadyListed, c.alreadyListed);
    }
}

}  // namespace
