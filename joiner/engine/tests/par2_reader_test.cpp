#include "par2_collection.h"
#include "par2_packets.h"
#include "par2_set.h"
#include "par2_test_sets.h"

#include "hashes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void putLe(Bytes& bytes, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Par2Hash md5Of(const std::uint8_t* bytes, std::size_t size) {
    Md5Context md5;
    md5Begin(md5);
    md5Update(md5, bytes, static_cast<std::uint32_t>(size));
    Par2Hash digest;
    md5Final(md5, digest.data());
    return digest;
}

Par2Hash hashOf(std::uint8_t fill) {
    Par2Hash hash;
    hash.fill(fill);
    return hash;
}

Bytes typeBytes(const char* name) {  // "Main", "FileDesc", "IFSC", "RecvSlic", "Creator"
    Bytes type = {'P', 'A', 'R', ' ', '2', '.', '0', 0};
    for (std::size_t i = 0; i < 8; ++i) type.push_back(i < std::strlen(name) ? static_cast<std::uint8_t>(name[i]) : 0);
    return type;
}

// A packet with a sound header: its length and MD5 fit the body.
Bytes packet(const Par2Hash& setId, const char* type, const Bytes& body) {
    Bytes bytes = {'P', 'A', 'R', '2', 0, 'P', 'K', 'T'};
    putLe(bytes, 64 + body.size(), 8);
    bytes.resize(32);
    bytes.insert(bytes.end(), setId.begin(), setId.end());
    const Bytes kind = typeBytes(type);
    bytes.insert(bytes.end(), kind.begin(), kind.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    const Par2Hash md5 = md5Of(bytes.data() + 32, bytes.size() - 32);
    std::memcpy(bytes.data() + 16, md5.data(), 16);
    return bytes;
}

Bytes mainBody(std::uint64_t sliceSize, const std::vector<Par2Hash>& ids) {
    Bytes body;
    putLe(body, sliceSize, 8);
    putLe(body, ids.size(), 4);
    for (const Par2Hash& id : ids) body.insert(body.end(), id.begin(), id.end());
    return body;
}

Par2Hash setIdOf(const Bytes& main) { return md5Of(main.data(), main.size()); }

Bytes descriptionBody(const Par2Hash& id, std::uint64_t length, const std::string& name) {
    Bytes body(id.begin(), id.end());
    body.insert(body.end(), 32, 0x11);  // the two MD5s
    putLe(body, length, 8);
    body.insert(body.end(), name.begin(), name.end());
    while (body.size() % 4) body.push_back(0);
    return body;
}

Bytes checksBody(const Par2Hash& id, std::size_t slices) {
    Bytes body(id.begin(), id.end());
    for (std::size_t i = 0; i < slices; ++i) {
        body.insert(body.end(), 16, static_cast<std::uint8_t>(i));
        putLe(body, 0xC0DE0000u + i, 4);
    }
    return body;
}

Bytes recoveryBody(std::uint32_t exponent, std::size_t dataSize) {
    Bytes body;
    putLe(body, exponent, 4);
    body.insert(body.end(), dataSize, 0x5A);
    return body;
}

Bytes joined(const std::vector<Bytes>& pieces) {
    Bytes bytes;
    for (const Bytes& piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

std::vector<Par2Set> setsOf(const Bytes& volume) {
    std::size_t at = 0;
    Par2ByteSource source;
    source.size = volume.size();
    source.read = [&](void* buffer, std::uint32_t length) -> std::int64_t {
        const std::size_t take = std::min<std::size_t>(length, volume.size() - at);
        std::memcpy(buffer, volume.data() + at, take);
        at += take;
        return static_cast<std::int64_t>(take);
    };
    source.restart = [&] {
        at = 0;
        return true;
    };
    Par2Collection collection;
    collection.volumes.push_back(L"volume.par2");
    scanPar2Packets(source, [&](Par2Packet&& packet) { addPar2Packet(collection, std::move(packet), 0); });
    return finishPar2Sets(collection);
}

// What a test expects of the first set found.
struct SetShape {
    std::size_t sets;
    std::size_t files;
    std::size_t described;
    std::size_t withSlices;
    std::size_t recovery;
};

SetShape shapeOf(const std::vector<Par2Set>& sets) {
    SetShape shape{sets.size(), 0, 0, 0, 0};
    if (sets.empty()) return shape;
    const Par2Set& set = sets.front();
    shape.files = set.files.size();
    for (const Par2File& file : set.files) {
        shape.described += file.described;
        shape.withSlices += !file.slices.empty();
    }
    shape.recovery = set.recovery.size();
    return shape;
}

bool operator==(const SetShape& a, const SetShape& b) {
    return a.sets == b.sets && a.files == b.files && a.described == b.described && a.withSlices == b.withSlices &&
           a.recovery == b.recovery;
}

void PrintTo(const SetShape& s, std::ostream* out) {
    *out << "{sets " << s.sets << ", files " << s.files << ", described " << s.described << ", with slices "
         << s.withSlices << ", recovery " << s.recovery << "}";
}

TEST(Par2Reader, CraftedVolumes) {
    const Par2Hash fileA = hashOf(0xA1), fileB = hashOf(0xB2);
    const Bytes mainAB = mainBody(8, {fileA, fileB});
    const Par2Hash set = setIdOf(mainAB);
    const Bytes main = packet(set, "Main", mainAB);
    const Bytes descA = packet(set, "FileDesc", descriptionBody(fileA, 20, "movie.mkv.001"));  // 3 slices
    const Bytes descB = packet(set, "FileDesc", descriptionBody(fileB, 8, "movie.mkv.002"));   // 1 slice
    const Bytes checksA = packet(set, "IFSC", checksBody(fileA, 3));
    const Bytes checksB = packet(set, "IFSC", checksBody(fileB, 1));
    const Bytes recovery0 = packet(set, "RecvSlic", recoveryBody(0, 8));
    const Bytes recovery1 = packet(set, "RecvSlic", recoveryBody(1, 8));
    const Bytes creator = packet(set, "Creator", Bytes{'t', 'e', 's', 't'});
    const Bytes unknown = packet(set, "Novel", Bytes(12, 1));
    const Bytes sound = joined({main, descA, descB, checksA, checksB, recovery0, recovery1, creator});
    const SetShape whole{1, 2, 2, 2, 2};

    auto flipped = [](Bytes bytes, std::size_t at) {
        bytes[at] ^= 0x40;
        return bytes;
    };
    auto withLength = [](Bytes bytes, std::uint64_t length) {
        for (int i = 0; i < 8; ++i) bytes[8 + i] = static_cast<std::uint8_t>(length >> (8 * i));
        return bytes;
    };
    const Bytes otherMainBody = mainBody(4, {fileA});
    const Par2Hash otherSet = setIdOf(otherMainBody);
    const Bytes mainWithForeignId = packet(hashOf(0x77), "Main", mainAB);

    struct Case {
        const char* name;
        Bytes volume;
        SetShape expected;
    };
    const Case cases[] = {
        {"a sound set", sound, whole},
        {"packets in reverse order, the main packet last",
         joined({creator, recovery1, recovery0, checksB, checksA, descB, descA, main}), whole},
        {"unknown packets and garbage between packets are passed over",
         joined({Bytes(13, 'x'), main, unknown, descA, Bytes{'P', 'A', 'R', '2', 0}, descB, checksA, Bytes(3, 0),
                 checksB, recovery0, unknown, recovery1}),
         whole},
        {"duplicates count once", joined({sound, sound, descA, recovery0}), whole},
        {"a flipped byte in a description", joined({main, flipped(descA, 100), descB, checksA, checksB, recovery0, recovery1}),
         {1, 2, 1, 1, 2}},
        {"a flipped byte in a packet's MD5", joined({main, descA, descB, flipped(checksA, 20), checksB, recovery0, recovery1}),
         {1, 2, 2, 1, 2}},
        {"a volume cut inside its last packet",
         Bytes(sound.begin(), sound.end() - static_cast<std::ptrdiff_t>(creator.size() + 10)), {1, 2, 2, 2, 1}},
        {"a packet claiming 2^63 bytes", joined({withLength(descA, 1ull << 63), main, descA, descB, checksA, checksB}),
         {1, 2, 2, 2, 0}},
        {"a packet claiming 2^64 - 4 bytes", joined({withLength(main, ~3ull), sound}), whole},
        {"a length that is not a multiple of 4", joined({withLength(main, main.size() + 2), sound}), whole},
        {"a length shorter than the header", joined({withLength(main, 32), sound}), whole},
        {"a damaged length that swallows the packets after it",
         joined({withLength(descA, descA.size() + descB.size() + checksA.size()), descB, checksA, main, checksB, descA}),
         {1, 2, 2, 2, 0}},
        {"no main packet", joined({descA, descB, checksA, checksB, recovery0}), {0, 0, 0, 0, 0}},
        {"slice size 0", joined({packet(setIdOf(mainBody(0, {fileA})), "Main", mainBody(0, {fileA}))}), {0, 0, 0, 0, 0}},
        {"slice size not a multiple of 4",
         joined({packet(setIdOf(mainBody(6, {fileA})), "Main", mainBody(6, {fileA}))}), {0, 0, 0, 0, 0}},
        {"slices past 1 GiB",
         joined({packet(setIdOf(mainBody((1ull << 30) + 4, {fileA})), "Main", mainBody((1ull << 30) + 4, {fileA}))}),
         {0, 0, 0, 0, 0}},
        {"a main packet under a set id that is not its MD5", joined({mainWithForeignId}), {0, 0, 0, 0, 0}},
        {"a main packet naming a file twice",
         joined({packet(setIdOf(mainBody(8, {fileA, fileA})), "Main", mainBody(8, {fileA, fileA}))}), {0, 0, 0, 0, 0}},
        {"a main packet claiming more files than it holds",
         [&] {
             Bytes body = mainAB;
             body[8] = 3;
             return packet(setIdOf(body), "Main", body);
         }(),
         {0, 0, 0, 0, 0}},
        {"packets of another set are not this set's",
         joined({main, packet(otherSet, "FileDesc", descriptionBody(fileA, 20, "x")),
                 packet(otherSet, "IFSC", checksBody(fileA, 3)), packet(otherSet, "RecvSlic", recoveryBody(0, 8))}),
         {1, 2, 0, 0, 0}},
        {"slice checksums of the wrong count", joined({main, descA, descB, packet(set, "IFSC", checksBody(fileA, 2)), checksB}),
         {1, 2, 2, 1, 0}},
        {"recovery data of another size than the slice", joined({sound, packet(set, "RecvSlic", recoveryBody(2, 12))}), whole},
        {"exponents repeated, and one past the field's period",
         joined({sound, packet(set, "RecvSlic", recoveryBody(0, 8)), packet(set, "RecvSlic", recoveryBody(65535, 8))}),
         whole},
        {"an empty volume", Bytes(), {0, 0, 0, 0, 0}},
        {"a lone magic", Bytes{'P', 'A', 'R', '2', 0, 'P', 'K', 'T'}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shapeOf(setsOf(c.volume)), c.expected);
    }
}

TEST(Par2Reader, FieldsAndSliceNumbering) {
    const Par2Hash first = hashOf(0x01), second = hashOf(0x02);
    const Bytes body = mainBody(8, {second, first});  // the main packet's order numbers the slices
    const Par2Hash set = setIdOf(body);
    const Bytes volume =
        joined({packet(set, "Main", body), packet(set, "FileDesc", descriptionBody(first, 9, "one")),
                packet(set, "FileDesc", descriptionBody(second, 24, "two\0\0\0\0\0")),
                packet(set, "IFSC", checksBody(first, 2)), packet(set, "IFSC", checksBody(second, 3)),
                packet(set, "RecvSlic", recoveryBody(7, 8)), packet(set, "RecvSlic", recoveryBody(3, 8))});
    const std::vector<Par2Set> sets = setsOf(volume);
    ASSERT_EQ(sets.size(), 1u);
    const Par2Set& found = sets.front();
    EXPECT_EQ(found.id, set);
    EXPECT_EQ(found.sliceSize, 8u);
    ASSERT_EQ(found.files.size(), 2u);
    EXPECT_EQ(found.files[0].name, "two");
    EXPECT_EQ(found.files[1].name, "one");
    EXPECT_EQ(found.files[1].length, 9u);
    EXPECT_EQ(par2SliceCount(found, found.files[0]), 3u);
    EXPECT_EQ(par2SliceCount(found, found.files[1]), 2u);
    EXPECT_EQ(par2FirstSlice(found, 1), 3u);
    EXPECT_EQ(par2FirstSlice(found, 2), 5u);
    EXPECT_EQ(found.files[1].slices[1].crc32, 0xC0DE0001u);
    EXPECT_TRUE(par2SetComplete(found));
    ASSERT_EQ(found.recovery.size(), 2u);
    EXPECT_EQ(found.recovery[0].exponent, 3u);
    EXPECT_EQ(found.recovery[1].exponent, 7u);
    // The data of exponent 7 lies right after its packet's exponent field.
    const std::size_t firstRecovery = volume.size() - 2 * (64 + 12);
    EXPECT_EQ(found.recovery[1].offset, firstRecovery + 68);
    EXPECT_EQ(volume[found.recovery[1].offset], 0x5A);
    ASSERT_EQ(found.volumes.size(), 1u);
}

TEST(Par2Reader, TensOfThousandsOfRecoveryPackets) {
    const Par2Hash file = hashOf(0x01);
    const Bytes body = mainBody(4, {file});
    const Par2Hash set = setIdOf(body);
    struct Case {
        const char* name;
        std::uint32_t packets;
        std::function<std::uint32_t(std::uint32_t)> exponent;
        std::size_t expected;
    };
    const Case cases[] = {
        {"65,536 exponents, one past the limit", 65536, [](std::uint32_t i) { return i; }, 65535},
        {"66,000 packets of one exponent", 66000, [](std::uint32_t) { return 9u; }, 1},
        {"exponents repeated in turn", 20000, [](std::uint32_t i) { return i % 100; }, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes volume = packet(set, "Main", body);
        for (std::uint32_t i = 0; i < c.packets; ++i) {
            const Bytes recovery = packet(set, "RecvSlic", recoveryBody(c.exponent(i), 4));
            volume.insert(volume.end(), recovery.begin(), recovery.end());
        }
        const std::vector<Par2Set> sets = setsOf(volume);
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets.front().recovery.size(), c.expected);
    }
}

// Sets made by the par2 program over parts in a folder of their own, read back through the folder.
class Par2MadeSets : public ::testing::Test {
public:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "the par2 program that makes these sets runs only natively";
#else
        if (!par2_test::par2Installed()) GTEST_SKIP() << "no par2 program (tools/install-deps)";
        folder = par2_test::freshFolder("par2_sets_");
        std::mt19937 random(7);
        for (std::size_t part = 0; part < 3; ++part) {
            std::string bytes(part == 2 ? 30001 : 40000, '\0');
            for (char& c : bytes) c = static_cast<char>(random());
            parts.push_back(bytes);
            std::ofstream(folder / names[part], std::ios::binary) << bytes;
        }
#endif
    }
    void TearDown() override {
        if (!folder.empty()) fs::remove_all(folder);
    }
    bool make(const std::string& options) {
        const std::string command = "cd '" + folder.string() + "' && par2 create -q -q " + options +
                                    " movie.mkv.par2 movie.mkv.001 movie.mkv.002 movie.mkv.003 >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }
    Par2Set read(const std::vector<std::wstring>& wanted) {
        return readPar2Set((folder / names[0]).wstring(), wanted, platformChecksumSource());
    }

    const char* names[3] = {"movie.mkv.001", "movie.mkv.002", "movie.mkv.003"};
    std::vector<std::string> parts;
    fs::path folder;
};

TEST_F(Par2MadeSets, EveryFileAndSliceAsThePartsAre) {
    struct Case {
        const char* name;
        std::string options;
        std::uint64_t sliceSize;  // 0: whatever par2 chose
        std::size_t recovery;     // 0: some
    };
    const Case cases[] = {
        {"default", "", 0, 0},
        {"slice size and recovery percent", "-s8192 -r10", 8192, 0},
        {"slice size and recovery count", "-s4096 -c5", 4096, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".par2") fs::remove(entry.path());
        }
        ASSERT_TRUE(make(c.options));
        const Par2Set set = read({L"MOVIE.MKV.002"});
        ASSERT_TRUE(set.found);
        if (c.sliceSize) {
            EXPECT_EQ(set.sliceSize, c.sliceSize);
        }
        if (c.recovery) {
            EXPECT_EQ(set.recovery.size(), c.recovery);
        }
        EXPECT_FALSE(set.recovery.empty());
        EXPECT_TRUE(par2SetComplete(set));
        ASSERT_EQ(set.files.size(), 3u);
        for (const Par2File& file : set.files) {
            std::size_t part = 0;
            while (part < 3 && file.name != names[part]) ++part;
            ASSERT_LT(part, 3u) << file.name;
            const std::string& bytes = parts[part];
            EXPECT_EQ(file.length, bytes.size());
            EXPECT_EQ(file.md5, md5Of(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
            ASSERT_EQ(file.slices.size(), par2SliceCount(set, file));
            for (std::size_t slice = 0; slice < file.slices.size(); ++slice) {
                std::string padded = bytes.substr(slice * set.sliceSize, set.sliceSize);
                padded.resize(set.sliceSize, '\0');
                const auto* data = reinterpret_cast<const std::uint8_t*>(padded.data());
                EXPECT_EQ(file.slices[slice].md5, md5Of(data, padded.size())) << slice;
                Crc32State crc = crc32Begin();
                crc32Update(crc, data, static_cast<std::uint32_t>(padded.size()));
                EXPECT_EQ(file.slices[slice].crc32, ~crc) << slice;
            }
        }
        for (const Par2RecoverySlice& recovery : set.recovery) {
            ASSERT_LT(recovery.volume, set.volumes.size());
            EXPECT_LE(recovery.offset + set.sliceSize, fs::file_size(fs::path(set.volumes[recovery.volume])));
        }
    }
}

TEST_F(Par2MadeSets, FoundOnlyByTheNamesItDescribes) {
    ASSERT_TRUE(make("-s4096 -c2"));
    struct Case {
        const char* name;
        std::vector<std::wstring> wanted;
        bool found;
    };
    const Case cases[] = {
        {"a part", {L"movie.mkv.003"}, true},
        {"a path with a folder", {L"elsewhere/Movie.Mkv.001"}, true},
        {"the joined output only", {L"movie.mkv"}, false},
        {"no names", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.wanted).found, c.found);
    }
}

TEST_F(Par2MadeSets, DamagedVolumesStillGiveTheirSoundPackets) {
    ASSERT_TRUE(make("-s4096 -c6"));
    std::vector<fs::path> volumes;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".par2") volumes.push_back(entry.path());
    }
    ASSERT_GE(volumes.size(), 2u);
    // Every volume cut short by a third and a byte flipped in the middle of each.
    for (const fs::path& volume : volumes) {
        const std::uintmax_t size = fs::file_size(volume);
        std::fstream file(volume, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(static_cast<std::streamoff>(size / 2));
        const char byte = static_cast<char>(file.get() ^ 0x01);
        file.seekp(static_cast<std::streamoff>(size / 2));
        file.put(byte);
        file.close();
        if (volume.filename() != "movie.mkv.par2") fs::resize_file(volume, size - size / 3);
    }
    const Par2Set set = read({L"movie.mkv.001"});
    ASSERT_TRUE(set.found);
    EXPECT_TRUE(par2SetComplete(set));  // every volume repeats the metadata
    EXPECT_GT(set.recovery.size(), 0u);
    EXPECT_LT(set.recovery.size(), 6u);
}

}  // namespace

namespace {

// Bytes read from each path through the counting file operations below.
std::map<FileHandle, std::wstring> countedHandles;
std::map<std::wstring, std::uint64_t> countedBytes;

FileHandle openCounted(const std::wstring& path) {
    const FileHandle handle = openFileForReading(path);
    if (handle != InvalidFile) countedHandles[handle] = path;
    return handle;
}

std::int64_t readCounted(FileHandle handle, void* buffer, std::uint32_t length) {
    const std::int64_t got = readFileBlock(handle, buffer, length);
    if (got > 0) countedBytes[countedHandles[handle]] += static_cast<std::uint64_t>(got);
    return got;
}

// Another set's volumes beside the parts' own are looked at no further than their first header;
// where the number of volumes in the folder passes the limit, the set says so, and the volumes
// named after the parts are the ones still read.
TEST_F(Par2MadeSets, OtherSetsAreNotReadAndALimitIsSaid) {
    std::ofstream(folder / "other.bin", std::ios::binary) << std::string(3 << 20, 'x');
    ASSERT_EQ(std::system(("cd '" + folder.string() +
                           "' && par2 create -q -q -t1 -s65536 -c40 -n1 aaa.par2 other.bin >/dev/null 2>&1")
                              .c_str()),
              0);
    fs::remove(folder / "other.bin");
    struct Case {
        const char* name;
        const char* setName;
        std::size_t unlistedVolumes;  // names before the others that the listing adds
        bool found;
        bool partlyRead;
    };
    const Case cases[] = {
        {"the parts' set named after them", "movie.mkv.par2", 0, true, false},
        {"the parts' set named after nothing", "zz.par2", 0, true, false},
        {"too many volumes, the parts' set named after them", "movie.mkv.par2", MaxPar2FolderVolumes, true, true},
        {"too many volumes, the parts' set named after nothing", "zz.par2", MaxPar2FolderVolumes, false, true},
    };
    FileOps counting;
    counting.openForReading = openCounted;
    counting.read = readCounted;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("aaa.", 0) != 0 && entry.path().extension() == ".par2") fs::remove(entry.path());
        }
        ASSERT_EQ(std::system(("cd '" + folder.string() + "' && par2 create -q -q -t1 -s4096 -c2 " + c.setName +
                               " movie.mkv.001 movie.mkv.002 movie.mkv.003 >/dev/null 2>&1")
                                  .c_str()),
                  0);
        ChecksumSource source = platformChecksumSource();
        source.files = &counting;
        const auto list = source.list;
        const std::size_t unlisted = c.unlistedVolumes;
        source.list = [list, unlisted](const std::wstring& pattern) {
            std::vector<std::wstring> names;
            for (std::size_t i = 0; i < unlisted; ++i) names.push_back(L"0" + std::to_wstring(i) + L".par2");
            for (std::wstring& name : list(pattern)) names.push_back(std::move(name));
            return names;
        };
        countedBytes.clear();
        countedHandles.clear();
        const Par2Set set = readPar2Set((folder / names[0]).wstring(), {L"movie.mkv.001", L"movie.mkv"}, source);
        EXPECT_EQ(set.found, c.found);
        EXPECT_EQ(set.partlyRead, c.partlyRead);
        // The other set's index volume is read only where no volume is named after the parts.
        const bool named = std::string(c.setName).rfind("movie.mkv.", 0) == 0;
        for (const auto& [path, bytes] : countedBytes) {
            const std::string name = fs::path(path).filename().string();
            if (name.rfind("aaa.vol", 0) == 0 || (named && name == "aaa.par2")) {
                EXPECT_LE(bytes, Par2HeaderSize) << name;
            }
        }
    }
}

}  // namespace
