#include "cut_back_record.h"

#include <gtest/gtest.h>

namespace {

TEST(CutBackRecord, TextReadsBackAsItsRecord) {
    CutBackRecord record;
    record.oldLength = 67108864;
    record.identity = {0xFFFFFFFFFFFFFFFFull, 42};
    EXPECT_EQ(cutBackRecordText(record),
              "seamwright cut-back record\r\nlength=67108864\r\nvolume=18446744073709551615\r\nindex=42\r\n");
    const std::optional<CutBackRecord> back = parseCutBackRecord(cutBackRecordText(record));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->oldLength, record.oldLength);
    EXPECT_TRUE(sameFileIdentity(back->identity, record.identity));
    EXPECT_EQ(cutBackRecordPath(L"D:\\d\\m.bin.001"), L"D:\\d\\m.bin.001.cutback");
}

// A record is trusted only whole: anything else was never followed by an append, or is not one.
TEST(CutBackRecord, TextsThatAreNotWholeRecords) {
    const std::string heading = "seamwright cut-back record\r\n";
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    } cases[] = {
        {"bare line ends", heading + "length=5\nvolume=1\nindex=2\n", true},
        {"no line end after the last", heading + "length=5\r\nvolume=1\r\nindex=2", true},
        {"empty", "", false},
        {"cut short in the heading", "seamwright cut-", false},
        {"cut short before the index", heading + "length=5\r\nvolume=1\r\n", false},
        {"cut short in a number", heading + "length=5\r\nvolume=1\r\nindex=", false},
        {"another heading", "some other file\r\nlength=5\r\nvolume=1\r\nindex=2\r\n", false},
        {"fields out of order", heading + "volume=1\r\nlength=5\r\nindex=2\r\n", false},
        {"a sign", heading + "length=-5\r\nvolume=1\r\nindex=2\r\n", false},
        {"a space", heading + "length= 5\r\nvolume=1\r\nindex=2\r\n", false},
        {"past 64 bits", heading + "length=18446744073709551616\r\nvolume=1\r\nindex=2\r\n", false},
        {"21 digits", heading + "length=000000000000000000005\r\nvolume=1\r\nindex=2\r\n", false},
        {"more after the record", heading + "length=5\r\nvolume=1\r\nindex=2\r\nx", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseCutBackRecord(c.text).has_value(), c.valid);
    }
}

}  // namespace
