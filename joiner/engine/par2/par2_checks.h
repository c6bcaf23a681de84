#pragma once
// The checks a recovery set gives one join: every slice of each described part (and of the
// output) hashed as its bytes go by, the last slice zero-padded to the slice size, and each
// described file's whole MD5 where it has no slice checksums (else the slices' MD5s cover all its
// bytes); afterwards which slices are damaged, for the verdict and for repair.
#include "hashes.h"
#include "par2_set.h"
#include "slice_search.h"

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
    std::wstring volumeName;            // the first volume's file name, shown with the results
    std::vector<std::size_t> partFile;  // set file of each list position, or NoPar2File
    std::size_t outputFile = NoPar2File;
    // Where a set of the parts puts each part: the number its set file is named with (movie.mkv.007),
    // else the listed part's own; per list position.
    std::vector<std::uint32_t> partNumber;
    // Files of the set named as parts of this join that the list lacks: their number and set file.
    std::vector<std::pair<std::uint32_t, std::size_t>> missingParts;
    // Files of the set that are not the output's (an .nfo, a sample): checked where a repair needs
    // their slices, never written into the output nor counted against it.
    std::vector<std::size_t> sideFiles;
    // Said on every listed part: a set that could not be used, or a limit that left volumes unread.
    std::wstring setNote;
    std::vector<Par2FileResult> results;  // per set file
    std::vector<bool> checked;            // per set file: its bytes went by in full
    Par2FileWatch part;                   // the described part being copied
    Par2FileWatch output;                 // the output, when described
    SliceSearch outputSearch;             // the output's slices wherever they lie, when it is described
};

// The set in the first part's folder that describes a part or the output (empty when none does),
// each list position and the output matched to its file by content (length and first 16 KiB), else
// by name. A set that describes more bytes than the listed parts and the missing ones can hold is
// not used: the join goes on as without it, and setNote says why.
Par2Checks findPar2Checks(const std::vector<std::wstring>& partPaths, const std::wstring& outputPath, bool append,
                          const ChecksumSource& source);
// The matching itself, of a set already read: contents per list position, then the joined file's
// (absent when appending).
void matchPar2Files(Par2Checks& checks, const std::vector<std::wstring>& partPaths, const std::wstring& outputPath,
                    bool append, const std::vector<Par2Content>& contents);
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
// Whether a file of the set is one the output holds (a part, a missing part or the output itself).
bool par2InOutput(const Par2Checks& checks, std::size_t file);
// How many of the damaged input slices lie in files the output holds.
std::size_t par2OutputSlicesDamaged(const Par2Checks& checks, const Par2Verdict& verdict);
