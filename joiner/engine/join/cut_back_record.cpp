#include "cut_back_record.h"

namespace {

const char* const Heading = "seamwright cut-back record";
// A whole record is well under this; a longer file is not one.
constexpr std::uint32_t MostRecordBytes = 256;

// Decimal digits only, at most 20 of them, and no value past 64 bits.
bool parseNumber(const std::string& digits, std::uint64_t& value) {
    if (digits.empty() || digits.size() > 20) return false;
    value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

// The next line from position on, without its line end; false past the text's end.
bool nextLine(const std::string& text, std::size_t& position, std::string& line) {
    if (position >= text.size()) return false;
    std::size_t end = text.find('\n', position);
    if (end == std::string::npos) end = text.size();
    line = text.substr(position, end - position);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    position = end + 1;
    return true;
}

bool parseField(const std::string& text, std::size_t& position, const std::string& name, std::uint64_t& value) {
    std::string line;
    if (!nextLine(text, position, line) || line.compare(0, name.size() + 1, name + "=") != 0) return false;
    return parseNumber(line.substr(name.size() + 1), value);
}

}  // namespace

std::wstring cutBackRecordPath(const std::wstring& firstPartPath) { return firstPartPath + L".cutback"; }

std::string cutBackRecordText(const CutBackRecord& record) {
    return std::string(Heading) + "\r\nlength=" + std::to_string(record.oldLength) +
           "\r\nvolume=" + std::to_string(record.identity.volume) +
           "\r\nindex=" + std::to_string(record.identity.index) + "\r\n";
}

std::optional<CutBackRecord> parseCutBackRecord(const std::string& text) {
    std::size_t position = 0;
    std::string line;
    if (!nextLine(text, position, line) || line != Heading) return std::nullopt;
    CutBackRecord record;
    if (!parseField(text, position, "length", record.oldLength) ||
        !parseField(text, position, "volume", record.identity.volume) ||
        !parseField(text, position, "index", record.identity.index)) {
        return std::nullopt;
    }
    // Only the line ends may follow.
    if (text.find_first_not_of("\r\n", position) != std::string::npos) return std::nullopt;
    return record;
}

bool writeCutBackRecord(const FileOps& files, const std::wstring& firstPartPath, const CutBackRecord& record) {
    const FileHandle file = files.createAlways(cutBackRecordPath(firstPartPath));
    if (file == InvalidFile) return false;
    const std::string text = cutBackRecordText(record);
    const auto length = static_cast<std::uint32_t>(text.size());
    const bool written = files.write(file, text.data(), length) == length && files.flush(file);
    return files.close(file) && written;
}

RecordRead readCutBackRecord(const FileOps& files, const std::wstring& firstPartPath, CutBackRecord& record) {
    const FileHandle file = files.openForReading(cutBackRecordPath(firstPartPath));
    if (file == InvalidFile) return RecordRead::Unreadable;
    std::string text(MostRecordBytes + 1, '\0');
    std::size_t filled = 0;
    std::int64_t got = 0;
    while (filled < text.size() &&
           (got = files.read(file, text.data() + filled, static_cast<std::uint32_t>(text.size() - filled))) > 0) {
        filled += static_cast<std::size_t>(got);
    }
    files.close(file);
    if (got < 0) return RecordRead::Unreadable;
    text.resize(filled);
    const std::optional<CutBackRecord> parsed = parseCutBackRecord(text);
    if (!parsed) return RecordRead::NotWhole;
    record = *parsed;
    return RecordRead::Read;
}
