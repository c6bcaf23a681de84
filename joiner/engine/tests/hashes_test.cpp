#include "hashes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::string md5Of(const std::string& text) {
    Md5Context context;
    md5Begin(context);
    md5Update(context, text.data(), static_cast<std::uint32_t>(text.size()));
    return md5FinalText(context);
}

std::string crcOf(const void* bytes, std::size_t length) {
    Crc32State state = crc32Begin();
    crc32Update(state, bytes, static_cast<std::uint32_t>(length));
    return crc32Text(state);
}

// Deterministic bytes without a pattern the hashes might be blind to.
std::vector<std::uint8_t> noise(std::size_t length, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(length);
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

TEST(Md5, Rfc1321TestSuite) {
    struct Case {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) EXPECT_EQ(md5Of(c.input), c.digest) << c.input;
}

TEST(Md5, PaddingBoundaries) {
    // Lengths around the 56-byte padding limit and the 64-byte block.
    struct Case {
        std::size_t length;
        const char* digest;
    } cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},
        {56, "3b0c8ac703f828b04c6c197006d17218"},
        {57, "652b906d60af96844ebd21b674f35e93"},
        {63, "b06521f39153d618550606be297466d5"},
        {64, "014842d480b571495a4a0363793f7367"},
        {65, "c743a45e0d2e6a95cb859adae0248435"},
    };
    for (const Case& c : cases) EXPECT_EQ(md5Of(std::string(c.length, 'a')), c.digest) << c.length;
}

TEST(Crc32, CheckValueAndEmptyInput) {
    EXPECT_EQ(crcOf("123456789", 9), "cbf43926");
    EXPECT_EQ(crcOf("", 0), "00000000");
    EXPECT_EQ(crcOf("The quick brown fox jumps over the lazy dog", 43), "414fa339");
    // Leading zeros are kept.
    EXPECT_EQ(crc32Text(~0x0000abcdu), "0000abcd");
}

TEST(Crc32, EveryPathEqualsOneLookupPerByte) {
    std::vector<std::uint8_t> data = noise(70000, 7);
    // Every length up to a few rounds of either folding path, at several alignments, and long inputs.
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 1100; ++n) lengths.push_back(n);
    for (std::size_t n : {1023u, 1024u, 4097u, 65535u, 65536u, 70000u - 16u}) lengths.push_back(n);
    for (std::size_t offset : {0u, 1u, 3u, 8u, 15u}) {
        for (std::size_t length : lengths) {
            Crc32State fast = 0x12345678u;
            Crc32State slow = 0x12345678u;
            crc32Update(fast, data.data() + offset, static_cast<std::uint32_t>(length));
            crc32UpdateBytewise(slow, data.data() + offset, static_cast<std::uint32_t>(length));
            ASSERT_EQ(fast, slow) << "offset " << offset << " length " << length;
        }
    }
}

TEST(Hashes, ChunkingDoesNotChangeTheResult) {
    std::vector<std::uint8_t> data = noise(200003, 11);
    std::vector<std::size_t> chunkSizes = {1, 7, 63, 64, 65, 4096, 65536, data.size()};
    std::string crcWhole, md5Whole;
    for (std::size_t chunk : chunkSizes) {
        Crc32State crc = crc32Begin();
        Md5Context md5;
        md5Begin(md5);
        for (std::size_t at = 0; at < data.size(); at += chunk) {
            std::uint32_t length = static_cast<std::uint32_t>(std::min(chunk, data.size() - at));
            crc32Update(crc, data.data() + at, length);
            md5Update(md5, data.data() + at, length);
            crc32Update(crc, data.data(), 0);  // an empty update changes nothing
            md5Update(md5, nullptr, 0);
        }
        if (crcWhole.empty()) {
            crcWhole = crc32Text(crc);
            md5Whole = md5FinalText(md5);
        } else {
            EXPECT_EQ(crc32Text(crc), crcWhole) << chunk;
            EXPECT_EQ(md5FinalText(md5), md5Whole) << chunk;
        }
    }
    Crc32State slow = crc32Begin();
    crc32UpdateBytewise(slow, data.data(), static_cast<std::uint32_t>(data.size()));
    EXPECT_EQ(crc32Text(slow), crcWhole);
}

TEST(Md5, BitCountCarriesIntoTheHighWord) {
    Md5Context context;
    md5Begin(context);
    context.count[0] = 0xFFFFFFF8u;  // one byte short of 2^32 bits
    std::uint8_t byte = 'x';
    md5Update(context, &byte, 1);
    md5Update(context, &byte, 1);
    EXPECT_EQ(context.count[0], 8u);
    EXPECT_EQ(context.count[1], 1u);
}

}  // namespace
