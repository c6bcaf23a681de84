// libFuzzer target for the joiner's settings reader: any bytes as the settings file. The options
// they give must not depend on bytes past the layout, must survive being written back and read
// again, and must never turn the Recycle Bin off unless the file carries that byte as 0; the
// input's first bits, taken as options, must survive the writer and the reader.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "fuzz_checks.h"
#include "settings_file.h"

namespace {

bool JoinOptions::*const optionFields[] = {
    &JoinOptions::autoSort,           &JoinOptions::appendToFirst,       &JoinOptions::clearListAfterJoin,
    &JoinOptions::alwaysOnTop,        &JoinOptions::computeCrc32,        &JoinOptions::computeMd5,
    &JoinOptions::hashDisabled,       &JoinOptions::exitWhenDone,        &JoinOptions::openOutputWhenDone,
    &JoinOptions::openFolderWhenDone, &JoinOptions::deletePartsWhenDone, &JoinOptions::useRecycleBin,
    &JoinOptions::autoLoadDisabled,   &JoinOptions::recurseSubfolders,   &JoinOptions::sortByLastNumberOnly,
    &JoinOptions::testMissingParts,   &JoinOptions::testPartSizes,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const JoinOptions options = optionsFromSettings(data, size);
    if (size < 8 || data[0] != 1 || data[1] != 0)
        require(options == JoinOptions{}, "options from a file that is not ours");

    // Only the layout's bytes count.
    std::vector<uint8_t> longer(data, data + std::min(size, SettingsFileSize));
    if (size >= SettingsFileSize) {
        longer.push_back(0);
        require(optionsFromSettings(longer.data(), longer.size()) == options, "bytes past the end count");
    }

    // A file that does not carry byte 17 as 0 with a revision that reads it keeps the Recycle Bin.
    const bool revisionReadsIt = size >= 4 && static_cast<int16_t>(data[2] | (data[3] << 8)) >= 6;
    if (!(size > 17 && data[17] == 0 && revisionReadsIt)) require(options.useRecycleBin, "the Recycle Bin went off");

    // Written by the writer and read again, the same options.
    const std::array<uint8_t, SettingsFileSize> written = encodeSettings(options);
    require(optionsFromSettings(written.data(), written.size()) == options, "the settings do not survive writing");

    // Any mix of options, one bit of the input each, survives the writer and the reader.
    JoinOptions mixed;
    for (size_t i = 0; i < std::size(optionFields); ++i)
        mixed.*optionFields[i] = i / 8 < size && (data[i / 8] >> (i % 8) & 1) != 0;
    const std::array<uint8_t, SettingsFileSize> saved = encodeSettings(mixed);
    require(optionsFromSettings(saved.data(), saved.size()) == mixed, "written options read back otherwise");
    return 0;
}
