#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "folder_listing.h"

namespace {

#ifdef _WIN32
constexpr char Separator = '\\';
#else
constexpr char Separator = '/';
#endif

class FolderListingTest : public testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("folder_listing_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void addFile(const std::string& name) { std::ofstream(folder / name) << "x"; }
    std::string pattern(const std::string& wildcard) const { return folder.string() + Separator + wildcard; }

    std::filesystem::path folder;
};

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FolderListingTest, ListsMatchingFilesAndFoldersIgnoringCase) {
    addFile("a.jpg");
    addFile("B.JPG");
    addFile("c.gif");
    addFile("jpg");
    std::filesystem::create_directories(folder / "sub.jpg");
    EXPECT_EQ(sorted(listMatchingNames(pattern("*.jpg"))), (std::vector<std::string>{"B.JPG", "a.jpg", "sub.jpg"}));
    EXPECT_EQ(listMatchingNames(pattern("*.gif")), (std::vector<std::string>{"c.gif"}));
}

TEST_F(FolderListingTest, NothingMatchingGivesAnEmptyList) {
    addFile("a.gif");
    EXPECT_TRUE(listMatchingNames(pattern("*.bmp")).empty());
    EXPECT_TRUE(listMatchingNames(folder.string() + Separator + "missing" + Separator + "*.jpg").empty());
}

}  // namespace
