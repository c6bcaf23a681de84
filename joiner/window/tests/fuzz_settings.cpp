// libFuzzer target for the joiner's settings reader: any bytes as the settings file. The changes
// it asks for must be valid, in their order, each at most once, and must survive being written
// back and read again; the input's first bits, taken as options, must survive the same.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "fuzz_checks.h"
#include "options_after_changes.h"
#include "settings_file.h"

namespace {

bool JoinOptions::*const optionFields[] = {
    &JoinOptions::autoSort, &JoinOptions::appendToFirst, &JoinOptions::clearListAfterJoin,
    &JoinOptions::alwaysOnTop, &JoinOptions::computeCrc32, &JoinOptions::computeMd5,
    &JoinOptions::hashDisabled, &JoinOptions::exitWhenDone, &JoinOptions::openOutputWhenDone,
    &JoinOptions::openFolderWhenDone, &JoinOptions::deletePartsWhenDone, &JoinOptions::useRecycleBin,
    &JoinOptions::autoLoadDisabled, &JoinOptions::recurseSubfolders, &JoinOptions::sortByLastNumberOnly,
    &JoinOptions::testMissingParts, &JoinOptions::testPartSizes,
};

bool sameOptions(const JoinOptions& a, const JoinOptions& b) {
    for (bool JoinOptions::*field : optionFields)
        if (a.*field != b.*field) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<SettingsChange> changes = settingsChanges(data, size);

    // The enumeration lists the changes in the order they are applied.
    for (size_t i = 0; i < changes.size(); ++i) {
        require(static_cast<int>(changes[i]) >= 0 && changes[i] <= SettingsChange::UncheckTestSizes,
                "a change outside the enumeration");
        if (i > 0) require(changes[i - 1] < changes[i], "changes repeated or out of order");
    }
    if (size < 8 || data[0] != 1 || data[1] != 0) require(changes.empty(), "changes from a file that is not ours");

    // Only the layout's bytes count, and missing ones count as 0.
    std::array<uint8_t, SettingsFileSize> padded{};
    std::copy_n(data, std::min(size, SettingsFileSize), padded.begin());
    if (size >= 8) require(settingsChanges(padded.data(), padded.size()) == changes, "bytes past the end count");

    // Written by the writer and read again, the same changes.
    const std::array<uint8_t, SettingsFileSize> written = encodeSettings(optionsAfter(changes));
    require(settingsChanges(written.data(), written.size()) == changes, "the settings do not survive writing");

    // Any mix of options, one bit of the input each, survives the writer and the reader.
    JoinOptions options;
    for (size_t i = 0; i < std::size(optionFields); ++i)
        options.*optionFields[i] = i / 8 < size && (data[i / 8] >> (i % 8) & 1) != 0;
    const std::array<uint8_t, SettingsFileSize> saved = encodeSettings(options);
    require(sameOptions(optionsAfter(settingsChanges(saved.data(), saved.size())), options),
            "written options read back otherwise");
    return 0;
}
