#include "command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, Tokenizing) {
    using Args = std::vector<std::pair<std::wstring, bool>>;
    struct Case {
        const wchar_t* line;
        Args expected;  // path, whether the text ends after it
    } cases[] = {
        {L"", {}},
        {L"seamwright.exe", {}},
        {L"\"C:\\My Tools\\seamwright.exe\"", {}},
        {L"\"C:\\My Tools\\seamwright.exe\"   ", {}},
        {L"seamwright.exe D:\\d\\movie.avi.001", {{L"D:\\d\\movie.avi.001", true}}},
        {L"\"C:\\T\\s.exe\" \"D:\\my d\\movie.avi.001\"", {{L"D:\\my d\\movie.avi.001", true}}},
        {L"s.exe a  b", {{L"a", false}, {L"b", true}}},
        {L"s.exe a b   ", {{L"a", false}, {L"b", true}}},
        {L"s.exe \"a b\"c d", {{L"a b", false}, {L"c", false}, {L"d", true}}},
        {L"s.exe \"never closed", {}},
        {L"s.exe a \"never closed", {{L"a", false}}},
        {L"s.exe \"\" x", {{L"", false}, {L"x", true}}},
        {L"\"unclosed program path", {}},
        {L"\"", {}},
        {L" leading", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line, c.line + wcslen(c.line)));
        Args got;
        for (const CommandLineArgument& argument : commandLineArguments(c.line))
            got.push_back({argument.path, argument.endsText});
        EXPECT_EQ(got, c.expected);
    }
}

}  // namespace
