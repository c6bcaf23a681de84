#include "hashes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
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
        {55, "ef1772b6dff9a122358552954ad0df65"}, {56, "3b0c8ac703f828b04c6c197006d17218"},
        {57, "652b906d60af96844ebd21b674f35e93"}, {63, "b06521f39153d618550606be297466d5"},
        {64, "014842d480b571495a4a0363793f7367"}, {65, "c743a45e0d2e6a95cb859adae0248435"},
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

// Both digests through one interface, on the instructions' path (where the processor has them) or
// the portable one.
struct ShaKind {
    const char* name;
    const char* tool;  // the system's command for the same digest
    std::string (*digest)(bool portable, const std::vector<std::pair<const std::uint8_t*, std::size_t>>& pieces);
};

template <typename Context, void (*Begin)(Context&), void (*BeginPortable)(Context&),
          void (*Update)(Context&, const void*, std::uint32_t), std::string (*Final)(Context&)>
std::string digestOf(bool portable, const std::vector<std::pair<const std::uint8_t*, std::size_t>>& pieces) {
    Context context;
    if (portable) {
        BeginPortable(context);
    } else {
        Begin(context);
    }
    for (const auto& [bytes, length] : pieces) Update(context, bytes, static_cast<std::uint32_t>(length));
    return Final(context);
}

const ShaKind shaKinds[] = {
    {"SHA-256", "sha256sum", digestOf<Sha256Context, sha256Begin, sha256BeginPortable, sha256Update, sha256FinalText>},
    {"SHA-1", "sha1sum", digestOf<Sha1Context, sha1Begin, sha1BeginPortable, sha1Update, sha1FinalText>},
};

std::string shaOf(const ShaKind& kind, bool portable, const std::string& text) {
    return kind.digest(portable, {{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}});
}

// The paths this machine can take: the portable one always, the instructions where it has them.
std::vector<bool> shaPaths() {
    if (shaUsesProcessorInstructions()) return {true, false};
    return {true};
}

TEST(Sha, Fips180TestVectors) {
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const std::string threeBlocks =
        "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrs"
        "tu";
    const std::string millionA(1000000, 'a');
    struct Case {
        const std::string* input;
        const char* sha256;
        const char* sha1;
    };
    const std::string abc = "abc", empty;
    const Case cases[] = {
        {&abc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {&empty, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {&twoBlocks, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {&threeBlocks, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1",
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {&millionA, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
         "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (bool portable : shaPaths()) {
        for (const Case& c : cases) {
            SCOPED_TRACE((portable ? "portable, " : "instructions, ") + std::to_string(c.input->size()) + " bytes");
            EXPECT_EQ(shaOf(shaKinds[0], portable, *c.input), c.sha256);
            EXPECT_EQ(shaOf(shaKinds[1], portable, *c.input), c.sha1);
        }
    }
}

// Lengths around the padding limit and the block, and some longer ones.
std::vector<std::size_t> shaLengths() {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
    for (std::size_t blocks : {4u, 15u, 16u, 17u, 1024u, 1025u}) {
        for (std::size_t n : {blocks * 64 - 9, blocks * 64 - 8, blocks * 64 - 1, blocks * 64, blocks * 64 + 1}) {
            lengths.push_back(n);
        }
    }
    lengths.push_back(200003);
    return lengths;
}

TEST(Sha, SplitFeedsGiveTheOneCallDigest) {
    const std::vector<std::uint8_t> data = noise(200003, 5);
    // Uneven pieces that cross and end at block boundaries and the 56-byte padding limit.
    const std::vector<std::vector<std::size_t>> splits = {
        {1}, {55, 1, 8}, {63, 1}, {64}, {65, 63}, {3, 61, 64, 129}, {7, 0, 193, 56}, {65536}, {4095, 1, 65535}};
    for (const ShaKind& kind : shaKinds) {
        for (bool portable : shaPaths()) {
            for (std::size_t length : shaLengths()) {
                const std::string whole = kind.digest(portable, {{data.data(), length}});
                for (const std::vector<std::size_t>& split : splits) {
                    // Long inputs only in pieces of a few blocks: small ones are covered by the short inputs.
                    if (length > 4096 && *std::max_element(split.begin(), split.end()) < 128) continue;
                    std::vector<std::pair<const std::uint8_t*, std::size_t>> pieces;
                    std::size_t at = 0;
                    for (std::size_t i = 0; at < length; ++i) {
                        const std::size_t piece = std::min(split[i % split.size()], length - at);
                        pieces.emplace_back(data.data() + at, piece);
                        at += piece;
                    }
                    ASSERT_EQ(kind.digest(portable, pieces), whole)
                        << kind.name << (portable ? " portable" : " instructions") << ", length " << length
                        << ", split starting " << split[0];
                }
            }
        }
    }
}

#ifndef _WIN32
// What the system's tool says of each file: the digest by file name.
std::map<std::string, std::string> toolDigests(const std::string& tool, const std::filesystem::path& folder) {
    std::map<std::string, std::string> digests;
    const std::string command = tool + " '" + folder.string() + "'/* 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return digests;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        const std::size_t gap = text.find("  ");
        if (gap == std::string::npos) continue;
        std::string path = text.substr(gap + 2);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        digests[std::filesystem::path(path).filename().string()] = text.substr(0, gap);
    }
    pclose(pipe);
    return digests;
}
#endif

TEST(Sha, SameDigestsAsTheSystemsTools) {
#ifdef _WIN32
    GTEST_SKIP() << "sha256sum and sha1sum are tools of the native build's system";
#else
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("sha_tools_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::uint32_t seed = 100;
    for (std::size_t length : shaLengths()) {
        std::vector<std::uint8_t> bytes = noise(length, seed++);
        const std::string name = "len" + std::to_string(length);
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        files[name] = std::move(bytes);
    }
    for (const ShaKind& kind : shaKinds) {
        const std::map<std::string, std::string> expected = toolDigests(kind.tool, folder);
        ASSERT_EQ(expected.size(), files.size()) << kind.tool << " did not hash every file";
        for (bool portable : shaPaths()) {
            for (const auto& [name, bytes] : files) {
                EXPECT_EQ(kind.digest(portable, {{bytes.data(), bytes.size()}}), expected.at(name))
                    << kind.name << (portable ? " portable, " : " instructions, ") << name;
            }
        }
    }
    std::filesystem::remove_all(folder);
#endif
}

}  // namespace
