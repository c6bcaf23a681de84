#pragma once
// A PAR 2.0 recovery set read from the .par2 volumes next to the first part: what its packets say
// about the files it describes (whole-file MD5, length, an MD5 and CRC-32 per slice) and where its
// recovery slices lie. The volumes are outside input: a damaged packet is passed over, never trusted.
#include "checksum_files.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Par2Hash = std::array<std::uint8_t, 16>;

// The MD5 and CRC-32 of one input slice, the last slice of a file zero-padded to the slice size.
struct Par2SliceCheck {
    Par2Hash md5{};
    std::uint32_t crc32 = 0;
};

struct Par2File {
    Par2Hash id{};
    bool described = false;  // its file description packet was read; else only id is known
    Par2Hash md5{};
    Par2Hash md5First16k{};
    std::uint64_t length = 0;
    std::string name;  // bytes as in the packet, trailing NULs removed
    // One per slice (ceil(length / sliceSize) of them) once its slice checksum packet was read;
    // empty where none was.
    std::vector<Par2SliceCheck> slices;
};

// A recovery slice: sliceSize bytes at offset in volumes[volume]. Only its place is kept.
struct Par2RecoverySlice {
    std::uint32_t exponent = 0;
    std::size_t volume = 0;
    std::uint64_t offset = 0;
};

// Input slices are numbered across the recovery set's files in the order of `files` (the main
// packet's order, which is by file id), from 0, each file's slices in order: file k's first slice
// is the sum of the slice counts of files 0..k-1. The recovery constants follow this numbering.
struct Par2Set {
    bool found = false;  // a main packet was read and some described file is a part or the output
    // A limit left volumes of the folder unread: the set may be another than the parts' own, or
    // lack some of its packets. Also set when no set was found.
    bool partlyRead = false;
    Par2Hash id{};
    std::uint64_t sliceSize = 0;
    std::vector<Par2File> files;              // the recovery set's files, in the main packet's order
    std::vector<std::wstring> volumes;        // paths of the volumes that gave packets of this set
    std::vector<Par2RecoverySlice> recovery;  // by exponent, each exponent once
};

// At most this many input slices and recovery slices are taken from a set (the format's limits);
// slices past them are left out.
constexpr std::uint64_t MaxPar2InputSlices = 32768;
constexpr std::size_t MaxPar2RecoverySlices = 65535;
// A set with larger slices is not read: checking a file's last slice hashes it padded to the full
// slice size, so a crafted size would make that endless. 32,768 slices of this size cover 32 TiB.
constexpr std::uint64_t MaxPar2SliceSize = std::uint64_t{1} << 30;
// At most this many volumes of the chosen set are read, and at most this many .par2 files of a folder
// looked at (their first packet's header only, unless they are the set's).
constexpr std::size_t MaxPar2Volumes = 256;
constexpr std::size_t MaxPar2FolderVolumes = 4096;
// A set that no volume named after the join's files gives is looked for in the smallest volume of
// each other set of the folder, while those hold at most this much.
constexpr std::uint64_t MaxPar2SearchBytes = 64u << 20;

// Slices of a described file: ceil(length / sliceSize); 0 for a file not described.
std::uint64_t par2SliceCount(const Par2Set& set, const Par2File& file);
// Number of the first input slice of files[index] (see Par2Set); the total past the last file.
std::uint64_t par2FirstSlice(const Par2Set& set, std::size_t index);
// Whether every file of the recovery set is described with its slice checksums: only then are the
// input slice numbers known for every file and a repair possible.
bool par2SetComplete(const Par2Set& set);

// What the set describes of a file it is matched to by content: its length and first 16 KiB's MD5.
struct Par2Content {
    std::uint64_t length = 0;
    Par2Hash md5First16k{};
};

// The files a join holds, for choosing its set: their names (without folders, matched as the
// checksum files match them: UTF-8 or ANSI, case ignored) and, read only once some set is to be
// weighed, their contents.
struct Par2Wanted {
    std::vector<std::wstring> names;
    std::function<std::vector<Par2Content>()> contents;
};

// Whether a described file is the file of this content.
bool par2SameContent(const Par2File& file, const Par2Content& content);

// Reads the recovery set of the join's files from the .par2 volumes in the folder of firstPart: the
// volumes named after a wanted name's base (movie.mkv.par2, movie.vol0+1.par2 for movie.mkv.001),
// then the other volumes of the same set id; only where those give no set, each other set's smallest
// volume. Of the sets that describe a wanted file, the one most of whose files match the contents
// wins, then the one naming most of them. Other sets' volumes are read no further than their first
// packet's header.
Par2Set readPar2Set(const std::wstring& firstPart, const Par2Wanted& wanted, const ChecksumSource& source);
Par2Set readPar2Set(const std::wstring& firstPart, const std::vector<std::wstring>& names,
                    const ChecksumSource& source);

// What the copy pass found for one file of the set, in the order of Par2Set::files.
struct Par2FileResult {
    bool present = false;  // the join copied this file (it is a listed part, or the output)
    // Its length is the described one and every slice matches (or, for a file without slice
    // checksums, its whole-file MD5 equals the description's).
    bool md5Match = false;
    std::vector<std::uint32_t> badSlices;  // damaged slices, as numbers within this file, ascending
};

// The copy pass's result for a set: per file, and the damaged input slices by set-wide number
// (absent files count all their slices), ascending.
struct Par2Verdict {
    std::vector<Par2FileResult> files;
    std::vector<std::uint32_t> badInputSlices;
};
