#include "command_line.h"

#include <cstddef>

namespace {

constexpr std::string_view boxCaption = "Promptel 1.02";
constexpr std::string_view usageText =
    "Promptel 1.02 - a message box for batch scripts, ends with the number of the pressed button\r\n\r\n"
    "Syntax: Promptel \"title\" \"text\" \"button1;button2..\" [options]";

// Option names are ASCII, so any code page's upper-casing classifies them the same way.
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

// RRGGBB as written on the command line to the system's colour word (red in the low byte).
int32_t colourFromRgb(int32_t value) {
    const uint32_t rgb = static_cast<uint32_t>(value);
    const uint32_t red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    return static_cast<int32_t>(blue << 16 | green << 8 | red);
}

void applyOption(BoxSettings& settings, std::string_view original) {
    std::string parameter = replaceAll(original, "#", "$");
    std::string key;
    for (size_t i = 1; i < 4 && i < parameter.size(); ++i) key += upperAscii(parameter[i]);
    const int32_t value = parseOptionValue(parameter.size() > 4 ? std::string_view(parameter).substr(4) : "");

    if (key == "DB=") settings.defaultButton = value;
    else if (key == "BW=") settings.buttonWidth = value;
    else if (key == "WW=") settings.windowWidth = value;
    else if (key == "FS=") settings.fontSize = value;
    else if (key == "TL=") settings.minTextLines = value;
    else if (key == "BG=") settings.backgroundColour = colourFromRgb(value);
    else if (key == "TM=") settings.timeoutSeconds = value;
    else if (key == "AL" && parameter.size() == 3) settings.centredText = false;
    else settings.message = "Invalid option: " + parameter;
}

}  // namespace

std::vector<std::string> tokenizeCommandLine(std::string_view line) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (true) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            const size_t end = close == std::string_view::npos ? line.size() : close;
            tokens.emplace_back(line.substr(i + 1, end - i - 1));
            i = close == std::string_view::npos ? line.size() : close + 1;
        } else {
            size_t end = line.find(' ', i);
            if (end == std::string_view::npos) end = line.size();
            tokens.emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    if (!tokens.empty()) tokens.erase(tokens.begin());
    return tokens;
}

int32_t parseOptionValue(std::string_view value) {
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
    uint32_t base = 10;
    if (i < value.size() && value[i] == '$') {
        base = 16;
        ++i;
    } else if (i < value.size() && value[i] == '%') {
        base = 2;
        ++i;
    }
    // Unsigned arithmetic wraps where a signed 64-bit accumulation would overflow;
    // the low 32 bits come out the same.
    uint64_t total = 0;
    for (; i < value.size(); ++i) {
        const int digit = digitValue(value[i]);
        if (digit >= static_cast<int>(base)) break;
        total = total * base + static_cast<uint64_t>(digit);
    }
    if (negative) total = 0 - total;
    return static_cast<int32_t>(static_cast<uint32_t>(total));
}

BoxSettings parseBoxCommandLine(const std::vector<std::string>& parameters) {
    BoxSettings settings;
    for (const std::string& parameter : parameters) {
        if (!parameter.empty() && parameter[0] == '/') {
            applyOption(settings, parameter);
            continue;
        }
        ++settings.positionalCount;
        switch (settings.positionalCount) {
        case 1: settings.title = parameter; break;
        case 2: settings.text = parameter; break;
        case 3: settings.buttons = parameter; break;
        default: settings.message = "Invalid argument: " + parameter; break;
        }
    }
    if (settings.positionalCount == 0) {
        settings.message = usageText;
        settings.centredText = false;
    }
    if (!settings.message.empty()) {
        settings.title = boxCaption;
        settings.buttons = "Quit";
        settings.text = settings.message;
        settings.windowWidth = 350;
        settings.buttonWidth = 0;
    } else if (settings.title.empty()) {
        settings.title = "Promptel ";
    }
    settings.text = replaceAll(replaceAll(settings.text, "^", "\r"), "''", "\"");
    return settings;
}

std::vector<std::string> splitAt(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        if (end == std::string_view::npos) break;
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

std::vector<std::string> splitButtonLabels(std::string_view buttons) { return splitAt(buttons, ';'); }

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t hit = from.empty() ? std::string_view::npos : text.find(from, start);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(start, hit - start));
        out.append(to);
        start = hit + from.size();
    }
    out.append(text.substr(start));
    return out;
}
