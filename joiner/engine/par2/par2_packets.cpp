#include "par2_packets.h"

#include "hashes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr std::uint8_t magic[8] = {'P', 'A', 'R', '2', 0, 'P', 'K', 'T'};
constexpr std::size_t windowSize = 1u << 20;
constexpr std::uint32_t chunkSize = windowSize / 2;

const struct {
    const char type[16];
    Par2PacketKind kind;
} packetTypes[] = {
    {{'P', 'A', 'R', ' ', '2', '.', '0', 0, 'M', 'a', 'i', 'n', 0, 0, 0, 0}, Par2PacketKind::Main},
    {{'P', 'A', 'R', ' ', '2', '.', '0', 0, 'F', 'i', 'l', 'e', 'D', 'e', 's', 'c'}, Par2PacketKind::FileDescription},
    {{'P', 'A', 'R', ' ', '2', '.', '0', 0, 'I', 'F', 'S', 'C', 0, 0, 0, 0}, Par2PacketKind::SliceChecksums},
    {{'P', 'A', 'R', ' ', '2', '.', '0', 0, 'R', 'e', 'c', 'v', 'S', 'l', 'i', 'c'}, Par2PacketKind::Recovery},
    {{'P', 'A', 'R', ' ', '2', '.', '0', 0, 'C', 'r', 'e', 'a', 't', 'o', 'r', 0}, Par2PacketKind::Creator},
};

Par2PacketKind kindOf(const std::uint8_t* type) {
    for (const auto& known : packetTypes) {
        if (std::memcmp(known.type, type, 16) == 0) return known.kind;
    }
    return Par2PacketKind::Unknown;
}

// A window over the volume that only moves forward; going back restarts the source.
struct Window {
    const Par2ByteSource& source;
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint64_t base = 0;  // volume offset of bytes[0]
    std::size_t filled = 0;
    std::uint64_t sourceAt = 0;  // bytes read from the source so far
    std::uint64_t work = 0;      // bytes read or hashed, against the budget
    bool failed = false;
};

// Makes [offset, offset + length) readable (length at most windowSize) and returns its bytes, or
// nullptr when the volume ends first or cannot be read.
const std::uint8_t* reach(Window& window, std::uint64_t offset, std::size_t length) {
    if (window.failed || length > windowSize || offset > window.source.size || length > window.source.size - offset) {
        return nullptr;
    }
    if (offset < window.base) {
        if (!window.source.restart || !window.source.restart()) {
            window.failed = true;
            return nullptr;
        }
        window.base = 0;
        window.filled = 0;
        window.sourceAt = 0;
    }
    if (offset + length <= window.base + window.filled) return window.bytes.get() + (offset - window.base);
    // Keep what is still wanted at the front, then read on; bytes before offset are dropped unread.
    if (offset >= window.base + window.filled) {
        window.base = window.base + window.filled;
        window.filled = 0;
        while (window.sourceAt < offset) {
            const std::uint64_t skip = std::min<std::uint64_t>(offset - window.sourceAt, windowSize);
            const std::int64_t got = window.source.read(window.bytes.get(), static_cast<std::uint32_t>(skip));
            if (got <= 0) {
                window.failed = true;
                return nullptr;
            }
            window.sourceAt += static_cast<std::uint64_t>(got);
            window.work += static_cast<std::uint64_t>(got);
        }
        window.base = offset;
    } else {
        const std::size_t keep = static_cast<std::size_t>(window.base + window.filled - offset);
        std::memmove(window.bytes.get(), window.bytes.get() + (offset - window.base), keep);
        window.base = offset;
        window.filled = keep;
    }
    while (window.filled < length) {
        const std::int64_t got = window.source.read(window.bytes.get() + window.filled,
                                                    static_cast<std::uint32_t>(windowSize - window.filled));
        if (got <= 0) {
            window.failed = true;
            return nullptr;
        }
        window.filled += static_cast<std::size_t>(got);
        window.sourceAt += static_cast<std::uint64_t>(got);
        window.work += static_cast<std::uint64_t>(got);
    }
    return window.bytes.get();
}

const std::uint8_t* findMagic(const std::uint8_t* from, const std::uint8_t* end) {
    if (end - from < 8) return nullptr;
    const std::uint8_t* found = std::search(from, end, std::begin(magic), std::end(magic));
    return found == end ? nullptr : found;
}

// Offset of the next magic at or after offset, or the volume's size when there is none.
std::uint64_t nextMagic(Window& window, std::uint64_t offset) {
    const std::uint64_t size = window.source.size;
    while (offset + 8 <= size) {
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, chunkSize));
        const std::uint8_t* bytes = reach(window, offset, length);
        if (!bytes) return size;
        if (const std::uint8_t* found = findMagic(bytes, bytes + length)) return offset + (found - bytes);
        if (length < 8) break;
        offset += length - 7;  // a magic may straddle the two reads
    }
    return size;
}

struct Hashed {
    bool sound = false;
    std::uint64_t firstInnerMagic = 0;  // 0: none inside the packet
};

// Hashes the packet at offset from its set id to its end, keeping the first bytes of its body
// (keep of them) and noting the first magic inside it.
Hashed hashPacket(Window& window, std::uint64_t offset, std::uint64_t length, const std::uint8_t* expected,
                  std::size_t keep, std::vector<std::uint8_t>& body) {
    Hashed result;
    Md5Context md5;
    md5Begin(md5);
    const std::uint64_t end = offset + length;
    std::uint64_t at = offset + 32;
    while (at < end) {
        const std::uint32_t step = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - at, chunkSize));
        // Seven bytes before the step too, for a magic that straddles the steps.
        const std::uint64_t from = std::max(offset + 1, at - 7);
        const std::uint8_t* bytes = reach(window, from, static_cast<std::size_t>(at + step - from));
        if (!bytes) return result;
        window.work += step;
        if (result.firstInnerMagic == 0) {
            if (const std::uint8_t* found = findMagic(bytes, bytes + (at + step - from))) {
                result.firstInnerMagic = from + (found - bytes);
            }
        }
        const std::uint8_t* piece = bytes + (at - from);
        md5Update(md5, piece, step);
        const std::uint64_t bodyAt = at - offset;  // 32.. within the packet
        if (bodyAt + step > Par2HeaderSize && body.size() < keep) {
            const std::uint64_t skip = bodyAt < Par2HeaderSize ? Par2HeaderSize - bodyAt : 0;
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(step - skip, keep - body.size()));
            body.insert(body.end(), piece + skip, piece + skip + take);
        }
        at += step;
    }
    std::uint8_t digest[16];
    md5Final(md5, digest);
    result.sound = std::memcmp(digest, expected, 16) == 0;
    return result;
}

}  // namespace

std::uint32_t readLe32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint64_t readLe64(const std::uint8_t* bytes) {
    return static_cast<std::uint64_t>(readLe32(bytes)) | static_cast<std::uint64_t>(readLe32(bytes + 4)) << 32;
}

void scanPar2Packets(const Par2ByteSource& source, const std::function<void(Par2Packet&&)>& onPacket) {
    Window window{source, std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[windowSize])};
    if (!window.bytes) return;
    const std::uint64_t size = source.size;
    // Past this much work a damaged packet is skipped whole instead of searched for packets inside.
    const std::uint64_t budget = 4 * std::min<std::uint64_t>(size, UINT64_MAX / 8) + windowSize;
    std::uint64_t offset = 0;
    while (offset < size && size - offset >= Par2HeaderSize && !window.failed) {
        const std::uint8_t* header = reach(window, offset, Par2HeaderSize);
        if (!header) break;
        if (std::memcmp(header, magic, 8) != 0) {
            offset = nextMagic(window, offset + 1);
            continue;
        }
        Par2Packet packet;
        packet.offset = offset;
        packet.length = readLe64(header + 8);
        if (packet.length < Par2HeaderSize || packet.length % 4 != 0 || packet.length > size - offset) {
            offset = nextMagic(window, offset + 1);
            continue;
        }
        std::uint8_t expected[16];
        std::memcpy(expected, header + 16, 16);
        std::memcpy(packet.setId.data(), header + 32, 16);
        packet.kind = kindOf(header + 48);
        const std::uint64_t bodyLength = packet.length - Par2HeaderSize;
        std::size_t keep = 0;
        switch (packet.kind) {
        case Par2PacketKind::Main:
        case Par2PacketKind::FileDescription:
        case Par2PacketKind::SliceChecksums:
            keep = bodyLength <= MaxPar2MetadataBody ? static_cast<std::size_t>(bodyLength) : 0;
            break;
        case Par2PacketKind::Recovery: keep = bodyLength >= 4 ? 4 : 0; break;
        case Par2PacketKind::Creator:
        case Par2PacketKind::Unknown: break;
        }
        const Hashed hashed = hashPacket(window, offset, packet.length, expected, keep, packet.body);
        if (hashed.sound) {
            offset += packet.length;
            if (packet.body.size() == keep && (keep > 0 || packet.kind == Par2PacketKind::Creator)) {
                onPacket(std::move(packet));
            }
            continue;
        }
        if (window.failed) break;
        if (hashed.firstInnerMagic != 0 && window.work <= budget) {
            offset = hashed.firstInnerMagic;
        } else {
            offset = std::max(offset + 1, offset + packet.length - 7);
        }
    }
}
