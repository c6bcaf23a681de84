#include "prejoin_checks.h"

#include "recording_window.h"

#include <gtest/gtest.h>

namespace {

const std::wstring Continue = L".\n\nAre you sure that you wish to continue join operation?";
const std::wstring LastNotSmaller =
    L"It seems that last part doesn't have smaller file size which could be a sign that you are missing last "
    L"part, however this is not necessarily true.\n\nAre you sure that you wish to continue join operation?";
const std::uint32_t WarnNo = BoxYesNo | BoxIconWarning | BoxDefaultButton2;
const std::uint32_t InfoYes = BoxYesNo | BoxIconInformation;

std::wstring missing(std::uint32_t count, const std::wstring& list) {
    return L"You seem to be missing " + std::to_wstring(count) + L" part(s) with ordinal(s): " + list + Continue;
}

std::wstring odd(std::uint32_t count, const std::wstring& list) {
    return L"It seems that " + std::to_wstring(count) +
           L" part(s) have different file size than first part, this could mean that those parts are corrupted "
           L"or do not belong in the same group. Ordinal(s) of part(s) with different size: " +
           list + Continue;
}

std::wstring repeated(std::uint32_t count, const std::wstring& list) {
    return L"You seem to have " + std::to_wstring(count) + L" part(s) with an ordinal that an earlier part has: " +
           list + Continue;
}

struct Part {
    std::uint32_t ordinal;
    std::uint64_t size;
};

void build(PartList& list, const std::wstring& firstName, const std::vector<Part>& parts) {
    JoinOptions manual;
    manual.autoSort = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::wstring path = i == 0 ? firstName : L"D:\\d\\film.avi." + std::to_wstring(parts[i].ordinal);
        insertPart(list, path, parts[i].size, PartStatus::Ok, InsertAtEnd, manual);
    }
}

TEST(PreJoinChecks, QuestionsForTheExamples) {
    struct Case {
        const char* name;
        std::wstring firstName;
        std::vector<Part> parts;
        bool testMissing, testSizes;
        std::vector<RecordedBox> boxes;
    } cases[] = {
        {"gaps",
         L"D:\\d\\film.avi.001",
         {{1, 9}, {2, 9}, {3, 9}, {5, 9}, {8, 1}},
         true,
         false,
         {{missing(3, L"4, 6, 7"), L"Test Missing Parts", WarnNo, true}}},
        {"more than eight",
         L"D:\\d\\film.avi.001",
         {{1, 9}, {2, 9}, {13, 1}},
         true,
         false,
         {{L"You seem to be missing more than 8 parts with ordinals: 3, 4, 5, 6, 7, 8, 9, 10, ..." + Continue,
           L"Test Missing Parts", WarnNo, true}}},
        // A part listed twice is named as repeated; the part after it is not missing.
        {"repeat",
         L"D:\\d\\film.avi.001",
         {{1, 9}, {2, 9}, {2, 9}, {3, 1}},
         true,
         false,
         {{repeated(1, L"2"), L"Test Missing Parts", WarnNo, true}}},
        {"repeat further on",
         L"D:\\d\\film.avi.001",
         {{1, 9}, {2, 9}, {3, 9}, {2, 9}, {4, 1}},
         true,
         false,
         {{repeated(1, L"2"), L"Test Missing Parts", WarnNo, true}}},
        {"the first part again",
         L"D:\\d\\film.avi.001",
         {{1, 9}, {2, 9}, {1, 9}, {3, 1}},
         true,
         false,
         {{repeated(1, L"1"), L"Test Missing Parts", WarnNo, true}}},
        {"three copies",
         L"D:\\d\\film.avi.001",
         {{1, 9}, {2, 9}, {2, 9}, {2, 9}, {3, 1}},
         true,
         false,
         {{repeated(2, L"2"), L"Test Missing Parts", WarnNo, true}}},
        {"repeated and missing in one question",
         L"D:\\d\\film.avi.001",
         {{1, 9}, {2, 9}, {2, 9}, {4, 1}},
         true,
         false,
         {{L"You seem to be missing 1 part(s) with ordinal(s): 3.\n\n" + repeated(1, L"2"), L"Test Missing Parts",
           WarnNo, true}}},
        {"nine repeated",
         L"D:\\d\\film.avi.001",
         {{1, 9},
          {2, 9},
          {2, 9},
          {3, 9},
          {3, 9},
          {4, 9},
          {4, 9},
          {5, 9},
          {5, 9},
          {6, 9},
          {6, 9},
          {7, 9},
          {7, 9},
          {8, 9},
          {8, 9},
          {9, 9},
          {9, 9},
          {10, 9},
          {10, 1}},
         true,
         false,
         {{repeated(9, L"2, 3, 4, 5, 6, 7, 8, 9, ..."), L"Test Missing Parts", WarnNo, true}}},
        {"out of order is no repeat",
         L"D:\\d\\film.avi.001",
         {{1, 9}, {3, 9}, {2, 1}},
         true,
         false,
         {{missing(2, L"2, 4"), L"Test Missing Parts", WarnNo, true}}},
        {"no .001 ending", L"D:\\d\\archive.part1.rar", {{1, 9}, {3, 9}, {5, 90}}, true, true, {}},
        // Discovery loads scan001's siblings; the checks still want the dot.
        {"001 without its dot", L"D:\\d\\scan001", {{1, 9}, {3, 9}, {5, 90}}, true, true, {}},
        {"first is not ordinal 1", L"D:\\d\\x.002", {{2, 9}, {5, 9}, {9, 90}}, true, true, {}},
        {"last smaller", L"D:\\d\\film.avi.001", {{1, 100}, {2, 100}, {3, 100}, {4, 40}}, true, true, {}},
        {"last not smaller",
         L"D:\\d\\film.avi.001",
         {{1, 100}, {2, 100}, {3, 100}, {4, 100}},
         true,
         true,
         {{LastNotSmaller, L"Test Parts Size", InfoYes, true}}},
        {"odd second",
         L"D:\\d\\film.avi.001",
         {{1, 100}, {2, 90}, {3, 100}, {4, 40}},
         true,
         true,
         {{odd(1, L"2"), L"Test Parts Size", WarnNo, true}}},
        {"nine odd",
         L"D:\\d\\film.avi.001",
         {{1, 100}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {12, 100}},
         true,
         true,
         {{missing(1, L"11"), L"Test Missing Parts", WarnNo, true},
          {odd(8, L"2, 3, 4, 5, 6, 7, 8, 9, ..."), L"Test Parts Size", WarnNo, true}}},
        {"two entries",
         L"D:\\d\\film.avi.001",
         {{1, 100}, {2, 100}},
         true,
         true,
         {{LastNotSmaller, L"Test Parts Size", InfoYes, true}}},
        {"missing test off", L"D:\\d\\film.avi.001", {{1, 100}, {3, 100}, {4, 1}}, false, true, {}},
        {"size test off", L"D:\\d\\film.avi.001", {{1, 100}, {2, 100}, {3, 100}}, true, false, {}},
        {"short name", L".001", {{1, 100}, {2, 100}}, true, true, {}},
    };
    for (const Case& c : cases) {
        PartList list;
        build(list, c.firstName, c.parts);
        RecordingWindow window;
        EXPECT_TRUE(runPreJoinChecks(list, c.testMissing, c.testSizes, recordingOps(window))) << c.name;
        ASSERT_EQ(window.boxes.size(), c.boxes.size()) << c.name;
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(window.boxes[i].text, c.boxes[i].text) << c.name;
            EXPECT_EQ(window.boxes[i].caption, c.boxes[i].caption) << c.name;
            EXPECT_EQ(window.boxes[i].style, c.boxes[i].style) << c.name;
            EXPECT_TRUE(window.boxes[i].ownedByMain) << c.name;
        }
    }
}

TEST(PreJoinChecks, AnyAnswerButYesDeclines) {
    struct Case {
        const char* name;
        std::vector<int> answers;
        bool result;
        std::size_t boxes;
    } cases[] = {
        {"no to first", {7}, false, 1},     {"closed first", {0}, false, 1},
        {"yes then no", {6, 7}, false, 2},  {"yes to both then no to last", {6, 6, 7}, false, 3},
        {"yes to all", {6, 6, 6}, true, 3},
    };
    for (const Case& c : cases) {
        PartList list;
        // Missing 3, the second file of odd size, last not smaller: all three questions.
        build(list, L"D:\\d\\film.avi.001", {{1, 100}, {2, 50}, {4, 100}, {5, 200}});
        RecordingWindow window;
        window.answers = c.answers;
        EXPECT_EQ(runPreJoinChecks(list, true, true, recordingOps(window)), c.result) << c.name;
        EXPECT_EQ(window.boxes.size(), c.boxes) << c.name;
    }
}

TEST(PreJoinChecks, HugeGapStopsAfterNineMissing) {
    PartList list;
    build(list, L"D:\\d\\film.avi.001", {{1, 9}, {4000000000u, 1}});
    RecordingWindow window;
    EXPECT_TRUE(runPreJoinChecks(list, true, false, recordingOps(window)));
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text,
              L"You seem to be missing more than 8 parts with ordinals: 2, 3, 4, 5, 6, 7, 8, 9, ..." + Continue);
}

}  // namespace
