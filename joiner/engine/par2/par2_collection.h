#pragma once
// The packets of all volumes gathered by set id before the sets are put together: volumes may come
// in any order, and a set's main packet may follow its other packets. The first of duplicates counts.
#include "file_io.h"
#include "par2_packets.h"
#include "par2_set.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Par2CollectedRecovery {
    std::size_t volume = 0;
    std::uint64_t offset = 0;  // of the data
    std::uint64_t length = 0;  // of the data: usable when it equals the slice size
};

struct Par2Collected {
    Par2Hash id{};
    bool hasMain = false;
    std::uint64_t sliceSize = 0;
    std::vector<Par2Hash> fileIds;              // the recovery set's, in the main packet's order
    std::map<Par2Hash, Par2File> descriptions;  // described, without slices
    std::map<Par2Hash, std::vector<Par2SliceCheck>> sliceChecks;
    std::map<std::uint32_t, Par2CollectedRecovery> recovery;  // by exponent, below 65535
};

// At most this many set ids are gathered, and this many bytes of metadata held for all of them.
constexpr std::size_t MaxPar2SetIds = 16;
constexpr std::size_t MaxPar2HeldBytes = 64u << 20;

struct Par2Collection {
    std::vector<std::wstring> volumes;
    std::vector<Par2Collected> sets;
    std::size_t heldBytes = 0;
    bool leftOut = false;  // a packet was left out for one of the caps above
};

void addPar2Packet(Par2Collection& collection, Par2Packet&& packet, std::size_t volume);
// Every set with a sound main packet, its files in the main packet's order.
std::vector<Par2Set> finishPar2Sets(const Par2Collection& collection);

// A volume read through the file operations; handle is opened here and must be closed by the caller.
Par2ByteSource par2FileSource(const FileOps& files, const std::wstring& path, FileHandle& handle);
