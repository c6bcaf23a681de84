#include "list_commands.h"

#include "fake_folders.h"

#include <gtest/gtest.h>

namespace {

// A list view's rows as plain states, and what the commands asked of the window.
struct RowModel {
    std::vector<std::uint32_t> states;
    std::vector<std::wstring> calls;
    bool joining = false;
    JoinOptions options;
};

class ListCommandsTest : public ::testing::Test {
protected:
    PartList parts;
    RowModel model;
    ListWindow window{parts, {}, {}, {}, {}, {}, {}, {}};

    void SetUp() override {
        ListRows& rows = window.rows;
        rows.selectedCount = [this] {
            std::int32_t n = 0;
            for (std::uint32_t s : model.states) n += (s & RowSelected) ? 1 : 0;
            return n;
        };
        rows.nextSelected = [this](std::int32_t after) {
            for (std::int32_t i = after + 1; i < static_cast<std::int32_t>(model.states.size()); ++i) {
                if (model.states[i] & RowSelected) return i;
            }
            return -1;
        };
        rows.state = [this](std::int32_t row) { return model.states.at(row); };
        rows.setState = [this](std::int32_t row, std::uint32_t state) { model.states.at(row) = state; };
        rows.deleteRow = [this](std::int32_t row) { model.states.erase(model.states.begin() + row); };
        rows.deleteAll = [this] { model.states.clear(); };
        rows.clearSelectionAndFocus = [this] {
            for (std::uint32_t& s : model.states) s &= ~(RowSelected | RowFocused);
        };
        rows.redraw = [this] { model.calls.push_back(L"redraw"); };
        window.joinRunning = [this] { return model.joining; };
        window.readOptions = [this] { return model.options; };
        window.updateOutputPath = [this] {
            model.calls.push_back(L"output " + (parts.first ? parts.first->entry.path : L"-"));
        };
        window.showStatus = [this](const std::wstring& text, std::uint32_t, bool) { model.calls.push_back(text); };
        window.endPinnedStatus = [this] { model.calls.push_back(L"unpin"); };
        window.clearOutputPath = [this] { model.calls.push_back(L"clear output"); };
    }

    // Rows named by their paths; `selected` lists the selected rows.
    void fill(std::vector<std::wstring> names, std::vector<int> selected) {
        JoinOptions manual;
        manual.autoSort = false;
        for (const std::wstring& name : names) insertPart(parts, name, 1, PartStatus::Ok, InsertAtEnd, manual);
        model.states.assign(names.size(), 0);
        for (int row : selected) model.states[row] |= RowSelected;
    }
    std::vector<int> selectedRows() const {
        std::vector<int> rows;
        for (std::size_t i = 0; i < model.states.size(); ++i) {
            if (model.states[i] & RowSelected) rows.push_back(static_cast<int>(i));
        }
        return rows;
    }
};

TEST_F(ListCommandsTest, MovesCarrySelectionAndFollowTheFirstEntry) {
    struct Case {
        const char* name;
        bool up;
        std::vector<int> selected;
        std::vector<std::wstring> order;
        std::vector<int> selectedAfter;
        bool outputUpdated;
    } cases[] = {
        {"rows 1 and 3 up", true, {1, 3}, {L"b", L"a", L"d", L"c"}, {0, 2}, true},
        {"row 0 up stays", true, {0}, {L"a", L"b", L"c", L"d"}, {0}, false},
        {"rows 0 and 1 up exchange", true, {0, 1}, {L"b", L"a", L"c", L"d"}, {0, 1}, true},
        {"last row down stays", false, {3}, {L"a", L"b", L"c", L"d"}, {3}, false},
        {"rows 0 and 2 down", false, {0, 2}, {L"b", L"a", L"d", L"c"}, {1, 3}, true},
        {"rows 2 and 3 down exchange", false, {2, 3}, {L"a", L"b", L"d", L"c"}, {2, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(parts);
        model.calls.clear();
        fill({L"a", L"b", L"c", L"d"}, c.selected);
        model.states[c.selected[0]] |= RowFocused;
        const std::wstring focusedPath = entryAt(parts, c.selected[0])->path;
        if (c.up) moveUp(window);
        else moveDown(window);
        EXPECT_EQ(listedPaths(parts), c.order);
        EXPECT_EQ(selectedRows(), c.selectedAfter);
        // Focus travels with its entry.
        for (std::size_t i = 0; i < model.states.size(); ++i) {
            EXPECT_EQ((model.states[i] & RowFocused) != 0, entryAt(parts, static_cast<int>(i))->path == focusedPath);
        }
        const bool updated = !model.calls.empty() && model.calls[0].rfind(L"output ", 0) == 0;
        EXPECT_EQ(updated, c.outputUpdated);
        EXPECT_EQ(model.calls.back(), L"redraw");
    }
}

TEST_F(ListCommandsTest, RefusalsAndMissingSelection) {
    fill({L"a", L"b"}, {});
    moveUp(window);
    moveDown(window);
    removeSelected(window);  // nothing selected: silently nothing
    EXPECT_EQ(model.calls, (std::vector<std::wstring>{L"You have not selected any files to move!",
                                                      L"You have not selected any files to move!", L"unpin"}));
    model.calls.clear();
    model.joining = true;
    model.states[0] = RowSelected;
    moveUp(window);
    moveDown(window);
    sortList(window);
    removeSelected(window);
    removeAll(window, false);
    EXPECT_EQ(model.calls, std::vector<std::wstring>(5, L"Join operation is in progress!"));
    EXPECT_EQ(parts.count, 2u);
    removeAll(window, true);  // the worker's own clearing skips the refusal
    EXPECT_EQ(parts.count, 0u);
    EXPECT_TRUE(model.states.empty());
}

TEST_F(ListCommandsTest, SortClearsSelectionAndFocusEvenWhenTheOrderStays) {
    fill({L"x.001", L"x.002"}, {0, 1});
    model.states[1] |= RowFocused;
    sortList(window);
    EXPECT_EQ(listedPaths(parts), (std::vector<std::wstring>{L"x.001", L"x.002"}));
    EXPECT_EQ(model.states, (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(model.calls, (std::vector<std::wstring>{L"unpin", L"redraw"}));

    clear(parts);
    model.calls.clear();
    fill({L"x.10", L"x.9"}, {});
    sortList(window);  // by ordinal: a new first entry
    EXPECT_EQ(listedPaths(parts), (std::vector<std::wstring>{L"x.9", L"x.10"}));
    EXPECT_EQ(model.calls.front(), L"output x.9");
    model.options.sortByLastNumberOnly = false;
    sortList(window);  // by path
    EXPECT_EQ(listedPaths(parts), (std::vector<std::wstring>{L"x.10", L"x.9"}));

    clear(parts);
    model.calls.clear();
    model.states.clear();
    sortList(window);
    EXPECT_TRUE(model.calls.empty());
}

TEST_F(ListCommandsTest, RemoveSelectedRows) {
    struct Case {
        const char* name;
        std::vector<int> selected;
        std::vector<std::wstring> left;
        int outputUpdates;
    } cases[] = {
        {"all three", {0, 1, 2}, {}, 3},  // each removal of row 0 proposes again
        {"middle", {1}, {L"a", L"c"}, 0},
        {"first and last", {0, 2}, {L"b"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(parts);
        model.calls.clear();
        fill({L"a", L"b", L"c"}, c.selected);
        removeSelected(window);
        EXPECT_EQ(listedPaths(parts), c.left);
        EXPECT_EQ(model.states.size(), c.left.size());
        int updates = 0;
        for (const std::wstring& call : model.calls) updates += call.rfind(L"output ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(updates, c.outputUpdates);
    }
}

TEST_F(ListCommandsTest, RemoveAllEmptiesListRowsAndOutputPath) {
    fill({L"a", L"b"}, {});
    removeAll(window, false);
    EXPECT_EQ(parts.count, 0u);
    EXPECT_EQ(model.calls, (std::vector<std::wstring>{L"clear output", L"unpin"}));
}

TEST(OutputPath, FollowsTheFirstEntryAndKeepsTheUsersPathThroughAppendMode) {
    PartList parts;
    OutputPathMemory memory;
    JoinOptions manual;
    manual.autoSort = false;
    EXPECT_EQ(outputPathFor(parts, false, L"typed", memory), L"");  // empty list empties the box
    insertPart(parts, L"D:\\d\\movie.avi.001", 1, PartStatus::Ok, InsertAtEnd, manual);
    EXPECT_EQ(outputPathFor(parts, false, L"X", memory), L"D:\\d\\movie.avi");  // a typed path gives way
    EXPECT_EQ(outputPathFor(parts, true, L"X", memory), L"D:\\d\\movie.avi.001");
    insertPart(parts, L"D:\\d\\movie.avi.000", 1, PartStatus::Ok, 0, manual);
    EXPECT_EQ(outputPathFor(parts, true, L"D:\\d\\movie.avi.001", memory), L"D:\\d\\movie.avi.000");
    EXPECT_EQ(outputPathFor(parts, false, L"D:\\d\\movie.avi.000", memory), L"X");
    EXPECT_EQ(outputPathFor(parts, false, L"X", memory), L"D:\\d\\movie.avi");

    // Append mode switched on over an empty box saves nothing, even after the box showed a part.
    OutputPathMemory fresh;
    EXPECT_EQ(outputPathFor(parts, true, L"", fresh), L"D:\\d\\movie.avi.000");
    EXPECT_EQ(outputPathFor(parts, true, L"D:\\d\\movie.avi.000", fresh), L"D:\\d\\movie.avi.000");
    EXPECT_EQ(outputPathFor(parts, false, L"D:\\d\\movie.avi.000", fresh), L"D:\\d\\movie.avi");

    PartList plain;
    insertPart(plain, L"D:\\d\\abc", 1, PartStatus::Ok, InsertAtEnd, manual);
    EXPECT_EQ(outputPathFor(plain, false, L"X", fresh), L"");  // no proposal without digits
}

TEST(ListTexts, CellsAndTips) {
    PartList parts;
    JoinOptions manual;
    manual.autoSort = false;
    insertPart(parts, L"D:\\d\\m.007", 1536, PartStatus::Ok, InsertAtEnd, manual);
    insertPart(parts, L"D:\\d\\m.002", SizeUnknown, PartStatus::CannotOpenForReading, InsertAtEnd, manual);
    insertPart(parts, L"D:\\d\\m.003", 5, PartStatus::CannotOpenForWriting, InsertAtEnd, manual);
    EXPECT_STREQ(cellText(parts, 0, 0), L"D:\\d\\m.007");
    EXPECT_STREQ(cellText(parts, 0, 1), L"1KB");
    EXPECT_STREQ(cellText(parts, 0, 2), L"ok");
    EXPECT_STREQ(cellText(parts, 1, 2), L"error");
    EXPECT_STREQ(cellText(parts, 2, 2), L"error");
    EXPECT_EQ(cellText(parts, 0, 3), nullptr);
    EXPECT_EQ(cellText(parts, 3, 0), nullptr);
    EXPECT_EQ(cellText(parts, -1, 0), nullptr);

    EXPECT_EQ(buildItemTip(parts, 0), L"Path:\t D:\\d\\m.007\r\nSize:\t 1KB\r\nOrdinal:\t 1\r\nStatus:\t ok");
    EXPECT_EQ(buildItemTip(parts, 1).value().substr(buildItemTip(parts, 1)->find(L"Ordinal")),
              L"Ordinal:\t 2\r\nStatus:\t error: file cannot be opened for reading!");
    EXPECT_EQ(buildItemTip(parts, 2).value().substr(buildItemTip(parts, 2)->find(L"Status")),
              L"Status:\t error: file cannot be opened for writing!");
    EXPECT_EQ(buildItemTip(parts, 3), std::nullopt);
    EXPECT_EQ(buildItemTip(parts, -1), std::nullopt);
}

TEST(ListTexts, ChecksumResultsInCellsAndTips) {
    PartList parts;
    JoinOptions manual;
    manual.autoSort = false;
    insertPart(parts, L"D:\\d\\m.001", 4, PartStatus::ChecksumOk, InsertAtEnd, manual);
    insertPart(parts, L"D:\\d\\m.002", 4, PartStatus::ChecksumBad, InsertAtEnd, manual);
    entryAt(parts, 1)->checksumNote = L"\r\nm.sfv:\t CRC-32 expected 0badf00d, computed 12345678";
    EXPECT_STREQ(cellText(parts, 0, 2), L"checksum ok");
    EXPECT_STREQ(cellText(parts, 1, 2), L"checksum bad");
    EXPECT_EQ(buildItemTip(parts, 1),
              L"Path:\t D:\\d\\m.002\r\nSize:\t 4B\r\nOrdinal:\t 2\r\nStatus:\t checksum bad\r\nm.sfv:\t CRC-32 "
              L"expected 0badf00d, computed 12345678");
}

}  // namespace
