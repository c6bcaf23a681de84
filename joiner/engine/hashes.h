#pragma once
// CRC-32 (reflected polynomial 0xEDB88320, the one of ZIP and PNG) and MD5 (RFC 1321), fed chunk by chunk.
#include <cstdint>
#include <string>

using Crc32State = std::uint32_t;

Crc32State crc32Begin();
void crc32Update(Crc32State& state, const void* bytes, std::uint32_t length);
// The complement of the register as 8 lowercase hexadecimal digits.
std::string crc32Text(Crc32State state);

struct Md5Context {
    std::uint32_t state[4];
    std::uint32_t count[2];  // bits hashed so far, low word first
    std::uint8_t buffer[64];
};

void md5Begin(Md5Context& context);
void md5Update(Md5Context& context, const void* bytes, std::uint32_t length);
// Finishes the context and gives the digest as 32 lowercase hexadecimal digits.
std::string md5FinalText(Md5Context& context);

// The one-byte-at-a-time table form, kept as the reference the faster paths must equal.
void crc32UpdateBytewise(Crc32State& state, const void* bytes, std::uint32_t length);
// Whether this processor takes the carry-less multiplication path for long inputs.
bool crc32UsesCarrylessMultiply();
