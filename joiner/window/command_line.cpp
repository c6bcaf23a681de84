#include "command_line.h"

std::vector<CommandLineArgument> commandLineArguments(const std::wstring& line) {
    std::vector<CommandLineArgument> arguments;
    const std::size_t length = line.size();
    if (length == 0) return arguments;

    // The program path: up to the next quote when it starts with one, else up to the first space.
    const wchar_t programEnd = line[0] == L'"' ? L'"' : L' ';
    std::size_t i = line.find(programEnd, 1);
    if (i == std::wstring::npos) return arguments;
    ++i;
    while (i < length && line[i] == L' ') ++i;

    while (i < length) {
        const bool quoted = line[i] == L'"';
        const std::size_t start = quoted ? i + 1 : i;
        const std::size_t end = line.find(quoted ? L'"' : L' ', start);
        if (end == std::wstring::npos) {
            // The text ends inside the argument: an unclosed quote drops it, a plain one is the last.
            if (!quoted) arguments.push_back({line.substr(start), true});
            break;
        }
        i = end + 1;
        while (i < length && line[i] == L' ') ++i;
        arguments.push_back({line.substr(start, end - start), i >= length});
    }
    return arguments;
}
