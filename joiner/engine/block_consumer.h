#pragma once
// Everything that watches the joined bytes on their way: the whole output's CRC-32 and MD5 and the
// checksums of the parts that a checksum file lists. The copy loop hands it each block in order and
// tells it where each part starts and ends; nothing else of the join looks at the bytes.
#include "hashes.h"
#include "part_checksums.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct BlockConsumer {
    bool crcActive = false;
    bool md5Active = false;
    bool crcShown = false;  // the CRC box shows it (a listed output CRC is computed all the same)
    Crc32State crc = 0;
    Md5Context md5{};
    PartChecksums checks;
};

// The whole output's hashes as texts, empty where not computed.
struct WholeHashes {
    std::string crc;
    std::string md5;
};

// Starts the chosen whole-output hashes.
BlockConsumer blockConsumerFor(bool crc, bool md5);
// Looks the parts (and a new output) up in the checksum files next to the first part; an output
// whose CRC-32 is listed has it computed even when the window shows none.
void watchListedChecksums(BlockConsumer& consumer, const PartList& parts, const std::wstring& outputPath, bool append,
                          const ChecksumSource& source);
// Whether the bytes of the part at a list position must pass through the consumer: always while
// a whole-output hash runs, else only when that part is listed.
bool watchesPart(const BlockConsumer& consumer, std::size_t position);

void beginPart(BlockConsumer& consumer, std::size_t position);
void consumeBlock(BlockConsumer& consumer, const std::uint8_t* bytes, std::uint32_t length);
void endPart(BlockConsumer& consumer);
// After the last part.
WholeHashes finishWhole(BlockConsumer& consumer);
