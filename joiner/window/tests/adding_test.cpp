#include "adding.h"

#include "fake_folders.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class AddingTest : public DiscoveryFixture {
protected:
    void SetUp() override {
        DiscoveryFixture::SetUp();
        disk.folders[L"D:\\d"] = {
            {L"m.002", false, 2}, {L"m.001", false, 1}, {L"m.003", false, 3}, {L"other", false, 9}, {L"sub", true}};
        disk.folders[L"D:\\d\\sub"] = {{L"inner", false, 4}};
    }
};

TEST_F(AddingTest, ShiftInvertsAutoLoad) {
    EXPECT_TRUE(autoLoadOn(false, false));
    EXPECT_FALSE(autoLoadOn(false, true));
    EXPECT_FALSE(autoLoadOn(true, false));
    EXPECT_TRUE(autoLoadOn(true, true));
}

TEST_F(AddingTest, OpenDialogBufferSplitting) {
    const wchar_t one[] = L"D:\\d\\m.001\0\0";
    ChosenFiles single = splitChosenFiles(one, 5000);
    EXPECT_EQ(single.first, L"D:\\d\\m.001");
    EXPECT_TRUE(single.names.empty());

    const wchar_t many[] = L"D:\\d\0m.003\0m.001\0other\0\0garbage";
    ChosenFiles several = splitChosenFiles(many, sizeof(many) / sizeof(wchar_t));
    EXPECT_EQ(several.first, L"D:\\d");
    EXPECT_EQ(several.names, (std::vector<std::wstring>{L"m.003", L"m.001", L"other"}));

    // A buffer without its final NULs is read no further than its capacity.
    const wchar_t full[6] = {L'D', L'\\', 0, L'a', L'b', L'c'};
    ChosenFiles cut = splitChosenFiles(full, 6);
    EXPECT_EQ(cut.first, L"D\\");
    EXPECT_EQ(cut.names, std::vector<std::wstring>{L"abc"});
    const wchar_t unterminated[3] = {L'a', L'b', L'c'};
    EXPECT_EQ(splitChosenFiles(unterminated, 3).first, L"abc");
}

TEST_F(AddingTest, OpenDialogChoices) {
    struct Case {
        const char* name;
        std::vector<std::wstring> before;
        ChosenFiles chosen;
        bool autoLoad;
        std::vector<std::wstring> expected;
        bool autoLoaded;
    } cases[] = {
        {"first part into an empty list loads its siblings",
         {},
         {L"D:\\d\\m.001", {}},
         true,
         {L"D:\\d\\m.001", L"D:\\d\\m.002", L"D:\\d\\m.003"},
         true},
        {"with auto-load off only that file", {}, {L"D:\\d\\m.001", {}}, false, {L"D:\\d\\m.001"}, false},
        {"into a list that is not empty only that file",
         {L"z"},
         {L"D:\\d\\m.001", {}},
         true,
         {L"z", L"D:\\d\\m.001"},
         false},
        {"three names are added as chosen",
         {},
         {L"D:\\d", {L"m.003", L"m.001", L"other"}},
         true,
         {L"D:\\d\\m.003", L"D:\\d\\m.001", L"D:\\d\\other"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(parts);
        preload(c.before);
        EXPECT_EQ(addChosenFiles(discovery, c.chosen, c.autoLoad), c.autoLoaded);
        EXPECT_EQ(paths(), c.expected);
    }
}

TEST_F(AddingTest, CommandLine) {
    struct Case {
        const char* name;
        std::wstring line;
        bool autoLoad;
        std::vector<std::wstring> expected;
        bool autoLoaded;
    } cases[] = {
        {"one first part loads its siblings",
         L"s.exe D:\\d\\m.001",
         true,
         {L"D:\\d\\m.001", L"D:\\d\\m.002", L"D:\\d\\m.003"},
         true},
        {"quoted the same",
         L"\"C:\\a b\\s.exe\" \"D:\\d\\m.001\"",
         true,
         {L"D:\\d\\m.001", L"D:\\d\\m.002", L"D:\\d\\m.003"},
         true},
        {"auto-load off", L"s.exe D:\\d\\m.001", false, {L"D:\\d\\m.001"}, false},
        {"two arguments each alone, in the order given",
         L"s.exe D:\\d\\m.003  D:\\d\\m.001",
         true,
         {L"D:\\d\\m.003", L"D:\\d\\m.001"},
         false},
        {"a folder is added as a file", L"s.exe D:\\d", true, {L"D:\\d"}, false},
        {"an unclosed quote adds nothing", L"s.exe \"D:\\d\\m.001", true, {}, false},
        {"an unclosed quote after a first argument", L"s.exe D:\\d\\m.001 \"x", true, {L"D:\\d\\m.001"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(parts);
        EXPECT_EQ(addCommandLineParts(discovery, c.line, c.autoLoad), c.autoLoaded);
        EXPECT_EQ(paths(), c.expected);
    }
    clear(parts);
    addCommandLineParts(discovery, L"s.exe D:\\d", true);
    EXPECT_EQ(entryAt(parts, 0)->status, PartStatus::CannotOpenForReading);
}

TEST_F(AddingTest, DropsVisitTheItemsFromLastToFirst) {
    auto file = [](const std::wstring& path) { return DroppedItem{path, true, false}; };
    auto folder = [](const std::wstring& path) { return DroppedItem{path, true, true}; };
    struct Case {
        const char* name;
        std::vector<std::wstring> before;
        std::vector<DroppedItem> items;
        std::int32_t position;
        bool recurse;
        std::vector<std::wstring> expected;
        bool autoLoaded;
    } cases[] = {
        {"three files onto row 2 land reversed behind it",
         {L"r0", L"r1", L"r2", L"r3"},
         {file(L"p1"), file(L"p2"), file(L"p3")},
         2,
         false,
         {L"r0", L"r1", L"r2", L"p3", L"p2", L"p1", L"r3"},
         false},
        {"three files at the end land reversed too",
         {L"r0"},
         {file(L"p1"), file(L"p2"), file(L"p3")},
         InsertAtEnd,
         false,
         {L"r0", L"p3", L"p2", L"p1"},
         false},
        {"one first part onto an empty list loads its siblings",
         {},
         {file(L"D:\\d\\m.001")},
         InsertAtEnd,
         false,
         {L"D:\\d\\m.001", L"D:\\d\\m.002", L"D:\\d\\m.003"},
         true},
        {"two files onto an empty list are just those",
         {},
         {file(L"D:\\d\\m.001"), file(L"D:\\d\\m.002")},
         InsertAtEnd,
         false,
         {L"D:\\d\\m.002", L"D:\\d\\m.001"},
         false},
        {"a folder without recursion",
         {},
         {folder(L"D:\\d")},
         InsertAtEnd,
         false,
         {L"D:\\d\\m.002", L"D:\\d\\m.001", L"D:\\d\\m.003", L"D:\\d\\other"},
         false},
        {"a folder with recursion",
         {},
         {folder(L"D:\\d")},
         InsertAtEnd,
         true,
         {L"D:\\d\\m.002", L"D:\\d\\m.001", L"D:\\d\\m.003", L"D:\\d\\other", L"D:\\d\\sub\\inner"},
         false},
        {"a file after a folder continues where the scan left",
         {L"r0", L"r1"},
         {file(L"p1"), folder(L"D:\\d\\sub")},
         0,
         false,
         {L"r0", L"D:\\d\\sub\\inner", L"p1", L"r1"},
         false},
        {"an item without attributes is skipped",
         {},
         {file(L"p1"), DroppedItem{L"gone", false, false}},
         InsertAtEnd,
         false,
         {L"p1"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(parts);
        preload(c.before);
        EXPECT_EQ(addDroppedItems(discovery, c.items, c.position, true, c.recurse), c.autoLoaded);
        EXPECT_EQ(paths(), c.expected);
    }
}

// Started from a console in D:\\d, or handed relative names otherwise: the list holds absolute paths.
TEST_F(AddingTest, RelativeNamesEnterTheListAbsolute) {
    disk.currentFolder = L"D:\\d";
    auto file = [](const std::wstring& path) { return DroppedItem{path, true, false}; };
    auto folder = [](const std::wstring& path) { return DroppedItem{path, true, true}; };
    const std::vector<std::wstring> series{L"D:\\d\\m.001", L"D:\\d\\m.002", L"D:\\d\\m.003"};
    struct Case {
        const char* name;
        std::function<void()> add;
        std::vector<std::wstring> expected;
    } cases[] = {
        {"command line, one first part", [&] { addCommandLineParts(discovery, L"s.exe m.001", true); }, series},
        {"command line, quoted and from the parent",
         [&] { addCommandLineParts(discovery, L"s.exe \"..\\d\\m.001\"", true); }, series},
        {"command line, auto-load off",
         [&] { addCommandLineParts(discovery, L"s.exe m.001", false); },
         {L"D:\\d\\m.001"}},
        {"command line, several names",
         [&] { addCommandLineParts(discovery, L"s.exe m.002 .\\other sub\\inner", true); },
         {L"D:\\d\\m.002", L"D:\\d\\other", L"D:\\d\\sub\\inner"}},
        {"drop of one first part", [&] { addDroppedItems(discovery, {file(L"m.001")}, InsertAtEnd, true, false); },
         series},
        {"drop of two files",
         [&] {
             addDroppedItems(discovery, {file(L"m.001"), file(L"other")}, InsertAtEnd, true, false);
         },
         {L"D:\\d\\other", L"D:\\d\\m.001"}},
        {"drop of a folder",
         [&] { addDroppedItems(discovery, {folder(L"sub")}, InsertAtEnd, true, false); },
         {L"D:\\d\\sub\\inner"}},
        {"Open dialog, one first part",
         [&] {
             addChosenFiles(discovery, {L"m.001", {}}, true);
         },
         series},
        {"Open dialog, names in a folder",
         [&] {
             addChosenFiles(discovery, {L"sub", {L"inner"}}, true);
         },
         {L"D:\\d\\sub\\inner"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(parts);
        disk.statuses.clear();
        c.add();
        EXPECT_EQ(paths(), c.expected);
        EXPECT_TRUE(disk.statuses.empty());  // every one was opened under its absolute path
    }
}

TEST_F(AddingTest, DropWithAutoSortGoesToSortedPlaces) {
    discovery.options.autoSort = true;
    preload({L"a.001", L"a.004"});
    addDroppedItems(discovery, {{L"b.003", true, false}, {L"b.002", true, false}}, 0, true, false);
    EXPECT_EQ(paths(), (std::vector<std::wstring>{L"a.001", L"b.002", L"b.003", L"a.004"}));
}

TEST_F(AddingTest, BatchEndReportsTheCountAndRefreshesOnce) {
    preload({L"r0"});
    addChosenFiles(discovery, {L"D:\\d", {L"m.001", L"m.002"}}, true);
    const int refreshes = disk.refreshes;
    endBatch(discovery, 1, false);
    EXPECT_EQ(disk.refreshes, refreshes + 1);
    EXPECT_EQ(disk.statuses.back(), L"blue timed: Files added: 2");
}

}  // namespace
