#pragma once
// Everything that watches the joined bytes on their way: the whole output's CRC-32 and MD5 and the
// checksums of the parts that a checksum file lists. The copy loop reads into its blocks, hands it
// each block in order and tells it where each part starts and ends; nothing else of the join looks
// at the bytes. Behind it the hashes are shared out between the worker and hashing threads where
// there is more than one processor.
#include "block_ring.h"
#include "hashes.h"
#include "part_checksums.h"
#include "worker_thread.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct RingCloser {
    void operator()(BlockRing* ring) const { closeBlockRing(ring); }
};

struct BlockConsumer {
    bool crcActive = false;
    bool md5Active = false;
    // What the hash boxes show; a listed output CRC-32 or MD5 is computed all the same.
    bool crcShown = false;
    bool md5Shown = false;
    Crc32State crc = 0;
    Md5Context md5{};
    PartChecksums checks;
    // The blocks and the hashing threads. However the join ends, the threads have stopped, after
    // the block each was at, once the consumer is gone.
    std::unique_ptr<BlockRing, RingCloser> ring;
};

// The whole output's hashes as texts, empty where not computed.
struct WholeHashes {
    std::string crc;
    std::string md5;
};

// Starts the chosen whole-output hashes.
BlockConsumer blockConsumerFor(bool crc, bool md5);
// Looks the parts and the output up in the checksum files next to the first part; an output
// whose CRC-32 or MD5 is listed has it computed even when the window shows none.
void watchListedChecksums(BlockConsumer& consumer, const PartList& parts, const std::wstring& outputPath, bool append,
                          const ChecksumSource& source);
// Whether the bytes of the part at a list position must pass through the consumer: always while
// a whole-output hash runs or the output is listed, else only when that part is listed.
bool watchesPart(const BlockConsumer& consumer, std::size_t position);

// The blocks to read into: a ring of them where hashing threads can watch the copy, else the one
// block a single-threaded copy uses. False when memory is short.
bool takeBlocks(BlockConsumer& consumer, unsigned processors);
// Once the checksum files are read: the hashes are shared out among the hashing threads, or all
// stay with the worker on one processor.
void startHashing(BlockConsumer& consumer, unsigned processors, WorkerThread* (*startThread)(WorkerEntry, void*));

void beginPart(BlockConsumer& consumer, std::size_t position);
// The block to read into next; it may be written from until the next call to the consumer.
std::uint8_t* blockToFill(BlockConsumer& consumer);
// That block, holding length bytes.
void consumeBlock(BlockConsumer& consumer, std::uint32_t length);
void endPart(BlockConsumer& consumer);
// After the last part, once every hash has seen every block.
WholeHashes finishWhole(BlockConsumer& consumer);
