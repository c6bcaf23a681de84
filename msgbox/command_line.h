// Turning the process command line into the box's settings: text in, record out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Texts are UTF-8 (utf8_text.h, lone surrogates kept): every character the command line can carry.
struct BoxSettings {
    std::string title;
    std::string text;
    std::string buttons;  // labels separated by ';'
    int32_t defaultButton = 1;
    int32_t buttonWidth = 0;  // 0: ten times the font size
    int32_t windowWidth = 0;  // client width asked for; only ever widened
    int32_t fontSize = 9;
    int32_t minTextLines = 0;
    int32_t backgroundColour = 0;  // red in the low byte; 0: no colour
    int32_t timeoutSeconds = 0;    // 0: no countdown
    bool centredText = true;
    std::string message;  // usage or complaint shown instead of the caller's content
    int32_t positionalCount = 0;
};

// Splits a raw command line at spaces and double quotes and drops the program path.
std::vector<std::string> tokenizeCommandLine(std::string_view commandLine);

// Decimal, "$" hexadecimal or "%" binary, with an optional sign; never fails.
int32_t parseOptionValue(std::string_view value);

BoxSettings parseBoxCommandLine(const std::vector<std::string>& parameters);

// The pieces between the separators: one more than there are separators, so never empty.
std::vector<std::string> splitAt(std::string_view text, char separator);

// The button labels: one more than there are ';', so never empty.
std::vector<std::string> splitButtonLabels(std::string_view buttons);

// Every non-overlapping occurrence of `from`, left to right.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
