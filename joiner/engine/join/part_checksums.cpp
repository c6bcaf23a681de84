#include "part_checksums.h"

#include "path_name.h"

namespace {

std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Each kind with the name the tooltip gives it, in the tooltip's order.
const struct {
    ChecksumKind kind;
    const wchar_t* name;
} kindNames[] = {{ChecksumKind::Crc32, L"CRC-32"},
                 {ChecksumKind::Md5, L"MD5"},
                 {ChecksumKind::Sha256, L"SHA-256"},
                 {ChecksumKind::Sha1, L"SHA-1"}};

std::string& computedText(PartChecksums& checks, std::size_t target, ChecksumKind kind) {
    return checks.computed[target][static_cast<std::size_t>(kind)];
}

const std::string& computedText(const PartChecksums& checks, std::size_t target, ChecksumKind kind) {
    return checks.computed[target][static_cast<std::size_t>(kind)];
}

bool targetMatches(const PartChecksums& checks, std::size_t target) {
    const ChecksumExpectation& expected = checks.targets.targets[target];
    for (const auto& [kind, name] : kindNames) {
        const ListedChecksum& slot = listedSlot(expected, kind);
        if (slot.listed && slot.expected != computedText(checks, target, kind)) return false;
    }
    return true;
}

bool targetListed(const PartChecksums& checks, std::size_t target) {
    return target != NoChecksumTarget && anyListed(checks.targets.targets[target]);
}

std::wstring noteLines(const PartChecksums& checks, std::size_t target) {
    std::wstring lines;
    for (const auto& [kind, name] : kindNames) {
        const ListedChecksum& slot = listedSlot(checks.targets.targets[target], kind);
        if (!slot.listed) continue;
        lines += L"\r\n" + slot.checksumFile + L":\t " + name + L" expected " + widen(slot.expected) + L", computed " +
                 widen(computedText(checks, target, kind));
    }
    return lines;
}

bool isChecksumStatus(PartStatus status) {
    return status == PartStatus::ChecksumOk || status == PartStatus::ChecksumBad || status == PartStatus::Repaired;
}

}  // namespace

PartChecksums findPartChecksums(const PartList& parts, const std::wstring& outputPath, bool append,
                                const ChecksumSource& source) {
    PartChecksums checks;
    if (!parts.first) return checks;
    for (const PartNode* node = parts.first; node; node = node->next) {
        checks.partTarget.push_back(addChecksumTarget(checks.targets, node->entry.path));
    }
    // When appending, the first part's own name lists its bytes before the join; the joined whole
    // is listed as a new output of the same parts would be named.
    const std::optional<std::wstring> joinedName = append ? defaultOutputPath(parts.first->entry) : outputPath;
    if (joinedName) {
        checks.outputTarget = addChecksumTarget(checks.targets, *joinedName);
        checks.outputName = lastNameComponent(*joinedName);
    }
    checks.listed = readChecksumFiles(checks.targets, parts.first->entry.path, AllChecksumKinds, source);
    std::vector<std::wstring> partPaths;
    for (const PartNode* node = parts.first; node; node = node->next) partPaths.push_back(node->entry.path);
    checks.par2 = findPar2Checks(partPaths, outputPath, append, source);
    for (std::size_t position = 0; position < partPaths.size(); ++position) {
        checks.listed = checks.listed || par2Describes(checks.par2, position);
    }
    checks.listed = checks.listed || par2DescribesOutput(checks.par2);
    checks.computed.resize(checks.targets.targets.size());
    if (checks.outputTarget != NoChecksumTarget) {
        const ChecksumExpectation& output = checks.targets.targets[checks.outputTarget];
        checks.outputSha256 = output.sha256.listed;
        checks.outputSha1 = output.sha1.listed;
        if (checks.outputSha256) sha256Begin(checks.outputSha256Context);
        if (checks.outputSha1) sha1Begin(checks.outputSha1Context);
    }
    return checks;
}

bool outputCrcListed(const PartChecksums& checks) {
    return checks.outputTarget != NoChecksumTarget && checks.targets.targets[checks.outputTarget].crc.listed;
}

bool outputMd5Listed(const PartChecksums& checks) {
    return checks.outputTarget != NoChecksumTarget && checks.targets.targets[checks.outputTarget].md5.listed;
}

bool outputListed(const PartChecksums& checks) { return targetListed(checks, checks.outputTarget); }

bool partListed(const PartChecksums& checks, std::size_t position) {
    return (position < checks.partTarget.size() && targetListed(checks, checks.partTarget[position])) ||
           par2Describes(checks.par2, position);
}

void beginPartChecksums(PartChecksums& checks, std::size_t position) {
    const bool listed = position < checks.partTarget.size() && targetListed(checks, checks.partTarget[position]);
    checks.current = listed ? checks.partTarget[position] : NoChecksumTarget;
    if (checks.current == NoChecksumTarget) return;
    const ChecksumExpectation& expected = checks.targets.targets[checks.current];
    checks.crc = crc32Begin();
    if (expected.md5.listed) md5Begin(checks.md5);
    if (expected.sha256.listed) sha256Begin(checks.sha256);
    if (expected.sha1.listed) sha1Begin(checks.sha1);
}

void feedPartChecksums(PartChecksums& checks, const std::uint8_t* bytes, std::uint32_t length) {
    if (checks.current == NoChecksumTarget) return;
    const ChecksumExpectation& expected = checks.targets.targets[checks.current];
    if (expected.crc.listed) crc32Update(checks.crc, bytes, length);
    if (expected.md5.listed) md5Update(checks.md5, bytes, length);
    if (expected.sha256.listed) sha256Update(checks.sha256, bytes, length);
    if (expected.sha1.listed) sha1Update(checks.sha1, bytes, length);
}

void endPartChecksums(PartChecksums& checks) {
    const std::size_t target = checks.current;
    if (target == NoChecksumTarget) return;
    const ChecksumExpectation& expected = checks.targets.targets[target];
    if (expected.crc.listed) computedText(checks, target, ChecksumKind::Crc32) = crc32Text(checks.crc);
    if (expected.md5.listed) computedText(checks, target, ChecksumKind::Md5) = md5FinalText(checks.md5);
    if (expected.sha256.listed) computedText(checks, target, ChecksumKind::Sha256) = sha256FinalText(checks.sha256);
    if (expected.sha1.listed) computedText(checks, target, ChecksumKind::Sha1) = sha1FinalText(checks.sha1);
    checks.current = NoChecksumTarget;
}

ChecksumVerdict checksumVerdict(PartChecksums& checks, const PartList& parts, const std::string& outputCrc,
                                const std::string& outputMd5) {
    ChecksumVerdict verdict;
    if (!checks.listed) return verdict;
    verdict.checked = true;
    std::size_t position = 0;
    for (const PartNode* node = parts.first; node && position < checks.partTarget.size(); node = node->next) {
        const std::size_t target = checks.partTarget[position];
        const std::size_t described =
            position < checks.par2.partFile.size() ? checks.par2.partFile[position] : NoPar2File;
        ++position;
        const bool listedBad = targetListed(checks, target) && !targetMatches(checks, target);
        const bool describedBad = described != NoPar2File && !par2FileMatches(checks.par2, described);
        if ((listedBad || describedBad) && verdict.allMatch) {
            verdict.allMatch = false;
            verdict.firstBad = lastNameComponent(node->entry.path);
            if (describedBad) verdict.damagedSlices = checks.par2.results[described].badSlices.size();
        }
    }
    if (targetListed(checks, checks.outputTarget)) {
        const std::size_t output = checks.outputTarget;
        computedText(checks, output, ChecksumKind::Crc32) = outputCrc;
        computedText(checks, output, ChecksumKind::Md5) = outputMd5;
        if (checks.outputSha256) {
            computedText(checks, output, ChecksumKind::Sha256) = sha256FinalText(checks.outputSha256Context);
        }
        if (checks.outputSha1)
            computedText(checks, output, ChecksumKind::Sha1) = sha1FinalText(checks.outputSha1Context);
        if (!targetMatches(checks, checks.outputTarget) && verdict.allMatch) {
            verdict.allMatch = false;
            verdict.firstBad = checks.outputName;
        }
    }
    const std::size_t output = checks.par2.outputFile;
    if (output != NoPar2File && !par2FileMatches(checks.par2, output) && verdict.allMatch) {
        verdict.allMatch = false;
        verdict.firstBad = checks.outputName;
        verdict.damagedSlices = checks.par2.results[output].badSlices.size();
    }
    return verdict;
}

std::wstring checksumStatusText(const ChecksumVerdict& verdict) {
    if (verdict.allMatch) return L"Files joined successfully! Checksums match.";
    std::wstring text = L"Files joined, but " + verdict.firstBad + L" does not match its checksum!";
    if (verdict.damagedSlices > 0) {
        text += L" (" + std::to_wstring(verdict.damagedSlices) + (verdict.damagedSlices == 1 ? L" slice" : L" slices") +
                L" damaged)";
    }
    return text;
}

std::wstring repairedStatusText(std::uint64_t slicesRebuilt) {
    return L"Files joined and repaired (" + std::to_wstring(slicesRebuilt) +
           (slicesRebuilt == 1 ? L" slice rebuilt)." : L" slices rebuilt).");
}

void applyChecksumResults(PartList& parts, const PartChecksums& checks) {
    std::size_t position = 0;
    for (PartNode* node = parts.first; node && position < checks.partTarget.size(); node = node->next) {
        const std::size_t target = checks.partTarget[position];
        const std::size_t described =
            position < checks.par2.partFile.size() ? checks.par2.partFile[position] : NoPar2File;
        ++position;
        PartEntry& entry = node->entry;
        const bool listed = targetListed(checks, target);
        if (entry.status != PartStatus::Ok && !isChecksumStatus(entry.status)) continue;
        // A set that was not used, or not read in full, is said on every part, whose status it leaves.
        if (!listed && described == NoPar2File) {
            entry.checksumNote = checks.par2.setNote;
            continue;
        }
        entry.checksumNote = (listed ? noteLines(checks, target) : std::wstring()) + checks.par2.setNote;
        bool matches = !listed || targetMatches(checks, target);
        if (described != NoPar2File) {
            entry.checksumNote += par2NoteLine(checks.par2, described);
            matches = matches && par2FileMatches(checks.par2, described);
        }
        entry.status = matches ? PartStatus::ChecksumOk : PartStatus::ChecksumBad;
    }
}

bool hasChecksumResults(const PartList& parts) {
    for (const PartNode* node = parts.first; node; node = node->next) {
        if (isChecksumStatus(node->entry.status)) return true;
        if (node->entry.status == PartStatus::Ok && !node->entry.checksumNote.empty()) return true;
    }
    return false;
}

void clearChecksumResults(PartList& parts) {
    for (PartNode* node = parts.first; node; node = node->next) {
        if (!isChecksumStatus(node->entry.status) && node->entry.status != PartStatus::Ok) continue;
        node->entry.status = PartStatus::Ok;
        node->entry.checksumNote.clear();
    }
}
