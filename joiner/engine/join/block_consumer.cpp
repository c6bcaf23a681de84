#include "block_consumer.h"

#include "join_state.h"

#include <algorithm>
#include <vector>

namespace {

// Relative costs per byte, for sharing the hashes out between the worker and the hashing threads,
// as measured over 512 MiB: the folding CRC-32 about 0.04 s, reading and writing the blocks 0.1 s,
// MD5 0.7 s, SHA-256 0.3 s with the SHA instructions and 1.15 s without, SHA-1 0.3 s with them and
// about 0.6 s without.
constexpr unsigned CrcWeight = 1;
constexpr unsigned CopyWeight = 2;
constexpr unsigned Md5Weight = 16;
// Following the slices' CRCs and keeping the last slice's bytes; the rolling search past a gap costs
// about an MD5, but only once the slices no longer lie in their places.
constexpr unsigned SliceSearchWeight = 2;

unsigned sha256Weight() { return shaUsesProcessorInstructions() ? 7 : 26; }

unsigned sha1Weight() { return shaUsesProcessorInstructions() ? 7 : 14; }

// The whole output's hashes and the listed parts' checks, each a watcher of its own, so that
// each can go to another thread.
std::vector<BlockWatcher> hashWatchers(BlockConsumer& consumer) {
    std::vector<BlockWatcher> watchers;
    if (consumer.crcActive) {
        watchers.push_back(
            {{},
             [&consumer](const std::uint8_t* bytes, std::uint32_t length) { crc32Update(consumer.crc, bytes, length); },
             {},
             CrcWeight,
             true});
    }
    if (consumer.md5Active) {
        watchers.push_back(
            {{},
             [&consumer](const std::uint8_t* bytes, std::uint32_t length) { md5Update(consumer.md5, bytes, length); },
             {},
             Md5Weight});
    }
    // The output's listed SHA digests cost as much as a listed part's each, so they are watchers of
    // their own rather than more load on the parts' checks.
    PartChecksums& checks = consumer.checks;
    if (checks.outputSha256) {
        watchers.push_back({{},
                            [&checks](const std::uint8_t* bytes, std::uint32_t length) {
                                sha256Update(checks.outputSha256Context, bytes, length);
                            },
                            {},
                            sha256Weight()});
    }
    if (checks.outputSha1) {
        watchers.push_back({{},
                            [&checks](const std::uint8_t* bytes, std::uint32_t length) {
                                sha1Update(checks.outputSha1Context, bytes, length);
                            },
                            {},
                            sha1Weight()});
    }
    unsigned partWeight = 0;
    for (std::size_t position = 0; position < checks.partTarget.size(); ++position) {
        if (!partListed(checks, position)) continue;
        const ChecksumExpectation& expected = checks.targets.targets[checks.partTarget[position]];
        const unsigned weight = (expected.crc.listed ? CrcWeight : 0) + (expected.md5.listed ? Md5Weight : 0) +
                                (expected.sha256.listed ? sha256Weight() : 0) +
                                (expected.sha1.listed ? sha1Weight() : 0);
        partWeight = std::max(partWeight, weight);
    }
    // A described file's slices: an MD5 and a CRC-32 per slice.
    const unsigned par2Weight = Md5Weight + CrcWeight;
    Par2Checks& par2 = checks.par2;
    if (!par2.partFile.empty() &&
        std::any_of(par2.partFile.begin(), par2.partFile.end(), [](std::size_t file) { return file != NoPar2File; })) {
        watchers.push_back(
            {[&par2](std::size_t position) {
                 beginPar2File(par2, par2.part, position < par2.partFile.size() ? par2.partFile[position] : NoPar2File);
             },
             [&par2](const std::uint8_t* bytes, std::uint32_t length) { feedPar2File(par2, par2.part, bytes, length); },
             [&par2] { endPar2File(par2, par2.part); }, par2Weight});
    }
    if (par2DescribesOutput(par2)) {
        beginPar2File(par2, par2.output, par2.outputFile);
        watchers.push_back({{},
                            [&par2](const std::uint8_t* bytes, std::uint32_t length) {
                                feedPar2File(par2, par2.output, bytes, length);
                            },
                            {},
                            par2Weight});
        if (beginSliceSearch(par2.outputSearch, par2.set, par2.set.files[par2.outputFile])) {
            watchers.push_back({{},
                                [&par2](const std::uint8_t* bytes, std::uint32_t length) {
                                    feedSliceSearch(par2.outputSearch, bytes, length);
                                },
                                {},
                                SliceSearchWeight});
        }
    }
    if (partWeight > 0) {
        watchers.push_back(
            {[&checks](std::size_t position) { beginPartChecksums(checks, position); },
             [&checks](const std::uint8_t* bytes, std::uint32_t length) { feedPartChecksums(checks, bytes, length); },
             [&checks] { endPartChecksums(checks); }, partWeight, partWeight <= CrcWeight});
    }
    return watchers;
}

}  // namespace

BlockConsumer blockConsumerFor(bool crc, bool md5) {
    BlockConsumer consumer;
    consumer.crcActive = crc;
    consumer.md5Active = md5;
    consumer.crcShown = crc;
    consumer.md5Shown = md5;
    if (crc) consumer.crc = crc32Begin();
    if (md5) md5Begin(consumer.md5);
    return consumer;
}

void watchListedChecksums(BlockConsumer& consumer, const PartList& parts, const std::wstring& outputPath, bool append,
                          const ChecksumSource& source) {
    consumer.checks = findPartChecksums(parts, outputPath, append, source);
    if (outputCrcListed(consumer.checks) && !consumer.crcActive) {
        consumer.crcActive = true;
        consumer.crc = crc32Begin();
    }
    if (outputMd5Listed(consumer.checks) && !consumer.md5Active) {
        consumer.md5Active = true;
        md5Begin(consumer.md5);
    }
}

bool watchesPart(const BlockConsumer& consumer, std::size_t position) {
    return consumer.crcActive || consumer.md5Active || outputListed(consumer.checks) ||
           partListed(consumer.checks, position);
}

bool takeBlocks(BlockConsumer& consumer, unsigned processors) {
    consumer.ring.reset(openBlockRing(JoinBlockSize, processors > 1 ? RingBlocks : 1));
    return consumer.ring != nullptr;
}

void startHashing(BlockConsumer& consumer, unsigned processors, WorkerThread* (*startThread)(WorkerEntry, void*)) {
    startWatching(*consumer.ring, planRing(hashWatchers(consumer), processors, CopyWeight), startThread);
}

void beginPart(BlockConsumer& consumer, std::size_t position) { passPartStart(*consumer.ring, position); }

std::uint8_t* blockToFill(BlockConsumer& consumer) { return claimBlock(*consumer.ring); }

void consumeBlock(BlockConsumer& consumer, std::uint32_t length) { passBlock(*consumer.ring, length); }

void endPart(BlockConsumer& consumer) { passPartEnd(*consumer.ring); }

WholeHashes finishWhole(BlockConsumer& consumer) {
    finishBlockRing(*consumer.ring);
    WholeHashes whole;
    if (consumer.crcActive) whole.crc = crc32Text(consumer.crc);
    if (consumer.md5Active) whole.md5 = md5FinalText(consumer.md5);
    Par2Checks& par2 = consumer.checks.par2;
    if (par2DescribesOutput(par2)) {
        endPar2File(par2, par2.output);
        endSliceSearch(par2.outputSearch);
    }
    return whole;
}
