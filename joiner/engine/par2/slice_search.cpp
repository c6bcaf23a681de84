#include "slice_search.h"

#include "hashes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr unsigned FilterBits = 20;
constexpr std::uint32_t FilterMask = (1u << FilterBits) - 1;

// Zeros for the padding of the short last slice.
const std::uint8_t zeros[4096] = {};

bool filterHas(const SliceSearch& search, std::uint32_t crc) {
    const std::uint32_t bit = crc & FilterMask;
    return (search.filter[bit >> 6] >> (bit & 63)) & 1;
}

// The last `back` bytes kept, oldest first, through `use`.
template <typename Use>
void keptBytes(const SliceSearch& search, std::uint64_t back, Use use) {
    const std::uint64_t size = search.sliceSize;
    const std::uint64_t start = (search.next + size - back) % size;
    const std::uint64_t first = std::min(back, size - start);
    use(search.kept.get() + start, first);
    if (first < back) use(search.kept.get(), back - first);
}

void md5Of(Md5Context& md5, const std::uint8_t* bytes, std::uint64_t length) {
    while (length > 0) {
        const auto step = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, 1u << 30));
        md5Update(md5, bytes, step);
        bytes += step;
        length -= step;
    }
}

// Failed confirmations may hash at most twice the bytes searched (and a few slices more), so that a
// crafted set whose CRCs match everywhere cannot make the search quadratic.
bool withinBudget(const SliceSearch& search) {
    const std::uint64_t searched = search.seen - search.searchStart;
    return search.failedBytes <= 2 * searched + 4 * search.sliceSize;
}

// The window ending at the last byte against the slices whose CRC it has.
void checkWindow(SliceSearch& search) {
    const std::uint32_t crc = ~search.crc;
    auto range = std::equal_range(search.byCrc.begin(), search.byCrc.end(), std::make_pair(crc, 0u),
                                  [](const auto& a, const auto& b) { return a.first < b.first; });
    if (range.first == range.second) return;
    const std::uint64_t at = search.seen - search.sliceSize;
    bool expected = false;  // the slice after the last one found, right after it
    for (auto it = range.first; it != range.second; ++it) {
        expected = expected || (search.lastSlice != NotFoundSlice && it->second == search.lastSlice + 1 &&
                                at == search.lastAt + search.sliceSize);
    }
    if (!expected && !withinBudget(search)) return;
    Md5Context md5;
    md5Begin(md5);
    keptBytes(search, search.sliceSize, [&](const std::uint8_t* p, std::uint64_t n) { md5Of(md5, p, n); });
    search.hashedBytes += search.sliceSize;
    Par2Hash digest;
    md5Final(md5, digest.data());
    bool hit = false;
    for (auto it = range.first; it != range.second; ++it) {
        if (search.slices[it->second].md5 != digest) continue;
        if (!hit) {
            search.lastSlice = it->second;
            search.lastAt = at;
        }
        hit = true;
        if (search.foundAt[it->second] == NotFoundSlice) search.foundAt[it->second] = at;
    }
    if (hit) {
        // The next slice likely begins where this one ends: that window is hashed whole, as the
        // slices in their places are, and no window overlapping this one is looked at.
        search.rolling = false;
        search.windowEnd = search.seen + search.sliceSize;
        search.crc = crc32Begin();
    } else {
        search.failedBytes += search.sliceSize;
    }
}

void keep(SliceSearch& search, const std::uint8_t* bytes, std::uint64_t length) {
    while (length > 0) {
        const std::uint64_t step = std::min(length, search.sliceSize - search.next);
        std::memcpy(search.kept.get() + search.next, bytes, static_cast<std::size_t>(step));
        search.next = (search.next + step) % search.sliceSize;
        bytes += step;
        length -= step;
    }
}

// A window hashed whole went by: a slice in its place, or the one after a slice just found. The
// search begins at the first slice that does not match in its place, and rolls on from any window
// that holds no slice.
void endWholeWindow(SliceSearch& search) {
    if (!search.searching) {
        const std::uint64_t slice = search.seen / search.sliceSize - 1;
        const bool fullSlice = (slice + 1) * search.sliceSize <= search.fileLength;
        if (fullSlice && ~search.crc == search.slices[slice].crc32) {
            search.crc = crc32Begin();
            search.windowEnd += search.sliceSize;
            return;
        }
        search.searching = true;
        search.searchStart = search.seen;
    }
    search.rolling = true;  // unless checkWindow finds a slice here
    if (filterHas(search, ~search.crc)) checkWindow(search);
}

}  // namespace

bool beginSliceSearch(SliceSearch& search, const Par2Set& set, const Par2File& file) {
    search = SliceSearch();
    if (file.slices.empty() || set.sliceSize == 0 || set.sliceSize > MaxSearchedSliceSize) return false;
    search.kept.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(set.sliceSize)]);
    search.window.reset(new (std::nothrow) Crc32Window);
    if (!search.kept || !search.window) return false;
    crc32WindowFor(*search.window, set.sliceSize);
    search.sliceSize = set.sliceSize;
    search.fileLength = file.length;
    search.slices = file.slices;
    search.foundAt.assign(file.slices.size(), NotFoundSlice);
    search.filter.assign((std::size_t{1} << FilterBits) / 64, 0);
    for (std::size_t slice = 0; slice < file.slices.size(); ++slice) {
        const std::uint32_t crc = file.slices[slice].crc32;
        search.byCrc.emplace_back(crc, static_cast<std::uint32_t>(slice));
        search.filter[(crc & FilterMask) >> 6] |= std::uint64_t{1} << (crc & 63);
    }
    std::sort(search.byCrc.begin(), search.byCrc.end());
    search.crc = crc32Begin();
    search.windowEnd = set.sliceSize;
    search.active = true;
    return true;
}

void feedSliceSearch(SliceSearch& search, const std::uint8_t* bytes, std::uint32_t length) {
    if (!search.active) return;
    const Crc32Window& window = *search.window;
    std::uint8_t* kept = search.kept.get();
    const std::uint64_t size = search.sliceSize;
    while (length > 0) {
        if (!search.rolling) {
            const auto step =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(length, search.windowEnd - search.seen));
            keep(search, bytes, step);
            crc32Update(search.crc, bytes, step);
            search.seen += step;
            bytes += step;
            length -= step;
            if (search.seen == search.windowEnd) endWholeWindow(search);
            continue;
        }
        std::uint32_t i = 0;
        while (i < length && search.rolling) {
            const std::uint8_t in = bytes[i++];
            const std::uint8_t out = kept[search.next];
            kept[search.next] = in;
            if (++search.next == size) search.next = 0;
            search.crc = crc32Slide(window, search.crc, out, in);
            ++search.seen;
            if (filterHas(search, ~search.crc)) checkWindow(search);
        }
        bytes += i;
        length -= i;
    }
}

void endSliceSearch(SliceSearch& search) {
    // Bytes that never left the slices' places, and were as many as the file's, moved nothing.
    if (!search.active || (!search.searching && search.seen == search.fileLength)) return;
    const std::uint64_t tail = search.fileLength % search.sliceSize;
    const std::size_t last = search.slices.size() - 1;
    if (tail == 0 || search.foundAt[last] != NotFoundSlice || search.seen < tail) return;
    Md5Context md5;
    md5Begin(md5);
    Crc32State crc = crc32Begin();
    keptBytes(search, tail, [&](const std::uint8_t* p, std::uint64_t n) {
        md5Of(md5, p, n);
        crc32Update(crc, p, static_cast<std::uint32_t>(n));
    });
    for (std::uint64_t left = search.sliceSize - tail; left > 0;) {
        const auto step = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, sizeof zeros));
        md5Update(md5, zeros, step);
        crc32Update(crc, zeros, step);
        left -= step;
    }
    Par2Hash digest;
    md5Final(md5, digest.data());
    if (~crc == search.slices[last].crc32 && digest == search.slices[last].md5) {
        search.foundAt[last] = search.seen - tail;
    }
}
