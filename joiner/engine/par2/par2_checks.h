#pragma once
// The checks a recovery set gives one join: every slice of each described part (and of the
// output) hashed as its bytes go by, the last slice zero-padded to the slice size, and each
// described file's whole MD5 where it has no slice checksums (else the slices' MD5s cover all its
// bytes); afterwards which slices are damaged, for the verdict and for repair.
#include "hashes.h"
#include "par2_set.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t NoPar2File = static_cast<std::size_t>(-1);

// One file's bytes on their way through the slices.
struct Par2FileWatch {
    std::size_t file = NoPar2File;  // index in Par2Set::files
    std::uint64_t seen = 0;         // bytes of it so far
    std::uint64_t slice = 0;        // the slice being hashed
    std::uint64_t inSlice = 0;
    Md5Context sliceMd5{};
    Crc32State sliceCrc = 0;
    Md5Context fileMd5{};
};

struct Par2Checks {
    Par2Set set;
    std::wstring volumeName;  // the first volume's file name, shown with the results
    std::vector<std::size_t> partFile;  // set file of each list position, or NoPar2File
    std::size_t outputFile = NoPar2File;
    std::vector<Par2FileResult> results;  // per set file
    std::vector<bool> checked;            // per set file: its bytes went by in full
    Par2FileWatch part;    // the described part being copied
    Par2FileWatch output;  // the output, when described
};

// The set in the first part's folder that describes a part or the output (empty when none does),
// each list position and the output matched to its file by name.
Par2Checks findPar2Checks(const std::vector<std::wstring>& partPaths, const std::wstring& outputPath, bool append,
                          const ChecksumSource& source);
bool par2Describes(const Par2Checks& checks, std::size_t position);
bool par2DescribesOutput(const Par2Checks& checks);

void beginPar2File(Par2Checks& checks, Par2FileWatch& watch, std::size_t file);
void feedPar2File(Par2Checks& checks, Par2FileWatch& watch, const std::uint8_t* bytes, std::uint32_t length);
// Pads and checks the last slice, counts the slices the bytes never reached, checks the whole MD5.
void endPar2File(Par2Checks& checks, Par2FileWatch& watch);

// Whether a described file that went by matches in full, and how many of its slices are damaged.
bool par2FileMatches(const Par2Checks& checks, std::size_t file);
// The note line shown for a described file: "<volume>:\t <n> of <m> slices damaged" and the like.
std::wstring par2NoteLine(const Par2Checks& checks, std::size_t file);
// The damaged input slices by set-wide number, a file that did not go by counting whole.
Par2Verdict par2Verdict(const Par2Checks& checks);
