#pragma once
// The joiner's own command-line tokenizer: the program path, then part paths, quoted or separated
// by spaces. A plain function of the text, so that a fuzzer can feed it anything.
#include <string>
#include <vector>

struct CommandLineArgument {
    std::wstring path;
    bool endsText;  // nothing follows it: the only argument is a candidate for automatic loading
};

// The arguments of a whole command line (program path first) in the order given. A quoted
// argument whose closing quote is missing is dropped.
std::vector<CommandLineArgument> commandLineArguments(const std::wstring& line);
