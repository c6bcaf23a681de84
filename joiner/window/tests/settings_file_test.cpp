#include "settings_file.h"

#include "options_after_changes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Change = SettingsChange;

bool operator==(const JoinOptions& a, const JoinOptions& b) { return encodeSettings(a) == encodeSettings(b); }

std::vector<std::uint8_t> file(std::initializer_list<int> bytes) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

TEST(SettingsFile, PathIsTheExecutableWithoutItsThreeLetterExtension) {
    struct Case {
        std::wstring executable;
        std::optional<std::wstring> expected;
    } cases[] = {
        {L"C:\\Tools\\seamwright.exe", L"C:\\Tools\\seamwright"},
        {L"C:\\x.exe", L"C:\\x"},
        {L"x.exe", std::nullopt},  // shorter than 6 characters
        {L"C:\\Tools\\seamwright", std::nullopt},
        {L"C:\\Tools\\seamwright.exe2", std::nullopt},
        {L"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.executable.begin(), c.executable.end()));
        EXPECT_EQ(settingsFilePath(c.executable), c.expected);
    }
}

TEST(SettingsFile, DefaultsWriteTheseExactBytes) {
    const std::array<std::uint8_t, SettingsFileSize> expected = {1, 0, 7, 0, 1, 0, 1, 0, 0, 0, 0,
                                                                 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(encodeSettings(JoinOptions{}), expected);
    // Read back, the defaults change nothing.
    EXPECT_TRUE(settingsChanges(expected.data(), expected.size()).empty());
}

TEST(SettingsFile, EveryOptionSurvivesSavingAndReading) {
    // Each option flipped alone, then all flipped together.
    bool JoinOptions::*fields[] = {
        &JoinOptions::autoSort, &JoinOptions::appendToFirst, &JoinOptions::clearListAfterJoin,
        &JoinOptions::alwaysOnTop, &JoinOptions::computeCrc32, &JoinOptions::computeMd5,
        &JoinOptions::hashDisabled, &JoinOptions::exitWhenDone, &JoinOptions::openOutputWhenDone,
        &JoinOptions::openFolderWhenDone, &JoinOptions::deletePartsWhenDone, &JoinOptions::useRecycleBin,
        &JoinOptions::autoLoadDisabled, &JoinOptions::recurseSubfolders, &JoinOptions::sortByLastNumberOnly,
        &JoinOptions::testMissingParts, &JoinOptions::testPartSizes,
    };
    JoinOptions allFlipped;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        SCOPED_TRACE(i);
        JoinOptions one;
        one.*fields[i] = !(one.*fields[i]);
        allFlipped.*fields[i] = !(allFlipped.*fields[i]);
        auto bytes = encodeSettings(one);
        EXPECT_TRUE(optionsAfter(settingsChanges(bytes.data(), bytes.size())) == one);
    }
    auto bytes = encodeSettings(allFlipped);
    EXPECT_TRUE(optionsAfter(settingsChanges(bytes.data(), bytes.size())) == allFlipped);
}

TEST(SettingsFile, ChangesComeInTheirOrder) {
    JoinOptions o;
    for (bool JoinOptions::*field : {&JoinOptions::appendToFirst, &JoinOptions::alwaysOnTop, &JoinOptions::computeCrc32,
                                     &JoinOptions::computeMd5, &JoinOptions::exitWhenDone,
                                     &JoinOptions::openOutputWhenDone, &JoinOptions::autoLoadDisabled,
                                     &JoinOptions::recurseSubfolders, &JoinOptions::deletePartsWhenDone,
                                     &JoinOptions::openFolderWhenDone}) {
        o.*field = true;
    }
    for (bool JoinOptions::*field : {&JoinOptions::autoSort, &JoinOptions::clearListAfterJoin, &JoinOptions::hashDisabled,
                                     &JoinOptions::useRecycleBin, &JoinOptions::sortByLastNumberOnly,
                                     &JoinOptions::testMissingParts, &JoinOptions::testPartSizes}) {
        o.*field = false;
    }
    auto bytes = encodeSettings(o);
    const std::vector<Change> expected = {
        Change::CheckAlwaysOnTop, Change::UntickAutoSort, Change::TickAppend, Change::UncheckClearList,
        Change::ShowHashGroup, Change::TickCrc, Change::TickMd5, Change::TickExitWhenDone, Change::TickOpenOutput,
        Change::CheckAutoLoadDisabled, Change::CheckRecurse, Change::TickDeleteParts, Change::TickOpenFolder,
        Change::UncheckRecycleBin, Change::SortByWholePath, Change::UncheckTestMissing, Change::UncheckTestSizes,
    };
    EXPECT_EQ(settingsChanges(bytes.data(), bytes.size()), expected);
}

TEST(SettingsFile, VersionRevisionAndLengthRules) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<Change> expected;
    } cases[] = {
        {"no bytes", {}, {}},
        {"seven bytes", file({1, 0, 7, 0, 0, 1, 0}), {}},
        {"eight bytes: offsets 4 to 7, then 17 counts as 0", file({1, 0, 7, 0, 0, 1, 0, 1}),
         {Change::CheckAlwaysOnTop, Change::UntickAutoSort, Change::TickAppend, Change::UncheckClearList,
          Change::UncheckRecycleBin}},
        {"version 2 is ignored", file({2, 0, 7, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0}), {}},
        {"version 257 is ignored", file({1, 1, 7, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0}), {}},
        {"revision 5 ignores offsets 17 to 20", file({1, 0, 5, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0}),
         {Change::ShowHashGroup}},
        {"revision 4: offset 10 zero means hashing available", file({1, 0, 4, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}),
         {Change::ShowHashGroup}},
        {"revision 4: offset 10 one means hashing disabled", file({1, 0, 4, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0}), {}},
        {"negative revision reads as old", file({1, 0, 0xFF, 0xFF, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
         {Change::ShowHashGroup}},
        {"values other than 1 count as set", file({1, 0, 7, 0, 9, 0, 2, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}),
         {Change::CheckAlwaysOnTop}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settingsChanges(c.bytes.data(), c.bytes.size()), c.expected);
    }
    // Bytes past the 22 of the layout are not read.
    std::vector<std::uint8_t> longer(4096, 0);
    longer[0] = 1;
    longer[2] = 7;
    longer[4] = 1;
    longer[6] = 1;
    longer[17] = 1;
    EXPECT_TRUE(settingsChanges(longer.data(), longer.size()).empty());
    EXPECT_TRUE(settingsChanges(nullptr, 22).empty());
}

}  // namespace
