#include "utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr LoneSurrogate Kept = LoneSurrogate::Kept;
constexpr LoneSurrogate Replaced = LoneSurrogate::Replaced;

std::u16string units(std::initializer_list<char16_t> list) { return std::u16string(list); }

// Well-formed text reads the same whatever becomes of lone surrogates, both ways and as wide text.
TEST(Utf8Text, WellFormedTextBothWays) {
    struct Case {
        const char* name;
        std::u16string utf16;
        std::wstring wide;  // the same text as this platform's wide literal
        std::string utf8;
    };
    const Case cases[] = {
        {"empty", u"", L"", ""},
        {"ASCII", u"Yes;No", L"Yes;No", "Yes;No"},
        {"a NUL inside", std::u16string(u"a\0b", 3), std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
        {"last one-byte form", u"\u007f", L"\u007f", "\x7f"},
        {"first two-byte form", u"\u0080", L"\u0080", "\xc2\x80"},
        {"Latin", u"caf\u00e9", L"caf\u00e9", "caf\xc3\xa9"},
        {"Cyrillic", u"\u0414\u0430", L"\u0414\u0430", "\xd0\x94\xd0\xb0"},
        {"last two-byte form", u"\u07ff", L"\u07ff", "\xdf\xbf"},
        {"first three-byte form", u"\u0800", L"\u0800", "\xe0\xa0\x80"},
        {"Greek", u"\u03a9\u03bc", L"\u03a9\u03bc", "\xce\xa9\xce\xbc"},
        {"CJK", u"\u65e5\u672c", L"\u65e5\u672c", "\xe6\x97\xa5\xe6\x9c\xac"},
        {"just below the surrogates", u"\ud7ff", L"\ud7ff", "\xed\x9f\xbf"},
        {"just above the surrogates", u"\ue000", L"\ue000", "\xee\x80\x80"},
        {"a replacement character of its own", u"\ufffd", L"\ufffd", "\xef\xbf\xbd"},
        {"last BMP character", u"\uffff", L"\uffff", "\xef\xbf\xbf"},
        {"first four-byte form", u"\U00010000", L"\U00010000", "\xf0\x90\x80\x80"},
        {"outside the BMP", u"\U0001F600", L"\U0001F600", "\xf0\x9f\x98\x80"},
        {"pair between quotes", u"\"\U00020BB7\"", L"\"\U00020BB7\"", "\"\xf0\xa0\xae\xb7\""},
        {"last code point", u"\U0010FFFF", L"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (LoneSurrogate choice : {Kept, Replaced}) {
            EXPECT_EQ(utf8FromUtf16(c.utf16, choice), c.utf8);
            EXPECT_EQ(utf16FromUtf8(c.utf8, choice), c.utf16);
        }
        EXPECT_EQ(utf8FromWide(c.wide), c.utf8);
        EXPECT_EQ(wideFromUtf8(c.utf8), c.wide);
        EXPECT_TRUE(isUtf8(c.utf8));
    }
}

// Kept: the message box's round trip gives the same code units. Replaced: what leaves the
// program is well-formed, and an encoded surrogate read back is malformed input.
TEST(Utf8Text, LoneSurrogatesAsEachCallerNeedsThem) {
    const std::string fffd = "\xef\xbf\xbd";
    struct Case {
        const char* name;
        std::u16string utf16;
        std::string kept;
        std::string replaced;
    };
    const Case cases[] = {
        {"lone lead surrogate", units({0xD83D, u'x'}), "\xed\xa0\xbdx", fffd + "x"},
        {"lone trail surrogate", units({0xDE00}), "\xed\xb8\x80", fffd},
        {"first surrogate", units({0xD800}), "\xed\xa0\x80", fffd},
        {"last surrogate", units({0xDFFF}), "\xed\xbf\xbf", fffd},
        {"trail before lead", units({0xDE00, 0xD83D}), "\xed\xb8\x80\xed\xa0\xbd", fffd + fffd},
        {"lead at the very end", units({u'a', 0xD83D}), "a\xed\xa0\xbd", "a" + fffd},
        {"two leads, then a trail", units({0xD83D, 0xD83D, 0xDE00}), "\xed\xa0\xbd\xf0\x9f\x98\x80",
         fffd + "\xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8FromUtf16(c.utf16, Kept), c.kept);
        EXPECT_EQ(utf16FromUtf8(c.kept, Kept), c.utf16);
        EXPECT_EQ(utf8FromUtf16(c.utf16, Replaced), c.replaced);
        EXPECT_TRUE(isUtf8(c.replaced));
    }
    // Encoded surrogates decode only where they are kept; otherwise each byte is replaced.
    const std::string encodedLead = "\xed\xa0\xbd";
    EXPECT_EQ(utf16FromUtf8(encodedLead, Kept), units({0xD83D}));
    EXPECT_EQ(utf16FromUtf8(encodedLead, Replaced), u"\ufffd\ufffd\ufffd");
    EXPECT_EQ(wideFromUtf8(encodedLead), L"\ufffd\ufffd\ufffd");
    EXPECT_FALSE(isUtf8(encodedLead));
    EXPECT_EQ(utf8FromWide(std::wstring(1, static_cast<wchar_t>(0xDC01))), fffd);
}

// Every byte that starts no sequence becomes one U+FFFD and is passed over alone, the same for both
// choices; the text is not well-formed.
TEST(Utf8Text, MalformedBytesBecomeReplacements) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"stray continuation byte", "a\x80z", u"a\ufffdz"},
        {"a run of continuation bytes", "\x80\xbf", u"\ufffd\ufffd"},
        {"overlong NUL", "\xc0\x80", u"\ufffd\ufffd"},
        {"overlong slash", "\xc0\xaf", u"\ufffd\ufffd"},
        {"overlong two-byte lead C1", "\xc1\xbf", u"\ufffd\ufffd"},
        {"overlong three bytes", "\xe0\x80\xaf", u"\ufffd\ufffd\ufffd"},
        {"overlong last two-byte form on three", "\xe0\x9f\xbf", u"\ufffd\ufffd\ufffd"},
        {"overlong four bytes", "\xf0\x80\x80\xaf", u"\ufffd\ufffd\ufffd\ufffd"},
        {"overlong last BMP character on four", "\xf0\x8f\xbf\xbf", u"\ufffd\ufffd\ufffd\ufffd"},
        {"cut short at the end", "\xe6\x97", u"\ufffd\ufffd"},
        {"cut short by ASCII", "\xe6\x97x", u"\ufffd\ufffdx"},
        {"four-byte form cut short", "\xf0\x9f\x98", u"\ufffd\ufffd\ufffd"},
        {"lead followed by a lead", "\xc3\xc3\xa9", u"\ufffd\u00e9"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
        {"F5 never leads", "\xf5\x80\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
        {"never a start byte", "\xff\xfe", u"\ufffd\ufffd"},
        {"good text on both sides", "ok\xfe\xc3\xa9", u"ok\ufffd\u00e9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(isUtf8(c.utf8));
        for (LoneSurrogate choice : {Kept, Replaced}) EXPECT_EQ(utf16FromUtf8(c.utf8, choice), c.utf16);
        EXPECT_EQ(wideFromUtf8(c.utf8), std::wstring(c.utf16.begin(), c.utf16.end()));
    }
}

}  // namespace
