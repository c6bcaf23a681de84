#include "part_checksums.h"

namespace {

std::wstring fileNameOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

bool slotMatches(const ListedChecksum& slot, const std::string& computed) {
    return !slot.listed || slot.expected == computed;
}

bool targetMatches(const PartChecksums& checks, std::size_t target) {
    const ChecksumExpectation& expected = checks.targets.targets[target];
    return slotMatches(expected.crc, checks.crcComputed[target]) && slotMatches(expected.md5, checks.md5Computed[target]);
}

bool targetListed(const PartChecksums& checks, std::size_t target) {
    if (target == NoChecksumTarget) return false;
    const ChecksumExpectation& expected = checks.targets.targets[target];
    return expected.crc.listed || expected.md5.listed;
}

std::wstring noteLine(const ListedChecksum& slot, const wchar_t* hash, const std::string& computed) {
    if (!slot.listed) return {};
    return L"\r\n" + slot.checksumFile + L":\t " + hash + L" expected " + widen(slot.expected) + L", computed " +
           widen(computed);
}

bool isChecksumStatus(PartStatus status) {
    return status == PartStatus::ChecksumOk || status == PartStatus::ChecksumBad;
}

}  // namespace

PartChecksums findPartChecksums(const PartList& parts, const std::wstring& outputPath, bool append, bool md5Active,
                                const ChecksumSource& source) {
    PartChecksums checks;
    if (!parts.first) return checks;
    for (const PartNode* node = parts.first; node; node = node->next) {
        checks.partTarget.push_back(addChecksumTarget(checks.targets, node->entry.path));
    }
    // When appending, the output is the first part under its own name.
    if (!append) {
        checks.outputTarget = addChecksumTarget(checks.targets, outputPath);
        checks.outputName = fileNameOf(outputPath);
    }
    checks.listed = readChecksumFiles(checks.targets, parts.first->entry.path, true, md5Active, source);
    checks.crcComputed.resize(checks.targets.targets.size());
    checks.md5Computed.resize(checks.targets.targets.size());
    return checks;
}

bool outputCrcListed(const PartChecksums& checks) {
    return checks.outputTarget != NoChecksumTarget && checks.targets.targets[checks.outputTarget].crc.listed;
}

bool partListed(const PartChecksums& checks, std::size_t position) {
    return position < checks.partTarget.size() && targetListed(checks, checks.partTarget[position]);
}

void beginPartChecksums(PartChecksums& checks, std::size_t position) {
    checks.current = partListed(checks, position) ? checks.partTarget[position] : NoChecksumTarget;
    if (checks.current == NoChecksumTarget) return;
    checks.crc = crc32Begin();
    md5Begin(checks.md5);
}

void feedPartChecksums(PartChecksums& checks, const std::uint8_t* bytes, std::uint32_t length) {
    if (checks.current == NoChecksumTarget) return;
    const ChecksumExpectation& expected = checks.targets.targets[checks.current];
    if (expected.crc.listed) crc32Update(checks.crc, bytes, length);
    if (expected.md5.listed) md5Update(checks.md5, bytes, length);
}

void endPartChecksums(PartChecksums& checks) {
    if (checks.current == NoChecksumTarget) return;
    const ChecksumExpectation& expected = checks.targets.targets[checks.current];
    if (expected.crc.listed) checks.crcComputed[checks.current] = crc32Text(checks.crc);
    if (expected.md5.listed) checks.md5Computed[checks.current] = md5FinalText(checks.md5);
    checks.current = NoChecksumTarget;
}

ChecksumVerdict checksumVerdict(PartChecksums& checks, const PartList& parts, const std::string& outputCrc,
                                const std::string& outputMd5) {
    ChecksumVerdict verdict;
    if (!checks.listed) return verdict;
    verdict.checked = true;
    std::size_t position = 0;
    for (const PartNode* node = parts.first; node && position < checks.partTarget.size(); node = node->next) {
        const std::size_t target = checks.partTarget[position++];
        if (targetListed(checks, target) && !targetMatches(checks, target) && verdict.allMatch) {
            verdict.allMatch = false;
            verdict.firstBad = fileNameOf(node->entry.path);
        }
    }
    if (targetListed(checks, checks.outputTarget)) {
        checks.crcComputed[checks.outputTarget] = outputCrc;
        checks.md5Computed[checks.outputTarget] = outputMd5;
        if (!targetMatches(checks, checks.outputTarget) && verdict.allMatch) {
            verdict.allMatch = false;
            verdict.firstBad = checks.outputName;
        }
    }
    return verdict;
}

std::wstring checksumStatusText(const ChecksumVerdict& verdict) {
    if (verdict.allMatch) return L"Files joined successfully! Checksums match.";
    return L"Files joined, but " + verdict.firstBad + L" does not match its checksum!";
}

void applyChecksumResults(PartList& parts, const PartChecksums& checks) {
    std::size_t position = 0;
    for (PartNode* node = parts.first; node && position < checks.partTarget.size(); node = node->next) {
        const std::size_t target = checks.partTarget[position++];
        PartEntry& entry = node->entry;
        if (!targetListed(checks, target)) continue;
        if (entry.status != PartStatus::Ok && !isChecksumStatus(entry.status)) continue;
        const ChecksumExpectation& expected = checks.targets.targets[target];
        entry.checksumNote = noteLine(expected.crc, L"CRC-32", checks.crcComputed[target]) +
                             noteLine(expected.md5, L"MD5", checks.md5Computed[target]);
        entry.status = targetMatches(checks, target) ? PartStatus::ChecksumOk : PartStatus::ChecksumBad;
    }
}

bool hasChecksumResults(const PartList& parts) {
    for (const PartNode* node = parts.first; node; node = node->next) {
        if (isChecksumStatus(node->entry.status)) return true;
    }
    return false;
}

void clearChecksumResults(PartList& parts) {
    for (PartNode* node = parts.first; node; node = node->next) {
        if (!isChecksumStatus(node->entry.status)) continue;
        node->entry.status = PartStatus::Ok;
        node->entry.checksumNote.clear();
    }
}
