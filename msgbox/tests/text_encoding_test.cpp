#include "../text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextEncoding, Utf16ToUtf8AndBack) {
    struct Case {
        const char* name;
        std::u16string wide;
        std::string utf8;
    };
    const Case cases[] = {
        {"empty", u"", ""},
        {"ASCII", u"Yes;No", "Yes;No"},
        {"Latin", u"caf\u00e9", "caf\xc3\xa9"},
        {"Cyrillic", u"\u0414\u0430", "\xd0\x94\xd0\xb0"},
        {"Greek", u"\u03a9\u03bc", "\xce\xa9\xce\xbc"},
        {"CJK", u"\u65e5\u672c", "\xe6\x97\xa5\xe6\x9c\xac"},
        {"last BMP character", u"\uffff", "\xef\xbf\xbf"},
        {"outside the BMP", u"\U0001F600", "\xf0\x9f\x98\x80"},
        {"last code point", u"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
        {"pair between quotes", u"\"\U00020BB7\"", "\"\xf0\xa0\xae\xb7\""},
        // Unpaired surrogates survive the round trip on their own three bytes.
        {"lone lead surrogate", std::u16string(1, char16_t(0xD83D)) + u"x",
         "\xed\xa0\xbd"
         "x"},
        {"lone trail surrogate", std::u16string(1, char16_t(0xDE00)), "\xed\xb8\x80"},
        {"trail before lead", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xed\xb8\x80\xed\xa0\xbd"},
        {"lead at the very end", u"a" + std::u16string(1, char16_t(0xD83D)), "a\xed\xa0\xbd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8FromUtf16(c.wide), c.utf8) << c.name;
        EXPECT_EQ(utf16FromUtf8(c.utf8), c.wide) << c.name;
    }
}

TEST(TextEncoding, BytesThatStartNoCharacterBecomeReplacements) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string wide;
    };
    const Case cases[] = {
        {"stray continuation byte",
         "a\x80"
         "b",
         u"a\ufffdb"},
        {"overlong slash", "\xc0\xaf", u"\ufffd\ufffd"},
        {"overlong three bytes", "\xe0\x80\xaf", u"\ufffd\ufffd\ufffd"},
        {"cut short at the end", "\xe6\x97", u"\ufffd\ufffd"},
        {"cut short by ASCII", "\xe6\x97x", u"\ufffd\ufffdx"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
        {"never a start byte", "\xff\xfe", u"\ufffd\ufffd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf16FromUtf8(c.utf8), c.wide) << c.name;
    }
}

}  // namespace
