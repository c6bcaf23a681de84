#pragma once
// The checksum checks of one join: which parts (and whether the output) the checksum files next to
// the first part list, each listed part's hashes computed while it is copied, and the verdict.
#include "checksum_files.h"
#include "hashes.h"
#include "par2_checks.h"
#include "part_list.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t NoChecksumTarget = static_cast<std::size_t>(-1);

struct PartChecksums {
    ChecksumTargets targets;
    std::vector<std::size_t> partTarget;  // target of each list position
    std::size_t outputTarget = NoChecksumTarget;
    std::wstring outputName;  // without its folder
    bool listed = false;      // some part or the output is listed
    // Hashes computed per target, one text per kind; empty where none was asked for.
    std::vector<std::array<std::string, 4>> computed;
    // The part being copied.
    std::size_t current = NoChecksumTarget;
    Crc32State crc = 0;
    Md5Context md5{};
    Sha256Context sha256{};
    Sha1Context sha1{};
    // The output's SHA digests, computed only when a checksum file lists them (its CRC-32 and MD5
    // are the join's own whole-file hashes); fed apart from the parts' hashes, beside those.
    bool outputSha256 = false;
    bool outputSha1 = false;
    Sha256Context outputSha256Context{};
    Sha1Context outputSha1Context{};
    // The recovery set that describes parts or the output, checked slice by slice.
    Par2Checks par2;
};

// Looks the parts and the output up in every checksum file (.sfv, .md5, SHA-256 and SHA-1) of the
// first part's folder, whatever the window shows, and in its .par2 volumes. When appending, the
// output is the joined first part, listed under the name a new output would have (the first
// part's name without its number); recovery sets describe only a new output.
PartChecksums findPartChecksums(const PartList& parts, const std::wstring& outputPath, bool append,
                                const ChecksumSource& source);
// Whether the output's CRC-32 or MD5 is listed, so that the join computes it even when it shows none.
bool outputCrcListed(const PartChecksums& checks);
bool outputMd5Listed(const PartChecksums& checks);
// Whether a checksum file lists the output at all (when appending, the first part's own bytes are
// then read again for it).
bool outputListed(const PartChecksums& checks);
// Whether the part at a list position is listed or described by a recovery set (its content must
// pass through the checks).
bool partListed(const PartChecksums& checks, std::size_t position);

// Around the copy of the part at a list position. Every block of the output goes through
// feedPartChecksums, in order: it feeds the current part's listed hashes.
void beginPartChecksums(PartChecksums& checks, std::size_t position);
void feedPartChecksums(PartChecksums& checks, const std::uint8_t* bytes, std::uint32_t length);
void endPartChecksums(PartChecksums& checks);

struct ChecksumVerdict {
    bool checked = false;  // something was listed and compared
    bool allMatch = true;
    std::wstring firstBad;          // file name of the first bad part, else of the output
    std::size_t damagedSlices = 0;  // of the first bad file, when a recovery set describes it
};

// After a complete copy: the output's hashes as the join computed them (empty when not computed).
ChecksumVerdict checksumVerdict(PartChecksums& checks, const PartList& parts, const std::string& outputCrc,
                                const std::string& outputMd5);
std::wstring checksumStatusText(const ChecksumVerdict& verdict);
// The status after a join that rebuilt damaged or missing slices from a recovery set.
std::wstring repairedStatusText(std::uint64_t slicesRebuilt);

// Sets "checksum ok" or "checksum bad" and the tooltip lines on each listed entry that is not in error.
void applyChecksumResults(PartList& parts, const PartChecksums& checks);
// Entries that show a result of an earlier join ("checksum ok", "checksum bad", "repaired", or a note
// on an "ok" one) go back to "ok" without a note.
bool hasChecksumResults(const PartList& parts);
void clearChecksumResults(PartList& parts);
