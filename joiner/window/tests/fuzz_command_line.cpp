// libFuzzer target for the joiner's command-line tokenizer: the line as UTF-16 code units
// (little-endian bytes). Every argument must be a piece of the line, in order, and the loop must end.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_line.h"
#include "fuzz_checks.h"

namespace {

bool endsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring line = utf16Units<wchar_t>(data, size);

    const std::vector<CommandLineArgument> arguments = commandLineArguments(line);

    // The program path and its separator take at least two characters before any argument.
    size_t cursor = 2;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& path = arguments[i].path;
        // Pieces taken one after the other: the earliest fit never rules out a later piece.
        const size_t at = line.find(path, cursor);
        require(at != std::wstring::npos, "an argument is no piece of the line, or pieces overlap");
        cursor = at + path.size();
        // A plain argument stops at a space, a quoted one at a quote.
        require(path.find(L' ') == std::wstring::npos || path.find(L'"') == std::wstring::npos,
                "an argument holding both a space and a quote");
        require(!arguments[i].endsText || i + 1 == arguments.size(), "an argument before the last ends the text");
    }
    if (!arguments.empty()) {
        const CommandLineArgument& last = arguments.back();
        const std::wstring trimmed = line.substr(0, line.find_last_not_of(L' ') + 1);
        if (last.endsText) {
            require(endsWith(trimmed, last.path) || endsWith(trimmed, last.path + L'"'),
                    "the last argument ends the text but more follows");
        } else {
            // Only an unclosed quote drops what follows the last argument.
            require(line.find(L'"', 1) != std::wstring::npos, "text after the last argument lost without a quote");
        }
    }
    return 0;
}
