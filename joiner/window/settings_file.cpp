#include "settings_file.h"

namespace {

constexpr std::size_t MinimumLength = 8;
constexpr std::uint16_t Version = 1;
constexpr std::uint16_t Revision = 7;
constexpr std::size_t SequenceByte = 21;

std::uint8_t flag(bool value) { return value ? 1 : 0; }

// Whether the bytes carry options at all: long enough and of our version.
bool carriesOptions(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= MinimumLength && (bytes[0] | (bytes[1] << 8)) == Version;
}

// 0: none (a copy from a program that wrote 0 there, or one cut short).
std::uint8_t sequenceOf(const std::optional<SettingsCopy>& copy) {
    return copy && copy->bytes.size() > SequenceByte ? copy->bytes[SequenceByte] : 0;
}

// 1 to 255 and round again; 0 stays free to mean "none".
std::uint8_t nextSequence(std::uint8_t sequence) {
    return sequence == 255 ? 1 : static_cast<std::uint8_t>(sequence + 1);
}

// Whether the copy beside the program is the later one. A write numbers its copy one past the
// other, so the two differ by one unless an older program wrote one of them: then the time decides.
bool besideIsNewer(const SettingsCopy& beside, const SettingsCopy& user) {
    const std::uint8_t a = sequenceOf(beside), b = sequenceOf(user);
    if (a != 0 && b != 0 && a != b) {
        const std::uint8_t ahead = static_cast<std::uint8_t>(a - b);
        if (ahead != 128) return ahead < 128;
    }
    return beside.writeTime >= user.writeTime;
}

}  // namespace

std::optional<std::wstring> settingsFilePath(const std::wstring& executablePath) {
    const std::size_t length = executablePath.size();
    if (length < 6 || executablePath[length - 4] != L'.') return std::nullopt;
    return executablePath.substr(0, length - 4);
}

std::optional<SettingsPlaces> settingsPlaces(const std::wstring& executablePath, const std::wstring& userDataFolder) {
    std::optional<std::wstring> beside = settingsFilePath(executablePath);
    if (!beside) return std::nullopt;
    SettingsPlaces places;
    places.besideProgram = *beside;
    if (!userDataFolder.empty()) {
        places.userFolder = userDataFolder;
        if (places.userFolder.back() != L'\\') places.userFolder += L'\\';
        places.userFolder += L"Seamwright";
        const std::size_t slash = beside->find_last_of(L"\\/");
        places.inUserFolder =
            places.userFolder + L'\\' + (slash == std::wstring::npos ? *beside : beside->substr(slash + 1));
    }
    return places;
}

std::optional<std::vector<std::uint8_t>> readSettingsBytes(const SettingsPlaces& places,
                                                           const SettingsFileAccess& access) {
    std::optional<SettingsCopy> beside = access.read(places.besideProgram);
    std::optional<SettingsCopy> user;
    if (!places.inUserFolder.empty()) user = access.read(places.inUserFolder);
    // A copy that carries no options (cut to a few bytes, another version) does not hide one that does.
    const bool besideCounts = beside && carriesOptions(beside->bytes);
    const bool userCounts = user && carriesOptions(user->bytes);
    if (besideCounts && userCounts) return besideIsNewer(*beside, *user) ? beside->bytes : user->bytes;
    if (besideCounts || (beside && !userCounts)) return beside->bytes;
    if (user) return user->bytes;
    return std::nullopt;
}

bool writeSettingsBytes(const SettingsPlaces& places, const SettingsFileAccess& access,
                        std::array<std::uint8_t, SettingsFileSize> bytes) {
    const bool hasUserCopy = !places.inUserFolder.empty();
    const std::optional<SettingsCopy> beside = access.read(places.besideProgram);
    const std::optional<SettingsCopy> user = hasUserCopy ? access.read(places.inUserFolder) : std::nullopt;
    // One past the other copy, or past this one's own number where the other has none.
    auto numbered = [&](const std::optional<SettingsCopy>& own, const std::optional<SettingsCopy>& other,
                        const std::wstring& otherPath) {
        const bool otherUnreadable = !other && !otherPath.empty() && access.exists(otherPath);
        const std::uint8_t base = sequenceOf(other) != 0 ? sequenceOf(other) : sequenceOf(own);
        bytes[SequenceByte] = otherUnreadable ? 0 : nextSequence(base);
        return bytes;
    };
    if (access.replace(places.besideProgram, numbered(beside, user, places.inUserFolder))) return true;
    if (!hasUserCopy || !access.makeFolder(places.userFolder)) return false;
    return access.replace(places.inUserFolder, numbered(user, beside, places.besideProgram));
}

std::array<std::uint8_t, SettingsFileSize> encodeSettings(const JoinOptions& o) {
    std::array<std::uint8_t, SettingsFileSize> bytes{};
    bytes[0] = Version & 0xFF;
    bytes[1] = Version >> 8;
    bytes[2] = Revision & 0xFF;
    bytes[3] = Revision >> 8;
    bytes[4] = flag(o.autoSort);
    bytes[5] = flag(o.appendToFirst);
    bytes[6] = flag(o.clearListAfterJoin);
    bytes[7] = flag(o.alwaysOnTop);
    bytes[8] = flag(o.computeCrc32);
    bytes[9] = flag(o.computeMd5);
    bytes[10] = flag(!o.hashDisabled);
    bytes[11] = flag(o.exitWhenDone);
    bytes[12] = flag(o.openOutputWhenDone);
    bytes[13] = flag(o.autoLoadDisabled);
    bytes[14] = flag(o.recurseSubfolders);
    bytes[15] = flag(o.deletePartsWhenDone);
    bytes[16] = flag(o.openFolderWhenDone);
    bytes[17] = flag(o.useRecycleBin);
    bytes[18] = flag(!o.sortByLastNumberOnly);
    bytes[19] = flag(!o.testMissingParts);
    bytes[20] = flag(!o.testPartSizes);
    bytes[SequenceByte] = 0;
    return bytes;
}

JoinOptions optionsFromSettings(const std::uint8_t* bytes, std::size_t length) {
    JoinOptions o;
    if (!bytes || length < MinimumLength) return o;
    const std::uint16_t version = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    if (version != Version) return o;
    const std::int16_t revision = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8)));
    const std::size_t carried = length < SettingsFileSize ? length : SettingsFileSize;
    // A byte the file has sets its option: `set` when non-zero, the opposite when 0.
    auto read = [&](std::size_t offset, bool& option, bool setWhenNonZero) {
        if (offset < carried) option = (bytes[offset] != 0) == setWhenNonZero;
    };
    read(4, o.autoSort, true);
    read(5, o.appendToFirst, true);
    read(6, o.clearListAfterJoin, true);
    read(7, o.alwaysOnTop, true);
    read(8, o.computeCrc32, true);
    read(9, o.computeMd5, true);
    // Up to revision 4 the byte said "hash disabled"; since then it says "hash available".
    read(10, o.hashDisabled, revision < 5);
    read(11, o.exitWhenDone, true);
    read(12, o.openOutputWhenDone, true);
    read(13, o.autoLoadDisabled, true);
    read(14, o.recurseSubfolders, true);
    read(15, o.deletePartsWhenDone, true);
    read(16, o.openFolderWhenDone, true);
    if (revision >= 6) {
        read(17, o.useRecycleBin, true);
        read(18, o.sortByLastNumberOnly, false);
        read(19, o.testMissingParts, false);
        read(20, o.testPartSizes, false);
    }
    return o;
}
