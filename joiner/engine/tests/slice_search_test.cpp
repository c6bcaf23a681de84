// The search for slices that moved: bytes of a described file with a stretch cut out or put in, fed
// in blocks of several sizes; every whole slice after the change is found where it now lies.
#include "hashes.h"
#include "slice_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::size_t length, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(length);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// A set of one file made from its bytes, as the set's maker hashes each slice: zero-padded.
Par2Set setOf(const Bytes& file, std::uint64_t sliceSize) {
    Par2Set set;
    set.found = true;
    set.sliceSize = sliceSize;
    Par2File described;
    described.described = true;
    described.length = file.size();
    for (std::uint64_t start = 0; start < file.size(); start += sliceSize) {
        Bytes slice(static_cast<std::size_t>(sliceSize), 0);
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(sliceSize, file.size() - start));
        std::memcpy(slice.data(), file.data() + start, take);
        Par2SliceCheck check;
        Md5Context md5;
        md5Begin(md5);
        md5Update(md5, slice.data(), static_cast<std::uint32_t>(slice.size()));
        md5Final(md5, check.md5.data());
        Crc32State crc = crc32Begin();
        crc32Update(crc, slice.data(), static_cast<std::uint32_t>(slice.size()));
        check.crc32 = ~crc;
        described.slices.push_back(check);
    }
    set.files.push_back(described);
    return set;
}

void feed(SliceSearch& search, const Bytes& bytes, std::size_t block) {
    for (std::size_t at = 0; at < bytes.size(); at += block) {
        feedSliceSearch(search, bytes.data() + at, static_cast<std::uint32_t>(std::min(block, bytes.size() - at)));
    }
    endSliceSearch(search);
}

TEST(SliceSearch, SlicesAfterACutOrAnInsertionAreFoundWhereTheyLie) {
    constexpr std::uint64_t S = 256;
    const Bytes file = randomBytes(20 * S + 100, 3);  // 21 slices, the last of 100 bytes
    struct Case {
        const char* name;
        std::size_t at;   // where the stretch is cut out or put in
        std::size_t cut;  // bytes cut out there
        std::size_t put;  // random bytes put in there
    };
    const Case cases[] = {
        {"intact: no search", 0, 0, 0},
        {"a part missing in the middle of a slice", 3 * S + 17, 5 * S + 40, 0},
        {"a part cut short at a slice's start", 4 * S, 2 * S, 0},
        {"a stretch missing just before the short last slice", 18 * S + 5, 2 * S - 5, 0},
        {"bytes put in", 7 * S + 1, 0, 33},
        {"a slice's worth put in at a slice's start", 2 * S, 0, S},
        {"the first byte missing", 0, 1, 0},
    };
    const std::size_t blocks[] = {1, 7, 256, 65536};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes joined(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(c.at));
        const Bytes extra = randomBytes(c.put, 99);
        joined.insert(joined.end(), extra.begin(), extra.end());
        joined.insert(joined.end(), file.begin() + static_cast<std::ptrdiff_t>(c.at + c.cut), file.end());
        const bool intact = c.cut == 0 && c.put == 0;
        const Par2Set set = setOf(file, S);
        for (std::size_t block : blocks) {
            SCOPED_TRACE(block);
            SliceSearch search;
            ASSERT_TRUE(beginSliceSearch(search, set, set.files[0]));
            feed(search, joined, block);
            if (intact) {
                EXPECT_FALSE(search.searching);
            }
            for (std::size_t slice = 0; slice < search.foundAt.size(); ++slice) {
                SCOPED_TRACE(slice);
                const std::uint64_t start = slice * S;
                // Slices in their places before the change are never searched for; those that
                // held cut bytes are gone.
                const bool moved = !intact && slice >= c.at / S && start >= c.at + c.cut;
                EXPECT_EQ(search.foundAt[slice], moved ? start - c.cut + c.put : NotFoundSlice);
            }
        }
    }
}

TEST(SliceSearch, RepeatedSlicesAreFoundWithoutHashingEveryWindow) {
    constexpr std::uint64_t S = 512;
    // A random slice, forty slices of zeros, three random ones; 100 bytes cut from the first: every
    // zero window then matches all forty zero slices.
    Bytes file = randomBytes(S, 4);
    file.resize(41 * S, 0);
    const Bytes tail = randomBytes(3 * S, 5);
    file.insert(file.end(), tail.begin(), tail.end());
    Bytes joined(file.begin(), file.begin() + 10);
    joined.insert(joined.end(), file.begin() + 10 + 100, file.end());
    const Par2Set set = setOf(file, S);
    SliceSearch search;
    ASSERT_TRUE(beginSliceSearch(search, set, set.files[0]));
    feed(search, joined, 4096);
    EXPECT_EQ(search.foundAt[0], NotFoundSlice);
    // Any zero window will do for a zero slice.
    for (std::size_t slice = 1; slice <= 40; ++slice) EXPECT_NE(search.foundAt[slice], NotFoundSlice) << slice;
    for (std::size_t slice = 41; slice < 44; ++slice) EXPECT_EQ(search.foundAt[slice], slice * S - 100);
    EXPECT_EQ(search.failedBytes, 0u);
    // A window overlapping a hit is not looked at: about one slice hashed per slice of bytes.
    EXPECT_LE(search.hashedBytes, joined.size() + S);
}

TEST(SliceSearch, CrcsThatMatchEverywhereCostLinearWork) {
    constexpr std::uint64_t S = 1024;
    // A crafted set: every slice has the CRC of a zero window but another MD5, over bytes of zeros.
    Bytes file(64 * S, 0);
    Par2Set set = setOf(file, S);
    for (Par2SliceCheck& check : set.files[0].slices) check.md5[0] ^= 1;
    Bytes joined(256 * S + 1, 0);
    joined[0] = 1;  // the first slice no longer matches in its place: the search begins
    SliceSearch search;
    ASSERT_TRUE(beginSliceSearch(search, set, set.files[0]));
    feed(search, joined, 65536);
    EXPECT_TRUE(search.searching);
    EXPECT_LE(search.hashedBytes, 2 * (joined.size() - S) + 5 * S);
    EXPECT_EQ(std::count(search.foundAt.begin(), search.foundAt.end(), NotFoundSlice), 64);
}

TEST(SliceSearch, FilesItCannotSearchAreLeftAlone) {
    const Bytes file = randomBytes(1000, 1);
    Par2Set set = setOf(file, 100);
    Par2File noChecks = set.files[0];
    noChecks.slices.clear();
    Par2Set huge = set;
    huge.sliceSize = MaxSearchedSliceSize + 4;
    SliceSearch search;
    EXPECT_FALSE(beginSliceSearch(search, set, noChecks));
    EXPECT_FALSE(beginSliceSearch(search, huge, huge.files[0]));
    EXPECT_FALSE(search.active);
    feed(search, file, 64);  // an inactive search takes bytes and finds nothing
    EXPECT_EQ(search.foundAt.size(), 0u);
}

}  // namespace
