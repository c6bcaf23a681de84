#pragma once
// Recovery sets made by the system's par2 program for the tests, and read back the plain way from
// the well-formed files it writes (no checks: the program's output is trusted here).
#include "par2_set.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace par2_test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline std::uint64_t littleEndian(const std::uint8_t* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

inline Bytes readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeWhole(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes noise(std::size_t length, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(length);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// One byte of the file flipped in place, as a damaged download has it.
inline void flipByte(const fs::path& file, std::uint64_t at) {
    Bytes bytes = readWhole(file);
    bytes[at] ^= 0x20;
    writeWhole(file, bytes);
}

inline fs::path freshFolder(const char* prefix) {
    const fs::path folder = fs::temp_directory_path() /
                            (prefix + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(folder);
    return folder;
}

// The name of the part at index (from 0) of the joined file movie.mkv: movie.mkv.001 and on.
inline std::string partName(std::size_t index) {
    const std::string number = std::to_string(index + 1);
    return "movie.mkv." + std::string(number.size() < 3 ? 3 - number.size() : 0, '0') + number;
}

inline bool par2Installed() { return std::system("par2 -V >/dev/null 2>&1") == 0; }

// par2 create with the options over the named files of the folder, into set.par2 and its volumes;
// on one thread, since the tests themselves run side by side.
inline bool makeSet(const fs::path& folder, const std::string& options, const std::vector<std::string>& names) {
    std::string command = "cd '" + folder.string() + "' && par2 create -q -q -t1 " + options + " set.par2";
    for (const std::string& name : names) command += " '" + name + "'";
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The main, file description and recovery slice packets of one volume.
inline void readVolume(const Bytes& bytes, std::size_t volume, Par2Set& set, std::vector<Par2File>& described) {
    std::size_t at = 0;
    while (at + 64 <= bytes.size()) {
        if (std::memcmp(bytes.data() + at, "PAR2\0PKT", 8) != 0) {
            ++at;
            continue;
        }
        const std::uint64_t length = littleEndian(bytes.data() + at + 8, 8);
        if (length < 64 || at + length > bytes.size()) break;
        const std::uint8_t* body = bytes.data() + at + 64;
        const std::string type(reinterpret_cast<const char*>(bytes.data() + at + 48), 16);
        if (type == std::string("PAR 2.0\0Main\0\0\0\0", 16)) {
            set.sliceSize = littleEndian(body, 8);
            set.files.resize(static_cast<std::size_t>(littleEndian(body + 8, 4)));
            for (std::size_t f = 0; f < set.files.size(); ++f)
                std::memcpy(set.files[f].id.data(), body + 12 + 16 * f, 16);
        } else if (type == std::string("PAR 2.0\0FileDesc", 16)) {
            Par2File file;
            file.described = true;
            std::memcpy(file.id.data(), body, 16);
            std::memcpy(file.md5.data(), body + 16, 16);
            std::memcpy(file.md5First16k.data(), body + 32, 16);
            file.length = littleEndian(body + 48, 8);
            file.name.assign(reinterpret_cast<const char*>(body + 56), static_cast<std::size_t>(length - 64 - 56));
            file.name.erase(std::find(file.name.begin(), file.name.end(), '\0'), file.name.end());
            described.push_back(file);
        } else if (type == std::string("PAR 2.0\0RecvSlic", 16)) {
            const auto exponent = static_cast<std::uint32_t>(littleEndian(body, 4));
            const bool known = std::any_of(set.recovery.begin(), set.recovery.end(),
                                           [&](const Par2RecoverySlice& slice) { return slice.exponent == exponent; });
            if (!known) set.recovery.push_back({exponent, volume, at + 68});
        }
        at += static_cast<std::size_t>(length);
    }
}

// The set of the .par2 files in the folder, its files in the main packet's order.
inline Par2Set readTestSet(const fs::path& folder) {
    Par2Set set;
    std::vector<Par2File> described;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".par2") continue;
        set.volumes.push_back(entry.path().wstring());
        readVolume(readWhole(entry.path()), set.volumes.size() - 1, set, described);
    }
    for (Par2File& file : set.files) {
        for (const Par2File& description : described) {
            if (description.id == file.id) file = description;
        }
    }
    std::sort(set.recovery.begin(), set.recovery.end(),
              [](const Par2RecoverySlice& a, const Par2RecoverySlice& b) { return a.exponent < b.exponent; });
    set.found = set.sliceSize != 0;
    return set;
}

}  // namespace par2_test
