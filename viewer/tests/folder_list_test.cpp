#include <gtest/gtest.h>

#include <map>

#include "folder_list.h"
#include "wide_test_text.h"

namespace {

// A directory search that answers each pattern from a table and records what was asked; the
// tables are written in UTF-8, and a name ending in a backslash is a folder.
struct FakeFolder {
    std::map<std::string, std::vector<std::string>> namesByPattern;
    std::vector<std::string> patternsAsked;

    FolderLister lister() {
        return [this](const WideText& pattern) {
            patternsAsked.push_back(utf8(pattern));
            std::vector<FolderEntry> entries;
            auto found = namesByPattern.find(utf8(pattern));
            if (found != namesByPattern.end()) {
                for (const std::string& name : found->second) {
                    const bool isFolder = !name.empty() && name.back() == '\\';
                    entries.push_back({wide(isFolder ? name.substr(0, name.size() - 1) : name), isFolder});
                }
            }
            return entries;
        };
    }
};

std::vector<std::string> entriesOf(const FolderList& list) {
    std::vector<std::string> entries;
    for (const WideText& entry : list.entries) entries.push_back(utf8(entry));
    return entries;
}

FolderList listOf(const std::vector<std::string>& entries, size_t current) {
    FolderList list;
    for (const std::string& entry : entries) list.entries.push_back(wide(entry));
    list.current = current;
    return list;
}

TEST(BuildFolderList, SearchesTheFourPatternsAndSortsIgnoringCase) {
    FakeFolder folder;
    folder.namesByPattern = {
        {"D:\\pics\\*.jpg", {"img2.jpg", "a1.jpg", "IMG10.jpg", "a.jpg"}},
        {"D:\\pics\\*.gif", {"b.GIF"}},
        {"D:\\pics\\*.bmp", {"D.bmp"}},
    };
    FolderList list;
    buildFolderList(list, wide("D:\\pics\\b.GIF"), folder.lister());
    EXPECT_EQ(folder.patternsAsked,
              (std::vector<std::string>{"D:\\pics\\*.jpg", "D:\\pics\\*.jpeg", "D:\\pics\\*.gif", "D:\\pics\\*.bmp"}));
    EXPECT_EQ(entriesOf(list),
              (std::vector<std::string>{"D:\\pics\\a.jpg", "D:\\pics\\a1.jpg", "D:\\pics\\b.GIF", "D:\\pics\\D.bmp",
                                        "D:\\pics\\IMG10.jpg", "D:\\pics\\img2.jpg"}));
    EXPECT_EQ(list.current, 2u);
}

TEST(BuildFolderList, NamesInAnyScriptSortByCodeUnitWithOnlyAToZFolded) {
    FakeFolder folder;
    folder.namesByPattern = {
        {"D:\\фото 日本\\*.jpg", {"😀.jpg", "Ωμέγα.jpg", "Ж.jpg", "a.jpg"}},
        {"D:\\фото 日本\\*.gif", {"Ａ.gif", "b_日本語.gif"}},
        {"D:\\фото 日本\\*.bmp", {"ж.bmp", "Z.bmp"}},
    };
    FolderList list;
    buildFolderList(list, wide("\"D:\\фото 日本\\😀.jpg\""), folder.lister());
    EXPECT_EQ(folder.patternsAsked[0], "D:\\фото 日本\\*.jpg");
    EXPECT_EQ(entriesOf(list),
              (std::vector<std::string>{"D:\\фото 日本\\a.jpg", "D:\\фото 日本\\b_日本語.gif", "D:\\фото 日本\\Z.bmp",
                                        "D:\\фото 日本\\Ωμέγα.jpg", "D:\\фото 日本\\Ж.jpg", "D:\\фото 日本\\ж.bmp",
                                        "D:\\фото 日本\\😀.jpg", "D:\\фото 日本\\Ａ.gif"}));
    EXPECT_EQ(list.current, 6u);
    EXPECT_EQ(utf8(stepFolderList(list, StepDirection::Forward)), "D:\\фото 日本\\Ａ.gif");
}

TEST(BuildFolderList, CurrentEntryNeedsAnExactMatch) {
    const struct {
        const char* name;
        const char* path;
        size_t current;
    } cases[] = {
        {"same text", "D:\\pics\\b.gif", 1},         {"quoted", "\"D:\\pics\\b.gif\"", 1},
        {"other letter case", "D:\\pics\\B.GIF", 3}, {"short name form", "D:\\pics\\BFILE~1.GIF", 3},
        {"not listed", "D:\\pics\\c.png", 3},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        FakeFolder folder;
        folder.namesByPattern = {
            {"D:\\pics\\*.jpg", {"a.jpg"}}, {"D:\\pics\\*.gif", {"b.gif"}}, {"D:\\pics\\*.bmp", {"d.bmp"}}};
        FolderList list;
        buildFolderList(list, wide(test.path), folder.lister());
        EXPECT_EQ(list.entries.size(), 3u);
        EXPECT_EQ(list.current, test.current);
    }
}

TEST(BuildFolderList, KeepsWhatTheSearchReturnsTwice) {
    FakeFolder folder;
    folder.namesByPattern = {{"C:\\p\\*.jpg", {"x.jpeg"}}, {"C:\\p\\*.jpeg", {"x.jpeg"}}};
    FolderList list;
    buildFolderList(list, wide("C:\\p\\x.jpeg"), folder.lister());
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"C:\\p\\x.jpeg", "C:\\p\\x.jpeg"}));
    EXPECT_EQ(list.current, 0u);
}

// Windows matches each pattern against the 8.3 short names too (SCAN~1.JPG for scan.jpgx) and
// returns folders: only files whose long name ends in a picture extension are kept.
TEST(BuildFolderList, KeepsOnlyPictureFilesByTheirLongNames) {
    FakeFolder folder;
    folder.namesByPattern = {
        {"D:\\p\\*.jpg", {"scan.jpgx", "photo.jpg~", "holiday.jpg\\", "a.JPG", "b.jpeg", "notes.jpg.txt"}},
        {"D:\\p\\*.jpeg", {"b.jpeg", "c.jpeg.old"}},
        {"D:\\p\\*.gif", {"anim.gifv", "d.gif", "album.gif\\"}},
        {"D:\\p\\*.bmp", {"x.bmp2", "e.Bmp", ".bmp", "noext"}},
    };
    FolderList list;
    buildFolderList(list, wide("D:\\p\\d.gif"), folder.lister());
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"D:\\p\\.bmp", "D:\\p\\a.JPG", "D:\\p\\b.jpeg",
                                                         "D:\\p\\b.jpeg", "D:\\p\\d.gif", "D:\\p\\e.Bmp"}));
    EXPECT_EQ(list.current, 4u);
}

TEST(BuildFolderList, FolderPartOfPathsWithoutABackslash) {
    const struct {
        const char* path;
        const char* firstPattern;
        const char* firstEntry;
    } cases[] = {
        {"a.jpg", "*.jpg", "a.jpg"},
        {"C:/pics/a.jpg", "C:/pics/*.jpg", "C:/pics/a.jpg"},
        {"C:\\p/q\\a.jpg", "C:\\p/q\\*.jpg", "C:\\p/q\\a.jpg"},
    };
    for (const auto& test : cases) {
        FakeFolder folder;
        folder.namesByPattern = {{test.firstPattern, {"a.jpg"}}};
        FolderList list;
        buildFolderList(list, wide(test.path), folder.lister());
        ASSERT_FALSE(folder.patternsAsked.empty());
        EXPECT_EQ(folder.patternsAsked[0], test.firstPattern);
        ASSERT_EQ(list.entries.size(), 1u) << test.path;
        EXPECT_EQ(utf8(list.entries[0]), test.firstEntry);
        EXPECT_EQ(list.current, 0u);
    }
}

TEST(BuildFolderList, EmptyPathEmptiesTheListWithoutSearching) {
    FakeFolder folder;
    folder.namesByPattern = {{"D:\\pics\\*.jpg", {"a.jpg", "b.jpg"}}};
    FolderList list;
    buildFolderList(list, wide("D:\\pics\\a.jpg"), folder.lister());
    ASSERT_EQ(list.entries.size(), 2u);
    folder.patternsAsked.clear();
    buildFolderList(list, WideText(), folder.lister());
    EXPECT_TRUE(list.entries.empty());
    EXPECT_EQ(list.current, 0u);
    EXPECT_TRUE(folder.patternsAsked.empty());
}

TEST(StepFolderList, WrapsAroundInBothDirections) {
    const struct {
        const char* name;
        size_t start;
        std::vector<StepDirection> steps;
        std::vector<const char*> shown;
    } cases[] = {
        {"right from a.jpg",
         0,
         {StepDirection::Forward, StepDirection::Forward, StepDirection::Forward},
         {"b.gif", "d.bmp", "a.jpg"}},
        {"left from a.jpg", 0, {StepDirection::Back, StepDirection::Back}, {"d.bmp", "b.gif"}},
        {"right from past the end", 3, {StepDirection::Forward}, {"a.jpg"}},
        {"left from past the end", 3, {StepDirection::Back}, {"d.bmp"}},
        {"there and back", 1, {StepDirection::Forward, StepDirection::Back}, {"d.bmp", "b.gif"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        FolderList list = listOf({"a.jpg", "b.gif", "d.bmp"}, test.start);
        for (size_t step = 0; step < test.steps.size(); ++step) {
            EXPECT_EQ(utf8(stepFolderList(list, test.steps[step])), test.shown[step]);
        }
    }
}

TEST(FolderStepForKey, NeedsTwoEntriesAndAnArrow) {
    StepDirection direction = StepDirection::Back;
    const FolderList single = listOf({"a.jpg"}, 0);
    const FolderList two = listOf({"a.jpg", "b.jpg"}, 0);
    EXPECT_FALSE(folderStepForKey(FolderList{}, true, false, &direction));
    EXPECT_FALSE(folderStepForKey(single, true, false, &direction));
    EXPECT_FALSE(folderStepForKey(two, false, false, &direction));
    ASSERT_TRUE(folderStepForKey(two, true, false, &direction));
    EXPECT_EQ(direction, StepDirection::Forward);
    ASSERT_TRUE(folderStepForKey(two, false, true, &direction));
    EXPECT_EQ(direction, StepDirection::Back);
}

}  // namespace
