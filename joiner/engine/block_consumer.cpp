#include "block_consumer.h"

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

void beginPart(BlockConsumer& consumer, std::size_t position) { beginPartChecksums(consumer.checks, position); }

void consumeBlock(BlockConsumer& consumer, const std::uint8_t* bytes, std::uint32_t length) {
    if (consumer.crcActive) crc32Update(consumer.crc, bytes, length);
    if (consumer.md5Active) md5Update(consumer.md5, bytes, length);
    feedPartChecksums(consumer.checks, bytes, length);
}

void endPart(BlockConsumer& consumer) { endPartChecksums(consumer.checks); }

WholeHashes finishWhole(BlockConsumer& consumer) {
    WholeHashes whole;
    if (consumer.crcActive) whole.crc = crc32Text(consumer.crc);
    if (consumer.md5Active) whole.md5 = md5FinalText(consumer.md5);
    return whole;
}
