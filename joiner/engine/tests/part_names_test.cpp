#include "part_names.h"

#include <gtest/gtest.h>

namespace {

TEST(OrdinalFromPath, LastDigitRunOfTheFileName) {
    struct Case {
        const wchar_t* path;
        std::uint32_t ordinal;
    } cases[] = {
        {L"D:\\parts\\movie.avi.001", 1},
        {L"D:\\parts\\movie.part07.rar", 7},
        {L"D:\\parts\\file2.part10.rar", 10},
        {L"D:\\2011\\backup.zip", 0},
        {L"D:\\x\\a1b2c3", 3},
        {L"D:\\x\\scan123456.tif", 123456},
        {L"D:\\x\\x.0123", 123},
        {L"D:\\x\\x.000", 0},
        {L"12345", 12345},
        {L"", 0},
        {L"D:\\x\\", 0},
        {L"D:\\x\\x.4294967295", 4294967295u},
        // Too long for 32 bits: the largest ordinal, so it still sorts last.
        {L"D:\\x\\x.4294967296", 4294967295u},
        {L"D:\\x\\x.99999999999999999999999", 4294967295u},
        {L"D:\\x\\x.000000000000000000042", 42},
        // Only ASCII digits count.
        {L"D:\\x\\x.\u0661\u0662", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ordinalFromPath(c.path), c.ordinal) << c.path;
}

TEST(FormatSizeText, BytesKilobytesMegabytesTruncated) {
    struct Case {
        std::uint64_t size;
        const wchar_t* text;
    } cases[] = {
        {0, L"0B"},
        {1023, L"1023B"},
        {1024, L"1KB"},
        {1536, L"1KB"},
        {1048575, L"1023KB"},
        {1048576, L"1MB"},
        {4294967295u, L"4095MB"},
        {5368709120u, L"5120MB"},
        // Megabytes past 31 bits print as the signed 32-bit number the column always showed.
        {std::uint64_t{1} << 51, L"-2147483648MB"},
        {~std::uint64_t{0}, L"?"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatSizeText(c.size), c.text) << c.size;
}

TEST(DefaultOutputPath, DropsTheLastNumberAndItsDot) {
    struct Case {
        const wchar_t* path;
        const wchar_t* proposal;  // nullptr: none
    } cases[] = {
        {L"D:\\d\\movie.avi.001", L"D:\\d\\movie.avi"},
        {L"D:\\d\\name.7z.001", L"D:\\d\\name.7z"},
        {L"D:\\d\\movie.part01.rar", L"D:\\d\\movie.part.rar"},
        {L"D:\\d\\x001", L"D:\\d\\x"},
        {L"D:\\d\\abc", nullptr},
        {L"D:\\a1\\b", nullptr},
        {L"D:\\d\\a1b22.x", L"D:\\d\\a1b.x"},
        {L"", nullptr},
    };
    for (const Case& c : cases) {
        std::optional<std::wstring> got = defaultOutputPath(c.path);
        if (c.proposal) {
            ASSERT_TRUE(got.has_value()) << c.path;
            EXPECT_EQ(*got, c.proposal);
        } else {
            EXPECT_FALSE(got.has_value()) << c.path;
        }
    }
}

TEST(SaveAsFileName, FileNameUpToItsLastDot) {
    struct Case {
        std::wstring path;
        const wchar_t* name;  // nullptr: none
    } cases[] = {
        {L"D:\\d\\movie.avi.001", L"movie.avi"},
        {L"D:\\d\\.001", L""},
        {L"D:\\d.x\\noext", nullptr},
        {L"noext", nullptr},
    };
    for (const Case& c : cases) {
        std::optional<std::wstring> got = saveAsFileName(c.path);
        if (c.name) {
            ASSERT_TRUE(got.has_value()) << c.path;
            EXPECT_EQ(*got, c.name);
        } else {
            EXPECT_FALSE(got.has_value()) << c.path;
        }
    }
    EXPECT_EQ(saveAsFileName(L"D:\\d\\" + std::wstring(511, L'a') + L".001")->size(), 511u);
    EXPECT_FALSE(saveAsFileName(L"D:\\d\\" + std::wstring(512, L'a') + L".001").has_value());
}

}  // namespace
