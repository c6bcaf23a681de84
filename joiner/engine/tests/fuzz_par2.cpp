// libFuzzer target for the recovery set reader: any bytes as a .par2 volume. Every packet it keeps
// must lie inside the input, start with the magic, follow the one before it and have a sound
// length; every set it puts together must have a usable slice size, slice checksums of the right
// count, recovery slices by ascending exponent whose data lies inside the input; and reading the
// volume a second time (a duplicate) must change nothing.
// After the volume the input may hold the list: parts, each after the marker SEAMPART. Their bytes
// joined go through the search for moved slices of every described file; each slice it finds must
// hash to its checksums where it was found, the search must stay linear, and placing what it found
// must write each of those slices, and nothing else, to its place in an output held in memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "hashes.h"
#include "par2_collection.h"
#include "slice_placement.h"
#include "slice_search.h"

namespace {

Par2ByteSource memorySource(const uint8_t* data, size_t size, size_t& at) {
    Par2ByteSource source;
    source.size = size;
    source.read = [data, size, &at](void* buffer, std::uint32_t length) -> std::int64_t {
        const size_t take = length < size - at ? length : size - at;
        if (take) std::memcpy(buffer, data + at, take);
        at += take;
        return static_cast<std::int64_t>(take);
    };
    source.restart = [&at] {
        at = 0;
        return true;
    };
    return source;
}

void readVolume(Par2Collection& collection, const uint8_t* data, size_t size) {
    size_t at = 0;
    const Par2ByteSource source = memorySource(data, size, at);
    const std::size_t volume = collection.volumes.size();
    collection.volumes.push_back(L"volume.par2");
    std::uint64_t end = 0;
    scanPar2Packets(source, [&](Par2Packet&& packet) {
        require(packet.offset >= end, "packets out of order or overlapping");
        require(packet.length >= Par2HeaderSize && packet.length % 4 == 0, "a packet of an unsound length");
        require(packet.offset <= size && packet.length <= size - packet.offset, "a packet outside the input");
        require(std::memcmp(data + packet.offset, "PAR2\0PKT", 8) == 0, "a packet without the magic");
        end = packet.offset + packet.length;
        addPar2Packet(collection, std::move(packet), volume);
    });
}

bool sameSets(const std::vector<Par2Set>& a, const std::vector<Par2Set>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].sliceSize != b[i].sliceSize || a[i].files.size() != b[i].files.size() ||
            a[i].recovery.size() != b[i].recovery.size()) {
            return false;
        }
        for (size_t f = 0; f < a[i].files.size(); ++f) {
            if (a[i].files[f].slices.size() != b[i].files[f].slices.size()) return false;
        }
    }
    return true;
}

// Files in memory for the placement, through the file operations' function pointers.
struct MemoryFile {
    std::string bytes;
    std::size_t at = 0;
};
std::map<std::wstring, MemoryFile> memoryFiles;
std::vector<std::wstring> openNames;

FileHandle memoryOpen(const std::wstring& path) {
    if (!memoryFiles.count(path)) return InvalidFile;
    memoryFiles[path].at = 0;
    openNames.push_back(path);
    return static_cast<FileHandle>(openNames.size() - 1);
}
MemoryFile* memoryOf(FileHandle file) {
    if (file < 0 || static_cast<std::size_t>(file) >= openNames.size()) return nullptr;
    return &memoryFiles[openNames[static_cast<std::size_t>(file)]];
}
std::int64_t memoryRead(FileHandle file, void* buffer, std::uint32_t length) {
    MemoryFile* f = memoryOf(file);
    if (!f) return -1;
    const std::size_t take = f->at >= f->bytes.size() ? 0 : std::min<std::size_t>(length, f->bytes.size() - f->at);
    std::memcpy(buffer, f->bytes.data() + f->at, take);
    f->at += take;
    return static_cast<std::int64_t>(take);
}
std::int64_t memoryWrite(FileHandle file, const void* buffer, std::uint32_t length) {
    MemoryFile* f = memoryOf(file);
    if (!f) return -1;
    if (f->bytes.size() < f->at + length) f->bytes.resize(f->at + length);
    std::memcpy(&f->bytes[f->at], buffer, length);
    f->at += length;
    return length;
}
bool memorySeek(FileHandle file, std::uint64_t offset) {
    MemoryFile* f = memoryOf(file);
    if (!f || offset > (1u << 30)) return false;
    f->at = static_cast<std::size_t>(offset);
    return true;
}
bool memoryClose(FileHandle file) { return memoryOf(file) != nullptr; }

FileOps memoryFileOps() {
    FileOps ops;
    ops.openForReading = memoryOpen;
    ops.openForReadWrite = memoryOpen;
    ops.read = memoryRead;
    ops.write = memoryWrite;
    ops.seekTo = memorySeek;
    ops.close = memoryClose;
    return ops;
}

// The zero-padded slice at `at` of bytes against its checksums.
bool sliceMatches(const std::string& bytes, std::uint64_t at, std::uint64_t length, std::uint64_t sliceSize,
                  const Par2SliceCheck& check) {
    std::string slice = bytes.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
    slice.resize(static_cast<std::size_t>(sliceSize), '\0');
    Md5Context md5;
    md5Begin(md5);
    md5Update(md5, slice.data(), static_cast<std::uint32_t>(slice.size()));
    Par2Hash digest;
    md5Final(md5, digest.data());
    Crc32State crc = crc32Begin();
    crc32Update(crc, slice.data(), static_cast<std::uint32_t>(slice.size()));
    return digest == check.md5 && ~crc == check.crc32;
}

// Searches the joined parts for the slices of each described file and places what it finds.
void searchAndPlace(const Par2Set& set, const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) joined += part;
    std::uint64_t first = 0;
    for (std::size_t f = 0; f < set.files.size(); first += par2SliceCount(set, set.files[f]), ++f) {
        const Par2File& file = set.files[f];
        // Bounded so that a run stays short: slices and outputs a fuzzer can afford.
        if (set.sliceSize > (1u << 16) || file.length > (1u << 20) ||
            first + par2SliceCount(set, file) > MaxPar2InputSlices) {
            continue;
        }
        SliceSearch search;
        if (!beginSliceSearch(search, set, file)) continue;
        for (std::size_t at = 0; at < joined.size(); at += 1000) {
            feedSliceSearch(search, reinterpret_cast<const std::uint8_t*>(joined.data()) + at,
                            static_cast<std::uint32_t>(std::min<std::size_t>(1000, joined.size() - at)));
        }
        endSliceSearch(search);
        require(search.hashedBytes <= 3 * joined.size() + 5 * set.sliceSize, "the search hashed more than linear work");
        RepairJob job;
        job.set = &set;
        std::vector<std::uint64_t> lengths;
        for (std::size_t slice = 0; slice < search.foundAt.size(); ++slice) {
            const std::uint64_t at = search.foundAt[slice];
            const std::uint64_t length = std::min(set.sliceSize, file.length - slice * set.sliceSize);
            lengths.push_back(length);
            if (at == NotFoundSlice) continue;
            require(at <= joined.size() && length <= joined.size() - at, "a slice found outside the bytes");
            require(sliceMatches(joined, at, length, set.sliceSize, file.slices[slice]),
                    "a slice found where its checksums do not match");
            job.found.push_back({static_cast<std::uint32_t>(first + slice), at});
        }
        memoryFiles.clear();
        openNames.clear();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::wstring name = L"part" + std::to_wstring(i);
            memoryFiles[name].bytes = parts[i];
            job.joined.push_back({name, parts[i].size()});
        }
        memoryFiles[L"out"].bytes.assign(static_cast<std::size_t>(file.length), '\0');
        const FileOps ops = memoryFileOps();
        job.files = &ops;
        job.output = memoryOpen(L"out");
        RepairRegion region;
        region.file = f;
        job.regions.push_back(region);
        std::vector<std::uint32_t> placed;
        require(placeFoundSlices(job, true, placed) == RepairEnd::Repaired, "placing found slices failed in memory");
        require(placed.size() == job.found.size(), "a found slice was not placed");
        const std::string& out = memoryFiles[L"out"].bytes;
        require(out.size() == file.length, "placing changed the output's length");
        for (const FoundSlice& found : job.found) {
            const std::size_t slice = found.input - static_cast<std::size_t>(first);
            require(
                out.compare(slice * static_cast<std::size_t>(set.sliceSize), static_cast<std::size_t>(lengths[slice]),
                            joined, static_cast<std::size_t>(found.at), static_cast<std::size_t>(lengths[slice])) == 0,
                "a slice placed with other bytes than where it was found");
        }
    }
}

// The volume, then the parts after each marker.
std::vector<std::string> splitAtMarkers(const uint8_t* data, size_t size) {
    static const std::string marker = "SEAMPART";
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = input.find(marker, from);
        pieces.push_back(input.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + marker.size();
    }
    return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> pieces = splitAtMarkers(data, size);
    const std::vector<std::string> parts(pieces.begin() + 1, pieces.end());
    data = reinterpret_cast<const uint8_t*>(pieces.front().data());
    size = pieces.front().size();
    Par2Collection once;
    readVolume(once, data, size);
    const std::vector<Par2Set> sets = finishPar2Sets(once);
    for (const Par2Set& set : sets) {
        require(set.sliceSize > 0 && set.sliceSize % 4 == 0 && set.sliceSize <= MaxPar2SliceSize,
                "an unusable slice size");
        std::uint64_t slices = 0;
        for (const Par2File& file : set.files) {
            require(file.slices.empty() || file.slices.size() == par2SliceCount(set, file),
                    "slice checksums miscounted");
            slices += file.slices.size();
        }
        require(slices <= MaxPar2InputSlices, "more input slices than the format allows");
        require(set.recovery.size() <= MaxPar2RecoverySlices, "more recovery slices than the format allows");
        for (size_t i = 0; i < set.recovery.size(); ++i) {
            const Par2RecoverySlice& recovery = set.recovery[i];
            require(i == 0 || set.recovery[i - 1].exponent < recovery.exponent, "exponents not ascending");
            require(recovery.volume < set.volumes.size(), "a recovery slice in no volume");
            require(recovery.offset <= size && set.sliceSize <= size - recovery.offset,
                    "recovery data outside the input");
        }
    }
    Par2Collection twice;
    readVolume(twice, data, size);
    readVolume(twice, data, size);
    require(sameSets(sets, finishPar2Sets(twice)), "a duplicate volume changed the sets");
    if (!parts.empty()) {
        for (const Par2Set& set : sets) searchAndPlace(set, parts);
    }
    return 0;
}
