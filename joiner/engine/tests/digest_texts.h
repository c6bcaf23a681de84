#pragma once
// The texts our digests give for a whole byte string at once: the expected values of the join tests.
#include "hashes.h"

#include <cstdint>
#include <string>

inline std::string crcOf(const std::string& bytes) {
    Crc32State state = crc32Begin();
    crc32Update(state, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return crc32Text(state);
}

inline std::string md5Of(const std::string& bytes) {
    Md5Context context;
    md5Begin(context);
    md5Update(context, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return md5FinalText(context);
}

inline std::string sha256Of(const std::string& bytes) {
    Sha256Context context;
    sha256Begin(context);
    sha256Update(context, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return sha256FinalText(context);
}

inline std::string sha1Of(const std::string& bytes) {
    Sha1Context context;
    sha1Begin(context);
    sha1Update(context, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return sha1FinalText(context);
}
