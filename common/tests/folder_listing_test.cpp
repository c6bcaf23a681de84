#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "folder_listing.h"
#include "utf8_text.h"

namespace {

#ifdef _WIN32
constexpr wchar_t Separator = L'\\';
#else
constexpr wchar_t Separator = L'/';
#endif

// Wide texts and paths: natively through the UTF-8 names on disk (the library's own conversion
// follows the C locale and fails on such names).
std::filesystem::path pathOf(const std::wstring& text) {
#ifdef _WIN32
    return text;
#else
    return utf8FromWide(text);
#endif
}

std::wstring wideOf(const std::filesystem::path& path) {
#ifdef _WIN32
    return path.wstring();
#else
    return wideFromUtf8(path.string());
#endif
}

class FolderListingTest : public testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("folder_listing_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        root = folder;
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    void addFile(const std::wstring& name) { std::ofstream(folder / pathOf(name)) << "x"; }
    std::wstring pattern(const std::wstring& wildcard) const { return wideOf(folder) + Separator + wildcard; }

    std::filesystem::path folder;
    std::filesystem::path root;  // removed at the end, with any folder made inside
};

std::vector<std::wstring> sorted(std::vector<std::wstring> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FolderListingTest, ListsMatchingFilesAndFoldersIgnoringCase) {
    addFile(L"a.jpg");
    addFile(L"B.JPG");
    addFile(L"c.gif");
    addFile(L"jpg");
    std::filesystem::create_directories(folder / "sub.jpg");
    EXPECT_EQ(sorted(listMatchingNames(pattern(L"*.jpg"))),
              (std::vector<std::wstring>{L"B.JPG", L"a.jpg", L"sub.jpg"}));
    EXPECT_EQ(listMatchingNames(pattern(L"*.gif")), (std::vector<std::wstring>{L"c.gif"}));
}

TEST_F(FolderListingTest, EntriesSayWhichAreFolders) {
    addFile(L"a.jpg");
    std::filesystem::create_directories(folder / "holiday.jpg");
    std::vector<std::pair<std::wstring, bool>> entries;
    for (const ListedName& entry : listMatchingEntries(pattern(L"*.jpg")))
        entries.emplace_back(entry.name, entry.isFolder);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::pair<std::wstring, bool>>{{L"a.jpg", false}, {L"holiday.jpg", true}}));
}

// Names in Cyrillic, Greek, CJK and outside the Basic Multilingual Plane, in a folder named so too.
TEST_F(FolderListingTest, NamesInAnyScriptComeBackWhole) {
    folder /= pathOf(L"\u0444\u043e\u0442\u043e \u65e5\u672c");
    std::filesystem::create_directories(folder);
    const std::vector<std::wstring> names = {L"\u0416.jpg", L"\u03a9\u03bc\u03ad\u03b3\u03b1.jpg",
                                             L"b_\u65e5\u672c\u8a9e.jpg", L"\U0001F600.jpg"};
    for (const std::wstring& name : names) addFile(name);
    addFile(L"\U0001F600.gif");
    EXPECT_EQ(sorted(listMatchingNames(pattern(L"*.jpg"))), sorted(names));
    EXPECT_EQ(listMatchingNames(pattern(L"*.gif")), (std::vector<std::wstring>{L"\U0001F600.gif"}));
}

TEST_F(FolderListingTest, NothingMatchingGivesAnEmptyList) {
    addFile(L"a.gif");
    EXPECT_TRUE(listMatchingNames(pattern(L"*.bmp")).empty());
    EXPECT_TRUE(listMatchingNames(wideOf(folder) + Separator + L"missing" + Separator + L"*.jpg").empty());
}

}  // namespace
