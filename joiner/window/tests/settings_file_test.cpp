#include "settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <vector>

namespace {

std::vector<std::uint8_t> file(std::initializer_list<int> bytes) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

JoinOptions decoded(const std::vector<std::uint8_t>& bytes) { return optionsFromSettings(bytes.data(), bytes.size()); }

// Every option away from its default.
const JoinOptions AllFlipped{false, true, false, true, true, true,  false, true, true,
                             true,  true, false, true, true, false, false, false};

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
}

TEST(SettingsFile, BytesGiveTheseOptions) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        JoinOptions expected;
    } cases[] = {
        {"no bytes", {}, {}},
        {"seven bytes", file({1, 0, 7, 0, 0, 1, 0}), {}},
        {"eight bytes: offsets 4 to 7, the rest keep their defaults",
         file({1, 0, 7, 0, 0, 1, 0, 1}),
         {.autoSort = false, .appendToFirst = true, .clearListAfterJoin = false, .alwaysOnTop = true}},
        // Cut short before byte 17: the Recycle Bin stays on, so deleting parts never deletes for good.
        {"sixteen bytes keep the Recycle Bin",
         file({1, 0, 7, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
         {.deletePartsWhenDone = true}},
        {"eighteen bytes carry the Recycle Bin",
         file({1, 0, 7, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}),
         {.deletePartsWhenDone = true, .useRecycleBin = false}},
        {"twenty bytes: the size test keeps its default",
         file({1, 0, 7, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}),
         {.sortByLastNumberOnly = false, .testMissingParts = false}},
        {"every option flipped", file({1, 0, 7, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0}), AllFlipped},
        {"version 2 is ignored", file({2, 0, 7, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0}), {}},
        {"version 257 is ignored", file({1, 1, 7, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0}), {}},
        {"twenty-two zeros are no file of ours", std::vector<std::uint8_t>(22, 0), {}},
        {"revision 5 ignores offsets 17 to 20",
         file({1, 0, 5, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0}),
         {.hashDisabled = false}},
        {"revision 4: offset 10 zero means hashing available",
         file({1, 0, 4, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}),
         {.hashDisabled = false}},
        {"revision 4: offset 10 one means hashing disabled", file({1, 0, 4, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0}), {}},
        {"negative revision reads as old",
         file({1, 0, 0xFF, 0xFF, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
         {.hashDisabled = false}},
        {"values other than 1 count as set",
         file({1, 0, 7, 0, 9, 0, 2, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}),
         {.alwaysOnTop = true}},
        {"the sequence byte sets nothing",
         file({1, 0, 7, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xC3}),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(decoded(c.bytes) == c.expected);
    }
    // Bytes past the 22 of the layout are not read.
    std::vector<std::uint8_t> longer = file({1, 0, 7, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
    longer.resize(4096, 0xFF);
    EXPECT_TRUE(decoded(longer) == JoinOptions{});
    EXPECT_TRUE(optionsFromSettings(nullptr, 22) == JoinOptions{});
}

TEST(SettingsFile, EveryOptionSurvivesSavingAndReading) {
    bool JoinOptions::*fields[] = {
        &JoinOptions::autoSort,           &JoinOptions::appendToFirst,       &JoinOptions::clearListAfterJoin,
        &JoinOptions::alwaysOnTop,        &JoinOptions::computeCrc32,        &JoinOptions::computeMd5,
        &JoinOptions::hashDisabled,       &JoinOptions::exitWhenDone,        &JoinOptions::openOutputWhenDone,
        &JoinOptions::openFolderWhenDone, &JoinOptions::deletePartsWhenDone, &JoinOptions::useRecycleBin,
        &JoinOptions::autoLoadDisabled,   &JoinOptions::recurseSubfolders,   &JoinOptions::sortByLastNumberOnly,
        &JoinOptions::testMissingParts,   &JoinOptions::testPartSizes,
    };
    std::vector<JoinOptions> cases = {JoinOptions{}, AllFlipped};
    for (bool JoinOptions::*field : fields) {
        JoinOptions one;
        one.*field = !(one.*field);
        cases.push_back(one);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const auto bytes = encodeSettings(cases[i]);
        EXPECT_TRUE(optionsFromSettings(bytes.data(), bytes.size()) == cases[i]);
    }
}

}  // namespace

namespace {

TEST(SettingsFilePlaces, BesideTheProgramAndInTheUsersFolder) {
    struct Case {
        std::wstring executable;
        std::wstring userData;
        std::optional<SettingsPlaces> expected;
    } cases[] = {
        {L"C:\\Program Files\\Seamwright\\seamwright.exe", L"C:\\Users\\u\\AppData\\Roaming",
         SettingsPlaces{L"C:\\Program Files\\Seamwright\\seamwright", L"C:\\Users\\u\\AppData\\Roaming\\Seamwright",
                        L"C:\\Users\\u\\AppData\\Roaming\\Seamwright\\seamwright"}},
        {L"D:\\tools\\sw.exe", L"E:\\", SettingsPlaces{L"D:\\tools\\sw", L"E:\\Seamwright", L"E:\\Seamwright\\sw"}},
        {L"D:\\tools\\sw.exe", L"", SettingsPlaces{L"D:\\tools\\sw", L"", L""}},
        {L"D:\\tools\\seamwright", L"C:\\Users\\u\\AppData\\Roaming", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.executable.begin(), c.executable.end()));
        const std::optional<SettingsPlaces> places = settingsPlaces(c.executable, c.userData);
        ASSERT_EQ(places.has_value(), c.expected.has_value());
        if (!places) continue;
        EXPECT_EQ(places->besideProgram, c.expected->besideProgram);
        EXPECT_EQ(places->userFolder, c.expected->userFolder);
        EXPECT_EQ(places->inUserFolder, c.expected->inUserFolder);
    }
}

// Files and folders in memory, as Windows keeps them: a path in `refused` cannot be written (a
// folder under Program Files for a standard user, a read-only file), a file in `held` is open in
// another program that shares nothing (it can be neither read nor replaced), a folder must exist
// before a file is written in it, and every replacement is stamped with a later write time.
struct FakeSettingsDisk {
    std::map<std::wstring, SettingsCopy> files;
    std::set<std::wstring> folders{L"C:\\app", L"C:\\data"};
    std::set<std::wstring> refused;
    std::set<std::wstring> held;
    std::uint64_t clock = 1000;
    std::vector<std::wstring> writes;  // every path written, in order

    static std::wstring folderOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }
    bool refuses(const std::wstring& path) const {
        return refused.count(path) || refused.count(folderOf(path)) || held.count(path);
    }

    SettingsFileAccess access() {
        SettingsFileAccess a;
        a.read = [this](const std::wstring& path) -> std::optional<SettingsCopy> {
            auto found = files.find(path);
            if (found == files.end() || held.count(path)) return std::nullopt;
            SettingsCopy copy = found->second;
            copy.bytes.resize(std::min(copy.bytes.size(), SettingsFileSize));
            return copy;
        };
        a.replace = [this](const std::wstring& path, const std::array<std::uint8_t, SettingsFileSize>& bytes) {
            writes.push_back(path);
            if (refuses(path) || !folders.count(folderOf(path))) return false;
            files[path] = {std::vector<std::uint8_t>(bytes.begin(), bytes.end()), ++clock};
            return true;
        };
        a.makeFolder = [this](const std::wstring& folder) {
            if (refused.count(folder) || refused.count(folderOf(folder)) || !folders.count(folderOf(folder)))
                return false;
            folders.insert(folder);
            return true;
        };
        a.exists = [this](const std::wstring& path) { return files.count(path) > 0; };
        return a;
    }
};

const SettingsPlaces places{L"C:\\app\\seamwright", L"C:\\data\\Seamwright", L"C:\\data\\Seamwright\\seamwright"};

JoinOptions optionsRead(FakeSettingsDisk& disk) {
    const std::optional<std::vector<std::uint8_t>> bytes = readSettingsBytes(places, disk.access());
    return bytes ? decoded(*bytes) : JoinOptions{};
}

JoinOptions numbered(int n) {
    JoinOptions o;
    o.recurseSubfolders = n & 1;
    o.exitWhenDone = n & 2;
    o.computeCrc32 = n & 4;
    o.openOutputWhenDone = n & 8;
    return o;
}

TEST(SettingsFilePlaces, WritingFallsBackToTheUsersFolder) {
    const JoinOptions options = numbered(3);
    struct Case {
        const char* name;
        std::set<std::wstring> refused;
        bool userFolderExists;
        bool oldFileBeside;  // an earlier run's options next to the program
        bool written;
        std::wstring where;  // empty: nowhere
    } cases[] = {
        {"a writable program folder", {}, false, false, true, places.besideProgram},
        {"the same over an old file", {}, false, true, true, places.besideProgram},
        {"a program folder that refuses", {L"C:\\app"}, false, false, true, places.inUserFolder},
        {"the same with the user's folder made before", {L"C:\\app"}, true, false, true, places.inUserFolder},
        {"an old file beside the program that refuses", {places.besideProgram}, false, true, true, places.inUserFolder},
        {"a program folder that refuses, with an old file", {L"C:\\app"}, true, true, true, places.inUserFolder},
        {"both refuse", {L"C:\\app", L"C:\\data\\Seamwright"}, false, false, false, L""},
        {"the user's folder cannot be made", {L"C:\\app", L"C:\\data"}, false, false, false, L""},
    };
    const auto oldBytes = encodeSettings(JoinOptions{});
    const std::vector<std::uint8_t> old(oldBytes.begin(), oldBytes.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSettingsDisk disk;
        disk.refused = c.refused;
        if (c.userFolderExists) disk.folders.insert(places.userFolder);
        if (c.oldFileBeside) disk.files[places.besideProgram] = {old, 5};
        EXPECT_EQ(writeSettingsBytes(places, disk.access(), encodeSettings(options)), c.written);
        for (const auto& [path, copy] : disk.files) {
            if (path != c.where) {
                EXPECT_EQ(copy.bytes, old) << "only the old file stays where nothing was written";
            }
        }
        if (!c.where.empty()) {
            EXPECT_TRUE(decoded(disk.files[c.where].bytes) == options);
            // What was written is what the next start reads.
            EXPECT_TRUE(optionsRead(disk) == options);
        }
    }
    // Without a known per-user folder a refusing program folder means nothing is saved.
    FakeSettingsDisk disk;
    disk.refused = {L"C:\\app"};
    EXPECT_FALSE(writeSettingsBytes({places.besideProgram, L"", L""}, disk.access(), encodeSettings(options)));
    EXPECT_EQ(disk.writes, std::vector<std::wstring>{places.besideProgram});
}

// Runs of the program one after the other, each reading at start and writing at its end, while
// the program's folder or the file beside it changes between runs: the next start always reads
// what the last run wrote.
TEST(SettingsFilePlaces, TheNextStartReadsWhatTheLastRunWrote) {
    enum class Spell { Free, ReadOnlyFolder, FileHeld, ReadOnlyFile };
    struct Case {
        const char* name;
        std::vector<Spell> runs;  // the state of the program's folder while each run writes
    } cases[] = {
        {"always writable", {Spell::Free, Spell::Free, Spell::Free}},
        {"held as the window closes", {Spell::Free, Spell::FileHeld, Spell::Free, Spell::Free}},
        {"a read-only spell of one run", {Spell::Free, Spell::ReadOnlyFolder, Spell::Free, Spell::Free}},
        {"read-only from the first run", {Spell::ReadOnlyFolder, Spell::ReadOnlyFolder, Spell::Free}},
        {"a read-only file, then back", {Spell::Free, Spell::ReadOnlyFile, Spell::ReadOnlyFile, Spell::Free}},
        {"alternating",
         {Spell::Free, Spell::ReadOnlyFolder, Spell::Free, Spell::FileHeld, Spell::Free, Spell::ReadOnlyFolder,
          Spell::ReadOnlyFolder}},
        // The sequence numbers wrap round after 255 writes: a long spell must not undo that.
        {"three hundred read-only runs", std::vector<Spell>(300, Spell::ReadOnlyFolder)},
        {"three hundred runs, then read-only",
         [] {
             std::vector<Spell> runs(300, Spell::Free);
             runs.insert(runs.end(), 300, Spell::ReadOnlyFolder);
             runs.push_back(Spell::Free);
             return runs;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSettingsDisk disk;
        for (std::size_t run = 0; run < c.runs.size(); ++run) {
            SCOPED_TRACE(run);
            disk.refused.clear();
            disk.held.clear();
            if (c.runs[run] == Spell::ReadOnlyFolder) disk.refused.insert(L"C:\\app");
            if (c.runs[run] == Spell::ReadOnlyFile) disk.refused.insert(places.besideProgram);
            if (c.runs[run] == Spell::FileHeld) disk.held.insert(places.besideProgram);
            const JoinOptions options = numbered(static_cast<int>(run % 16) ^ 5);
            ASSERT_TRUE(writeSettingsBytes(places, disk.access(), encodeSettings(options)));
            // The next start, with the folder as it was or writable again.
            EXPECT_TRUE(optionsRead(disk) == options);
            disk.refused.clear();
            disk.held.clear();
            ASSERT_TRUE(optionsRead(disk) == options);
        }
    }
}

TEST(SettingsFilePlaces, WhichCopyCounts) {
    auto copy = [](const JoinOptions& options, int sequence, std::uint64_t time) {
        auto bytes = encodeSettings(options);
        bytes[21] = static_cast<std::uint8_t>(sequence);
        return SettingsCopy{std::vector<std::uint8_t>(bytes.begin(), bytes.end()), time};
    };
    const JoinOptions a = numbered(1), b = numbered(2);
    struct Case {
        const char* name;
        std::optional<SettingsCopy> beside, user;
        std::optional<JoinOptions> expected;  // none: no bytes at all
    } cases[] = {
        {"neither", std::nullopt, std::nullopt, std::nullopt},
        {"only beside the program", copy(a, 4, 10), std::nullopt, a},
        {"only in the user's folder", std::nullopt, copy(b, 4, 10), b},
        {"the later number beside", copy(a, 5, 10), copy(b, 4, 20), a},
        {"the later number in the user's folder", copy(a, 4, 20), copy(b, 5, 10), b},
        {"numbers round the wrap", copy(a, 255, 20), copy(b, 1, 10), b},
        {"an older program wrote beside last", copy(a, 0, 30), copy(b, 9, 20), a},
        {"an older program wrote beside first", copy(a, 0, 10), copy(b, 9, 20), b},
        {"equal numbers: the later time", copy(a, 7, 10), copy(b, 7, 20), b},
        {"all equal: beside the program", copy(a, 7, 10), copy(b, 7, 10), a},
        {"a copy cut to five bytes does not hide a sound one", SettingsCopy{file({1, 0, 7, 0, 0}), 50}, copy(b, 1, 10),
         b},
        {"a foreign version does not hide a sound one", SettingsCopy{std::vector<std::uint8_t>(22, 0), 50},
         copy(b, 1, 10), b},
        {"a copy cut short still carries what it has", SettingsCopy{file({1, 0, 7, 0, 1, 1, 1, 0}), 50}, copy(b, 1, 10),
         JoinOptions{.appendToFirst = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSettingsDisk disk;
        if (c.beside) disk.files[places.besideProgram] = *c.beside;
        if (c.user) disk.files[places.inUserFolder] = *c.user;
        const auto before = disk.files.size();
        const std::optional<std::vector<std::uint8_t>> bytes = readSettingsBytes(places, disk.access());
        ASSERT_EQ(bytes.has_value(), c.expected.has_value());
        if (bytes) {
            EXPECT_TRUE(decoded(*bytes) == *c.expected);
        }
        EXPECT_EQ(disk.files.size(), before);
        EXPECT_TRUE(disk.writes.empty());
    }
}

}  // namespace
