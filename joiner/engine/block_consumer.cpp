#include "block_consumer.h"

#include "join_engine.h"

#include <algorithm>
#include <vector>

namespace {

// Relative costs per byte, for sharing the hashes out among the hashing threads: MD5 runs about
// eight times slower than the folding CRC-32; the SHA digests, on the portable path, slower still.
constexpr unsigned CrcWeight = 1;
constexpr unsigned Md5Weight = 8;
constexpr unsigned Sha1Weight = 8;
constexpr unsigned Sha256Weight = 12;

// The whole output's hashes and the listed parts' checks, each a watcher of its own, so that
// each can go to another thread.
std::vector<BlockWatcher> hashWatchers(BlockConsumer& consumer) {
    std::vector<BlockWatcher> watchers;
    if (consumer.crcActive) {
        watchers.push_back({{}, [&consumer](const std::uint8_t* bytes, std::uint32_t length) {
                                crc32Update(consumer.crc, bytes, length);
                            }, {}, CrcWeight});
    }
    if (consumer.md5Active) {
        watchers.push_back({{}, [&consumer](const std::uint8_t* bytes, std::uint32_t length) {
                                md5Update(consumer.md5, bytes, length);
                            }, {}, Md5Weight});
    }
    PartChecksums& checks = consumer.checks;
    if (checks.listed) {
        unsigned weight = 0;
        for (const ChecksumExpectation& expected : checks.targets.targets) {
            weight = std::max(weight, (expected.crc.listed ? CrcWeight : 0) + (expected.md5.listed ? Md5Weight : 0) +
                                          (expected.sha256.listed ? Sha256Weight : 0) +
                                          (expected.sha1.listed ? Sha1Weight : 0));
        }
        watchers.push_back({[&checks](std::size_t position) { beginPartChecksums(checks, position); },
                            [&checks](const std::uint8_t* bytes, std::uint32_t length) {
                                feedPartChecksums(checks, bytes, length);
                            },
                            [&checks] { endPartChecksums(checks); }, weight});
    }
    return watchers;
}

}  // namespace

BlockConsumer blockConsumerFor(bool crc, bool md5) {
    BlockConsumer consumer;
    consumer.crcActive = crc;
    consumer.md5Active = md5;
    consumer.crcShown = crc;
    if (crc) consumer.crc = crc32Begin();
    if (md5) md5Begin(consumer.md5);
    return consumer;
}

void watchListedChecksums(BlockConsumer& consumer, const PartList& parts, const std::wstring& outputPath, bool append,
                          const ChecksumSource& source) {
    consumer.checks = findPartChecksums(parts, outputPath, append, consumer.md5Active, source);
    if (outputCrcListed(consumer.checks) && !consumer.crcActive) {
        consumer.crcActive = true;
        consumer.crc = crc32Begin();
    }
}

bool watchesPart(const BlockConsumer& consumer, std::size_t position) {
    return consumer.crcActive || consumer.md5Active || partListed(consumer.checks, position);
}

bool takeBlocks(BlockConsumer& consumer, unsigned processors) {
    consumer.ring.reset(openBlockRing(JoinBlockSize, processors > 1 ? RingBlocks : 1));
    return consumer.ring != nullptr;
}

void startHashing(BlockConsumer& consumer, unsigned processors, WorkerThread* (*startThread)(WorkerEntry, void*)) {
    startWatching(*consumer.ring, planRing(hashWatchers(consumer), processors), startThread);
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
    return whole;
}
