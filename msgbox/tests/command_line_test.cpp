#include "../command_line.h"
#include "utf8_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

TEST(TokenizeCommandLine, SplitsLikeTheBoxExpects) {
    struct Case {
        const char* name;
        std::string line;
        Strings expected;
    };
    const Case cases[] = {
        {"program path only", "promptel.exe", {}},
        {"quoted program path with spaces", "\"C:\\Program Files\\promptel.exe\" a", {"a"}},
        {"three quoted parameters", "p \"Title here\" \"Some text\" \"Yes;No\"", {"Title here", "Some text", "Yes;No"}},
        {"run of spaces is one separator", "p   a    b", {"a", "b"}},
        {"spaces at the end give nothing", "p \"T\"   ", {"T"}},
        {"closing quote ends the token at once", "p \"a\"b", {"a", "b"}},
        {"quote inside an unquoted token is ordinary", "p x\"y z\"", {"x\"y", "z\""}},
        {"ab\"c is one token", "p ab\"c", {"ab\"c"}},
        {"empty quotes give an empty token", "p \"\" \"Hi\" \"OK\"", {"", "Hi", "OK"}},
        {"lone quote at the end gives an empty token", "p a \"", {"a", ""}},
        {"unclosed quote runs to the end", "p \"a b c", {"a b c"}},
        {"tab is an ordinary character", "p a\tb c", {"a\tb", "c"}},
        {"backslash is ordinary", "p \"C:\\dir\\\" x", {"C:\\dir\\", "x"}},
        {"options mixed with positionals", "p /TM=5 \"T\" /al \"x\"", {"/TM=5", "T", "/al", "x"}},
        {"empty line", "", {}},
        {"Cyrillic, Greek and CJK",
         "p \"Frage 日本 Ωμέγα\" \"Текст 日本語\" \"Да;Нет\"",
         {"Frage 日本 Ωμέγα", "Текст 日本語", "Да;Нет"}},
        {"unquoted wide tokens", "п Ωμέγα\t日本  Да", {"Ωμέγα\t日本", "Да"}},
        {"outside the BMP around quotes and spaces", "p \"😀\"😀 😀\"x 𠮷", {"😀", "😀", "😀\"x", "𠮷"}},
        {"only spaces", "    ", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tokenizeCommandLine(c.line), c.expected) << c.name;
    }
}

// The program reads its line as UTF-16: the tokens, turned back, are exactly the characters between
// the separators, and a surrogate pair is never split.
TEST(TokenizeCommandLine, WideLineKeepsEveryCharacterWhole) {
    struct Case {
        const char* name;
        std::u16string line;
        std::vector<std::u16string> expected;
    };
    const char16_t lead = 0xD83D, trail = 0xDE00;
    const Case cases[] = {
        {"the three parameters of a batch script",
         u"promptel.exe \"Frage 日本 Ωμέγα\" \"Текст 日本語\" \"Да;Нет\"",
         {u"Frage 日本 Ωμέγα", u"Текст 日本語", u"Да;Нет"}},
        {"program path with wide folder names", u"\"C:\\фото 日本\\promptel.exe\" \"Ω\"", {u"Ω"}},
        {"pairs next to quotes",
         u"p \"\U0001F600\"\"\U0001F600 \U0001F600\"\U0001F600 \U0001F600\"",
         {u"\U0001F600", u"\U0001F600 \U0001F600", u"\U0001F600", u"\U0001F600\""}},
        {"pairs next to spaces",
         u"p \U00020BB7 \U00020BB7\U0001F600  x",
         {u"\U00020BB7", u"\U00020BB7\U0001F600", u"x"}},
        {"unpaired surrogates stay as they are",
         u"p " + std::u16string{lead} + u" \"" + std::u16string{trail, lead} + u"\"x",
         {std::u16string{lead}, std::u16string{trail, lead}, u"x"}},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> tokens;
        for (const std::string& token : tokenizeCommandLine(utf8FromUtf16(c.line, LoneSurrogate::Kept)))
            tokens.push_back(utf16FromUtf8(token, LoneSurrogate::Kept));
        EXPECT_EQ(tokens, c.expected) << c.name;
    }
}

TEST(ParseOptionValue, ReadsEveryNumberForm) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"12", 12},
        {"12pt", 12},
        {"  \t 7", 7},
        {"-3", -3},
        {"+4", 4},
        {"- 3", 0},
        {"$10", 16},
        {"$ff0000", 0xFF0000},
        {"$FfAa", 0xFFAA},
        {"$", 0},
        {"$G1", 0},
        {"%1100", 12},
        {"%102", 2},
        {"-%11", -3},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"2147483648", -2147483647 - 1},
        {"4294967296", 0},
        {"4294967297", 1},
        {"-2147483648", -2147483647 - 1},
        {"$FFFFFFFF", -1},
        {"$1FFFFFFFF", -1},
        // Far beyond 64 bits: only the low 32 bits of the wrapped accumulation count.
        {"12345678901234567890123456789012345678901", 242641973},
        {"-12345678901234567890123456789012345678901", -242641973},
        {"$FFFFFFFFFFFFFFFFFFFFFFFF", -1},
        {"%11111111111111111111111111111111111111111111111111111111111111111111", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseOptionValue(c.text), c.expected) << c.text;
    }
}

TEST(ParseBoxCommandLine, DefaultsForPlainPositionals) {
    const BoxSettings s = parseBoxCommandLine({"T", "x", "A;B"});
    EXPECT_EQ(s.title, "T");
    EXPECT_EQ(s.text, "x");
    EXPECT_EQ(s.buttons, "A;B");
    EXPECT_EQ(s.defaultButton, 1);
    EXPECT_EQ(s.buttonWidth, 0);
    EXPECT_EQ(s.windowWidth, 0);
    EXPECT_EQ(s.fontSize, 9);
    EXPECT_EQ(s.minTextLines, 0);
    EXPECT_EQ(s.backgroundColour, 0);
    EXPECT_EQ(s.timeoutSeconds, 0);
    EXPECT_TRUE(s.centredText);
    EXPECT_EQ(s.message, "");
    EXPECT_EQ(s.positionalCount, 3);
}

TEST(ParseBoxCommandLine, OptionsSetTheirFields) {
    struct Case {
        Strings parameters;
        int32_t BoxSettings::*field;
        int32_t expected;
    };
    const Case cases[] = {
        {{"T", "/DB=2"}, &BoxSettings::defaultButton, 2},
        {{"/db=0", "T"}, &BoxSettings::defaultButton, 0},
        {{"T", "/BW=120"}, &BoxSettings::buttonWidth, 120},
        {{"T", "/WW=400"}, &BoxSettings::windowWidth, 400},
        {{"T", "/WW="}, &BoxSettings::windowWidth, 0},
        {{"T", "/Fs=%1100"}, &BoxSettings::fontSize, 12},
        {{"T", "/FS=12pt"}, &BoxSettings::fontSize, 12},
        {{"T", "/TL=3"}, &BoxSettings::minTextLines, 3},
        {{"T", "/TM=#10"}, &BoxSettings::timeoutSeconds, 16},
        {{"T", "/TM=-3"}, &BoxSettings::timeoutSeconds, -3},
        {{"T", "/TM=abc"}, &BoxSettings::timeoutSeconds, 0},
        {{"T", "/TM=5", "/TM=7"}, &BoxSettings::timeoutSeconds, 7},
        {{"T", "/WW=-50"}, &BoxSettings::windowWidth, -50},
        // Written RRGGBB, stored with red in the low byte and the top byte dropped.
        {{"T", "/bg=#FF0000"}, &BoxSettings::backgroundColour, 0x0000FF},
        {{"T", "/BG=$ff0000"}, &BoxSettings::backgroundColour, 0x0000FF},
        {{"T", "/BG=$0000FF"}, &BoxSettings::backgroundColour, 0xFF0000},
        {{"T", "/BG=$123456"}, &BoxSettings::backgroundColour, 0x563412},
        {{"T", "/BG=$7F123456"}, &BoxSettings::backgroundColour, 0x563412},
        {{"T", "/BG=0"}, &BoxSettings::backgroundColour, 0},
        {{"T", "/BG=#000000"}, &BoxSettings::backgroundColour, 0},
        {{"T", "/BG=-1"}, &BoxSettings::backgroundColour, 0xFFFFFF},
        {{"Ωμέγα", "/TM=5日本"}, &BoxSettings::timeoutSeconds, 5},
        {{"Текст", "/fs=12пт"}, &BoxSettings::fontSize, 12},
    };
    for (const Case& c : cases) {
        const BoxSettings s = parseBoxCommandLine(c.parameters);
        EXPECT_EQ(s.*c.field, c.expected) << c.parameters.back();
        EXPECT_EQ(s.message, "") << c.parameters.back();
    }
}

TEST(ParseBoxCommandLine, AlignmentOptionOnlyInItsExactForm) {
    EXPECT_FALSE(parseBoxCommandLine({"T", "/AL"}).centredText);
    EXPECT_FALSE(parseBoxCommandLine({"/al", "T"}).centredText);
    for (const char* invalid : {"/AL=1", "/ALX", "/A", "/", "/АL", "/ALΩ", "/Ω"}) {
        const BoxSettings s = parseBoxCommandLine({"T", "x", "A", invalid});
        EXPECT_EQ(s.text, std::string("Invalid option: ") + invalid) << invalid;
        EXPECT_TRUE(s.centredText) << invalid;
    }
}

TEST(ParseBoxCommandLine, ComplaintsReplaceTheCallersContent) {
    struct Case {
        const char* name;
        Strings parameters;
        std::string text;
    };
    const Case cases[] = {
        {"fourth positional", {"T", "x", "A;B", "extra"}, "Invalid argument: extra"},
        {"empty fourth positional", {"T", "x", "A", ""}, "Invalid argument: "},
        {"unknown option quoted with # turned into $", {"T", "x", "A", "/XY=#12"}, "Invalid option: /XY=$12"},
        {"key without =", {"T", "x", "A", "/DB5"}, "Invalid option: /DB5"},
        {"only the last complaint survives", {"T", "x", "A", "/Q", "/R"}, "Invalid option: /R"},
        {"argument then option", {"T", "x", "A", "extra", "/Q"}, "Invalid option: /Q"},
        {"option then argument", {"/Q", "T", "x", "A", "more"}, "Invalid argument: more"},
        {"complaint text is substituted too", {"T", "x", "A", "/Z^''"}, "Invalid option: /Z\r\""},
        {"option name outside ASCII", {"T", "x", "A", "/ДБ=2"}, "Invalid option: /ДБ=2"},
        {"wide option quoted with # turned into $", {"T", "x", "A", "/日#=#1😀"}, "Invalid option: /日$=$1😀"},
        {"fourth positional in CJK", {"Да", "x", "A", "日本語😀"}, "Invalid argument: 日本語😀"},
    };
    for (const Case& c : cases) {
        const BoxSettings s = parseBoxCommandLine(c.parameters);
        EXPECT_EQ(s.text, c.text) << c.name;
        EXPECT_EQ(s.title, "Promptel 1.02") << c.name;
        EXPECT_EQ(s.buttons, "Quit") << c.name;
        EXPECT_EQ(s.windowWidth, 350) << c.name;
        EXPECT_EQ(s.buttonWidth, 0) << c.name;
        EXPECT_TRUE(s.centredText) << c.name;
        EXPECT_FALSE(s.message.empty()) << c.name;
    }
}

TEST(ParseBoxCommandLine, UsageWhenNoPositionalKeepsOtherOptions) {
    const BoxSettings none = parseBoxCommandLine({});
    const std::string syntax = "\r\n\r\nSyntax: Promptel \"title\" \"text\" \"button1;button2..\" [options]";
    ASSERT_GT(none.text.size(), syntax.size());
    EXPECT_EQ(none.text.substr(none.text.size() - syntax.size()), syntax);
    EXPECT_EQ(none.text.find("\r\n"), none.text.size() - syntax.size()) << "the banner is one line";
    EXPECT_EQ(none.title, "Promptel 1.02");
    EXPECT_EQ(none.buttons, "Quit");
    EXPECT_FALSE(none.centredText);
    EXPECT_EQ(none.windowWidth, 350);

    // Options alone show the usage (also over a complaint) and still apply to it.
    const BoxSettings options = parseBoxCommandLine({"/TM=5", "/Q", "/WW=900", "/BW=40", "/FS=11", "/DB=2"});
    EXPECT_EQ(options.text, none.text);
    EXPECT_EQ(options.timeoutSeconds, 5);
    EXPECT_EQ(options.fontSize, 11);
    EXPECT_EQ(options.defaultButton, 2);
    EXPECT_EQ(options.windowWidth, 350);
    EXPECT_EQ(options.buttonWidth, 0);
    EXPECT_FALSE(options.centredText);
}

TEST(ParseBoxCommandLine, TitleAndTextSubstitutions) {
    struct Case {
        const char* name;
        Strings parameters;
        std::string title;
        std::string text;
        std::string buttons;
    };
    const Case cases[] = {
        {"empty title gets the program name", {"", "Hi", "OK"}, "Promptel ", "Hi", "OK"},
        {"caret is a line break", {"T", "one^two", "OK"}, "T", "one\rtwo", "OK"},
        {"two apostrophes are a double quote", {"T", "say ''yes''", "OK"}, "T", "say \"yes\"", "OK"},
        {"three apostrophes", {"T", "'''", "OK"}, "T", "\"'", "OK"},
        {"four apostrophes", {"T", "''''", "OK"}, "T", "\"\"", "OK"},
        {"title and buttons are kept as given", {"a^b''", "x", "c^d'';e"}, "a^b''", "x", "c^d'';e"},
        {"title and text only", {"T", "x"}, "T", "x", ""},
        {"title only", {"T"}, "T", "", ""},
        {"wide title, text and buttons",
         {"Frage 日本 Ωμέγα", "Текст^日本語 ''😀''", "Да;Нет"},
         "Frage 日本 Ωμέγα",
         "Текст\r日本語 \"😀\"",
         "Да;Нет"},
    };
    for (const Case& c : cases) {
        const BoxSettings s = parseBoxCommandLine(c.parameters);
        EXPECT_EQ(s.title, c.title) << c.name;
        EXPECT_EQ(s.text, c.text) << c.name;
        EXPECT_EQ(s.buttons, c.buttons) << c.name;
        EXPECT_EQ(s.message, "") << c.name;
    }
}

TEST(ParseBoxCommandLine, FromTheRawLine) {
    const BoxSettings s = parseBoxCommandLine(
        tokenizeCommandLine("promptel \"Backup\" \"Start now?^Sure\" \"&Yes;&No\" /db=2 /TM=#0A /AL"));
    EXPECT_EQ(s.title, "Backup");
    EXPECT_EQ(s.text, "Start now?\rSure");
    EXPECT_EQ(s.buttons, "&Yes;&No");
    EXPECT_EQ(s.defaultButton, 2);
    EXPECT_EQ(s.timeoutSeconds, 10);
    EXPECT_FALSE(s.centredText);
}

TEST(SplitButtonLabels, OneMoreLabelThanSemicolons) {
    struct Case {
        std::string buttons;
        Strings labels;
    };
    const Case cases[] = {
        {"", {""}},
        {"OK", {"OK"}},
        {"A;;B", {"A", "", "B"}},
        {";", {"", ""}},
        {"Yes;No;", {"Yes", "No", ""}},
        {"Да;;日本😀;Ωμέγα", {"Да", "", "日本😀", "Ωμέγα"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitButtonLabels(c.buttons), c.labels) << c.buttons;
    }
}

}  // namespace
