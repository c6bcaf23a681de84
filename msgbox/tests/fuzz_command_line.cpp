// libFuzzer target: the command line as the program reads it (UTF-16 code units, little-endian
// bytes), through the conversion, tokenizer, parser, labels, layout and loop start.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "box_loop.h"
#include "command_line.h"
#include "fuzz_checks.h"
#include "layout.h"
#include "utf8_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string line = utf16Units<char16_t>(data, size);

    const std::string utf8 = utf8FromUtf16(line, LoneSurrogate::Kept);
    require(utf16FromUtf8(utf8, LoneSurrogate::Kept) == line, "the line does not survive UTF-8");
    // Any bytes at all decode, and what they decode to encodes back to itself.
    const std::u16string decoded =
        utf16FromUtf8(std::string(reinterpret_cast<const char*>(data), size), LoneSurrogate::Kept);
    require(utf16FromUtf8(utf8FromUtf16(decoded, LoneSurrogate::Kept), LoneSurrogate::Kept) == decoded,
            "decoded bytes do not survive UTF-8");

    const std::vector<std::string> parameters = tokenizeCommandLine(utf8);
    for (const std::string& parameter : parameters)
        require(line.find(utf16FromUtf8(parameter, LoneSurrogate::Kept)) != std::u16string::npos,
                "a token is no piece of the line");

    const BoxSettings settings = parseBoxCommandLine(parameters);
    require(settings.text.find('^') == std::string::npos, "a caret is left in the text");
    require(settings.text.find("''") == std::string::npos, "two apostrophes are left in the text");
    require(settings.message.empty() || settings.buttons == "Quit", "a complaint box without its button");
    require(!settings.title.empty(), "an empty caption");
    (void)parseOptionValue(utf8);

    const std::vector<std::string> labels = initialButtonLabels(settings);
    const BoxLayout layout = computeBoxLayout(settings, baseDpi);
    require(static_cast<size_t>(layout.buttonCount) == labels.size(), "button count and labels disagree");
    std::vector<LineExtent> extents;
    for (const std::string& textLine : splitTextLines(settings.text))
        extents.push_back({static_cast<int32_t>(utf16FromUtf8(textLine, LoneSurrogate::Kept).size() * 7), 15});
    (void)sizeTextArea(layout, settings, extents);
    (void)buttonLeft(layout, layout.buttonCount);

    BoxState state = startBoxState(settings, std::nullopt);
    const BoxWindowOps ops{[](int32_t, uint32_t) {},
                           [](int32_t, const std::string& label) { (void)utf16FromUtf8(label, LoneSurrogate::Kept); },
                           [] {}};
    (void)runBoxTurn(state, 1, BoxEvent{BoxEventKind::TimerTick, 0}, ops);
    (void)runBoxTurn(state, 2, BoxEvent{BoxEventKind::KeyDown, 0}, ops);
    return 0;
}
