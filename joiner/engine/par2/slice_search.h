#pragma once
// Slices of a described file found wherever they now sit in the bytes the copy pass joined: a part
// missing or cut short moves every slice after it. While the slices lie in their places only each
// slice's CRC-32 is followed, which costs little beside the slice checks. From the first slice that
// does not match on, a window of a slice's length slides over the bytes with a rolling CRC-32 against
// the file's slice CRCs, and each hit is confirmed with the slice's MD5; after a hit the next
// slice's window is hashed whole, so that a run of moved slices costs what slices in place do. The
// file's short last slice is looked for at the end of the bytes, zero-padded as the set hashed it.
#include "crc32_window.h"
#include "par2_set.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

constexpr std::uint64_t NotFoundSlice = UINT64_MAX;
// The search keeps the last slice's worth of bytes: sets with larger slices are not searched.
constexpr std::uint64_t MaxSearchedSliceSize = 64u << 20;

struct SliceSearch {
    bool active = false;  // the file has slice checksums and the bytes kept fit in memory
    std::uint64_t sliceSize = 0;
    std::uint64_t fileLength = 0;
    std::vector<Par2SliceCheck> slices;
    // Where each slice of the file was found in the bytes, or NotFoundSlice. A slice that lies in
    // its place is found there only once the search has begun.
    std::vector<std::uint64_t> foundAt;

    // The last sliceSize bytes, a ring; next is where the next byte goes (the window's first byte).
    std::unique_ptr<std::uint8_t[]> kept;
    std::uint64_t next = 0;
    std::uint64_t seen = 0;
    bool searching = false;         // a slice stopped matching in its place
    bool rolling = false;           // the window slides a byte at a time; else it is hashed whole
    std::uint64_t windowEnd = 0;    // where the window hashed whole ends
    std::uint64_t searchStart = 0;  // bytes seen when the search began
    Crc32State crc = 0;             // of the window so far
    std::unique_ptr<Crc32Window> window;
    std::vector<std::uint64_t> filter;                           // a bit per low 20 bits of the slices' CRCs
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byCrc;  // (CRC, slice), sorted
    std::uint64_t lastSlice = NotFoundSlice, lastAt = 0;         // the last slice found and where
    std::uint64_t hashedBytes = 0;                               // hashed to confirm hits
    std::uint64_t failedBytes = 0;                               // of those, for hits whose MD5 did not match
};

// Prepares the search for one described file of the set; false (and inactive) when it has no
// slice checksums or its slices are too large.
bool beginSliceSearch(SliceSearch& search, const Par2Set& set, const Par2File& file);
void feedSliceSearch(SliceSearch& search, const std::uint8_t* bytes, std::uint32_t length);
// After the last byte: the short last slice at the end of the bytes.
void endSliceSearch(SliceSearch& search);
