#pragma once
// The packets of one .par2 volume: found by their magic, each kept only when its length fits the
// volume and its MD5 (over everything past the MD5 field) matches. A damaged or cut packet is passed
// over and the scan picks up at the next magic, inside the damaged packet if there is one.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

enum class Par2PacketKind : std::uint8_t { Main, FileDescription, SliceChecksums, Recovery, Creator, Unknown };

struct Par2Packet {
    std::array<std::uint8_t, 16> setId{};
    Par2PacketKind kind = Par2PacketKind::Unknown;
    std::uint64_t offset = 0;  // of the packet's first byte in the volume
    std::uint64_t length = 0;  // the whole packet, header included
    // The bytes past the 64-byte header for the main, file description and slice checksum packets;
    // for a recovery packet only its 4-byte exponent (its data stays in the volume, at offset + 68).
    std::vector<std::uint8_t> body;
};

constexpr std::uint64_t Par2HeaderSize = 64;
// Main, file description and slice checksum packets longer than this are passed over: 32768 slice
// checksums take 640 KiB.
constexpr std::uint64_t MaxPar2MetadataBody = 1u << 20;

// The bytes of one volume, read in order from its start; restart goes back to the start.
struct Par2ByteSource {
    std::uint64_t size = 0;
    std::function<std::int64_t(void* buffer, std::uint32_t length)> read;
    std::function<bool()> restart;
};

// Hands each sound packet of the volume to onPacket, in the order they lie. Work and memory are
// bounded: each byte is hashed a few times at most, and at most one metadata packet is held.
void scanPar2Packets(const Par2ByteSource& source, const std::function<void(Par2Packet&&)>& onPacket);

std::uint32_t readLe32(const std::uint8_t* bytes);
std::uint64_t readLe64(const std::uint8_t* bytes);
