#include "par2_set.h"

#include "hashes.h"
#include "par2_collection.h"
#include "path_name.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {

Par2Hash hashAt(const std::uint8_t* bytes) {
    Par2Hash hash;
    std::memcpy(hash.data(), bytes, hash.size());
    return hash;
}

Par2Collected& collectedFor(Par2Collection& collection, const Par2Hash& id, bool& room) {
    for (Par2Collected& set : collection.sets) {
        if (set.id == id) return set;
    }
    room = collection.sets.size() < MaxPar2SetIds;
    if (!room) return collection.sets.front();
    collection.sets.emplace_back();
    collection.sets.back().id = id;
    return collection.sets.back();
}

void addMain(Par2Collected& set, const std::vector<std::uint8_t>& body) {
    if (set.hasMain || body.size() < 12 || (body.size() - 12) % 16 != 0) return;
    // The set id is the MD5 of the main packet's body: a main packet of another set cannot pose as this one's.
    Md5Context md5;
    md5Begin(md5);
    md5Update(md5, body.data(), static_cast<std::uint32_t>(body.size()));
    std::uint8_t digest[16];
    md5Final(md5, digest);
    if (std::memcmp(digest, set.id.data(), 16) != 0) return;
    const std::uint64_t sliceSize = readLe64(body.data());
    const std::uint32_t count = readLe32(body.data() + 8);
    if (sliceSize == 0 || sliceSize % 4 != 0 || sliceSize > MaxPar2SliceSize || count > (body.size() - 12) / 16) {
        return;
    }
    std::vector<Par2Hash> ids;
    std::unordered_set<std::string> seen;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* at = body.data() + 12 + 16 * static_cast<std::size_t>(i);
        if (!seen.insert(std::string(reinterpret_cast<const char*>(at), 16)).second) return;  // an id twice
        ids.push_back(hashAt(at));
    }
    set.hasMain = true;
    set.sliceSize = sliceSize;
    set.fileIds = std::move(ids);
}

void addDescription(Par2Collected& set, const std::vector<std::uint8_t>& body) {
    if (body.size() < 56) return;
    Par2File file;
    file.id = hashAt(body.data());
    if (set.descriptions.count(file.id)) return;
    file.described = true;
    file.md5 = hashAt(body.data() + 16);
    file.md5First16k = hashAt(body.data() + 32);
    file.length = readLe64(body.data() + 48);
    std::size_t nameEnd = body.size();
    while (nameEnd > 56 && body[nameEnd - 1] == 0) --nameEnd;
    file.name.assign(reinterpret_cast<const char*>(body.data() + 56), nameEnd - 56);
    set.descriptions.emplace(file.id, std::move(file));
}

void addSliceChecks(Par2Collected& set, const std::vector<std::uint8_t>& body) {
    if (body.size() < 16 || (body.size() - 16) % 20 != 0) return;
    const Par2Hash id = hashAt(body.data());
    if (set.sliceChecks.count(id)) return;
    std::vector<Par2SliceCheck> checks((body.size() - 16) / 20);
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const std::uint8_t* at = body.data() + 16 + 20 * i;
        checks[i].md5 = hashAt(at);
        checks[i].crc32 = readLe32(at + 16);
    }
    set.sliceChecks.emplace(id, std::move(checks));
}

}  // namespace

void addPar2Packet(Par2Collection& collection, Par2Packet&& packet, std::size_t volume) {
    if (packet.kind == Par2PacketKind::Creator || packet.kind == Par2PacketKind::Unknown) return;
    // Metadata is held in memory: past the cap, further packets are left out.
    if (collection.heldBytes + packet.body.size() > MaxPar2HeldBytes) {
        collection.leftOut = true;
        return;
    }
    bool room = true;
    Par2Collected& set = collectedFor(collection, packet.setId, room);
    if (!room) {
        collection.leftOut = true;
        return;
    }
    collection.heldBytes += packet.body.size();
    switch (packet.kind) {
    case Par2PacketKind::Main: addMain(set, packet.body); break;
    case Par2PacketKind::FileDescription: addDescription(set, packet.body); break;
    case Par2PacketKind::SliceChecksums: addSliceChecks(set, packet.body); break;
    case Par2PacketKind::Recovery: {
        const std::uint32_t exponent = readLe32(packet.body.data());
        // c^e repeats with period 65535 in GF(2^16): larger exponents add no new equation.
        if (exponent >= MaxPar2RecoverySlices) return;
        if (set.recovery.count(exponent)) return;
        set.recovery.emplace(exponent, Par2CollectedRecovery{volume, packet.offset + Par2HeaderSize + 4,
                                                             packet.length - Par2HeaderSize - 4});
        break;
    }
    case Par2PacketKind::Creator:
    case Par2PacketKind::Unknown: break;
    }
}

std::vector<Par2Set> finishPar2Sets(const Par2Collection& collection) {
    std::vector<Par2Set> sets;
    for (const Par2Collected& collected : collection.sets) {
        if (!collected.hasMain) continue;
        Par2Set set;
        set.id = collected.id;
        set.sliceSize = collected.sliceSize;
        std::uint64_t slices = 0;
        for (const Par2Hash& id : collected.fileIds) {
            Par2File file;
            file.id = id;
            const auto described = collected.descriptions.find(id);
            if (described != collected.descriptions.end()) file = described->second;
            const std::uint64_t count = par2SliceCount(set, file);
            const auto checks = collected.sliceChecks.find(id);
            if (file.described && checks != collected.sliceChecks.end() && checks->second.size() == count &&
                count <= MaxPar2InputSlices - std::min(slices, MaxPar2InputSlices)) {
                file.slices = checks->second;
            }
            slices += count;
            set.files.push_back(std::move(file));
        }
        std::vector<std::size_t> volumeOf(collection.volumes.size(), SIZE_MAX);
        for (const auto& [exponent, recovery] : collected.recovery) {
            if (recovery.length != set.sliceSize || recovery.volume >= volumeOf.size()) continue;
            if (volumeOf[recovery.volume] == SIZE_MAX) {
                volumeOf[recovery.volume] = set.volumes.size();
                set.volumes.push_back(collection.volumes[recovery.volume]);
            }
            set.recovery.push_back({exponent, volumeOf[recovery.volume], recovery.offset});
        }
        sets.push_back(std::move(set));
    }
    return sets;
}

std::uint64_t par2SliceCount(const Par2Set& set, const Par2File& file) {
    if (!file.described || set.sliceSize == 0) return 0;
    return file.length / set.sliceSize + (file.length % set.sliceSize != 0 ? 1 : 0);
}

std::uint64_t par2FirstSlice(const Par2Set& set, std::size_t index) {
    std::uint64_t first = 0;
    for (std::size_t i = 0; i < index && i < set.files.size(); ++i) first += par2SliceCount(set, set.files[i]);
    return first;
}

bool par2SetComplete(const Par2Set& set) {
    std::uint64_t total = 0;
    for (const Par2File& file : set.files) {
        const std::uint64_t count = par2SliceCount(set, file);
        if (!file.described || file.slices.size() != count) return false;
        total += count;
    }
    return total <= MaxPar2InputSlices;
}

Par2ByteSource par2FileSource(const FileOps& files, const std::wstring& path, FileHandle& handle) {
    Par2ByteSource source;
    handle = files.openForReading(path);
    if (handle == InvalidFile) return source;
    const std::int64_t size = files.size(handle);
    source.size = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    source.read = [&files, &handle](void* buffer, std::uint32_t length) -> std::int64_t {
        return handle == InvalidFile ? -1 : files.read(handle, buffer, length);
    };
    source.restart = [&files, &handle, path]() {
        if (handle != InvalidFile) files.close(handle);
        handle = files.openForReading(path);
        return handle != InvalidFile;
    };
    return source;
}

namespace {

// A .par2 file of the folder, before it is read.
struct FolderVolume {
    std::wstring path;
    std::uint64_t size = 0;
    bool named = false;   // named after a file of the join
    bool headed = false;  // it starts with a packet header, whose set id follows
    Par2Hash setId{};
};

// The beginnings a volume of a wanted file's set is named with: for movie.mkv.001 (or movie.mkv),
// "movie.mkv." and "movie.".
std::vector<std::wstring> volumeStems(const NameRules& rules, const std::vector<std::wstring>& names) {
    std::vector<std::wstring> stems;
    for (const std::wstring& name : names) {
        std::wstring key = rules.caseKey(lastNameComponent(name));
        const std::size_t number = key.find_last_of(L'.');
        if (number != std::wstring::npos && number + 1 < key.size() &&
            key.find_first_not_of(L"0123456789", number + 1) == std::wstring::npos) {
            key.resize(number);
        }
        if (key.empty()) continue;
        stems.push_back(key + L".");
        const std::size_t extension = key.find_last_of(L'.');
        if (extension != std::wstring::npos && extension > 0) stems.push_back(key.substr(0, extension + 1));
    }
    return stems;
}

// Only the first packet's header: the set id says whose volume it is without reading it.
bool readFirstHeader(const FileOps& files, FolderVolume& volume) {
    const FileHandle handle = files.openForReading(volume.path);
    if (handle == InvalidFile) return false;
    const std::int64_t size = files.size(handle);
    volume.size = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    std::uint8_t header[Par2HeaderSize];
    std::uint32_t got = 0;
    while (got < sizeof header) {
        const std::int64_t read = files.read(handle, header + got, static_cast<std::uint32_t>(sizeof header - got));
        if (read <= 0) break;
        got += static_cast<std::uint32_t>(read);
    }
    files.close(handle);
    if (got == sizeof header && std::memcmp(header, "PAR2\0PKT", 8) == 0) {
        volume.headed = true;
        std::memcpy(volume.setId.data(), header + 32, 16);
    }
    return true;
}

void readVolume(Par2Collection& collection, const ChecksumSource& source, const std::wstring& path) {
    const std::size_t volume = collection.volumes.size();
    collection.volumes.push_back(path);
    FileHandle handle = InvalidFile;
    const Par2ByteSource bytes = par2FileSource(*source.files, path, handle);
    if (handle == InvalidFile) return;
    scanPar2Packets(bytes, [&](Par2Packet&& packet) { addPar2Packet(collection, std::move(packet), volume); });
    if (handle != InvalidFile) source.files->close(handle);
}

// How well a set fits the join: its files that are the join's by content, then by name.
struct SetFit {
    std::size_t byContent = 0;
    std::size_t byName = 0;
};

bool betterFit(const SetFit& a, const SetFit& b) {
    return a.byContent != b.byContent ? a.byContent > b.byContent : a.byName > b.byName;
}

// The sets of the volumes read so far weighed against the join; the best stays in `best`.
struct SetChoice {
    const NameRules& rules;
    const Par2Wanted& wanted;
    std::unordered_set<std::wstring> keys;
    bool contentsRead = false;
    std::vector<Par2Content> contents;
    Par2Set best;
    SetFit bestFit;

    SetFit fitOf(const Par2Set& set) {
        if (!contentsRead && wanted.contents) contents = wanted.contents();
        contentsRead = true;
        SetFit fit;
        for (const Par2File& file : set.files) {
            if (!file.described) continue;
            for (const Par2Content& content : contents) {
                if (par2SameContent(file, content)) {
                    ++fit.byContent;
                    break;
                }
            }
            for (const std::wstring& key : listedNameKeys(rules, file.name)) {
                if (keys.count(key)) {
                    ++fit.byName;
                    break;
                }
            }
        }
        return fit;
    }
    // True when one of the sets is the best so far.
    bool weigh(std::vector<Par2Set>&& sets) {
        bool taken = false;
        for (Par2Set& set : sets) {
            const SetFit fit = fitOf(set);
            if ((fit.byContent == 0 && fit.byName == 0) || !betterFit(fit, bestFit)) continue;
            bestFit = fit;
            best = std::move(set);
            best.found = true;
            taken = true;
        }
        return taken;
    }
};

}  // namespace

bool par2SameContent(const Par2File& file, const Par2Content& content) {
    return file.described && file.length == content.length && file.md5First16k == content.md5First16k;
}

Par2Set readPar2Set(const std::wstring& firstPart, const std::vector<std::wstring>& names,
                    const ChecksumSource& source) {
    Par2Wanted wanted;
    wanted.names = names;
    return readPar2Set(firstPart, wanted, source);
}

Par2Set readPar2Set(const std::wstring& firstPart, const Par2Wanted& wanted, const ChecksumSource& source) {
    const NameRules rules = platformNameRules();
    SetChoice choice{rules, wanted, {}, false, {}, {}, {}};
    for (const std::wstring& name : wanted.names) choice.keys.insert(rules.caseKey(lastNameComponent(name)));
    const std::size_t separator = firstPart.find_last_of(L"\\/");
    const std::wstring folder = separator == std::wstring::npos ? L"" : firstPart.substr(0, separator + 1);
    const std::vector<std::wstring> stems = volumeStems(rules, wanted.names);

    std::vector<std::wstring> found;
    for (std::wstring& name : source.list(folder + L"*.par2")) {
        if (endsWithIgnoringCase(name, L".par2", false)) found.push_back(std::move(name));
    }
    std::sort(found.begin(), found.end());
    std::vector<FolderVolume> volumes;
    for (const std::wstring& name : found) {
        FolderVolume volume;
        volume.path = folder + name;
        const std::wstring key = rules.caseKey(name);
        for (const std::wstring& stem : stems) volume.named = volume.named || key.compare(0, stem.size(), stem) == 0;
        volumes.push_back(std::move(volume));
    }
    // The volumes named after the join's files first, so that a cap leaves out others.
    std::stable_partition(volumes.begin(), volumes.end(), [](const FolderVolume& v) { return v.named; });
    bool partlyRead = false;
    if (volumes.size() > MaxPar2FolderVolumes) {
        volumes.resize(MaxPar2FolderVolumes);
        partlyRead = true;
    }
    std::vector<FolderVolume> readable;
    for (FolderVolume& volume : volumes) {
        if (readFirstHeader(*source.files, volume)) readable.push_back(std::move(volume));
    }
    auto readAll = [&](const std::vector<const FolderVolume*>& chosen) {
        Par2Collection collection;
        for (const FolderVolume* volume : chosen) {
            if (collection.volumes.size() == MaxPar2Volumes) {
                partlyRead = true;
                break;
            }
            readVolume(collection, source, volume->path);
        }
        partlyRead = partlyRead || collection.leftOut;
        return finishPar2Sets(collection);
    };

    // The named volumes (a damaged one without a header too) and the others of their sets.
    std::vector<Par2Hash> namedIds;
    for (const FolderVolume& volume : readable) {
        if (volume.named && volume.headed) namedIds.push_back(volume.setId);
    }
    const auto ofNamedSet = [&](const FolderVolume& volume) {
        return volume.named ||
               (volume.headed && std::find(namedIds.begin(), namedIds.end(), volume.setId) != namedIds.end());
    };
    std::vector<const FolderVolume*> own;
    for (const FolderVolume& volume : readable) {
        if (ofNamedSet(volume)) own.push_back(&volume);
    }
    if (!own.empty()) choice.weigh(readAll(own));

    // Else, or where some of its files match only by name, every other set by its smallest volume,
    // and one that fits better read whole.
    if (!choice.best.found || (wanted.contents && choice.bestFit.byContent < choice.bestFit.byName)) {
        std::vector<std::vector<const FolderVolume*>> others;
        std::vector<Par2Hash> otherIds;
        for (const FolderVolume& volume : readable) {
            if (ofNamedSet(volume) || !volume.headed) continue;
            const std::size_t at =
                static_cast<std::size_t>(std::find(otherIds.begin(), otherIds.end(), volume.setId) - otherIds.begin());
            if (at == otherIds.size()) {
                otherIds.push_back(volume.setId);
                others.emplace_back();
            }
            others[at].push_back(&volume);
        }
        std::uint64_t budget = MaxPar2SearchBytes;
        std::size_t chosen = others.size();
        for (std::size_t group = 0; group < others.size(); ++group) {
            const FolderVolume* smallest =
                *std::min_element(others[group].begin(), others[group].end(),
                                  [](const FolderVolume* a, const FolderVolume* b) { return a->size < b->size; });
            if (smallest->size > budget) {
                partlyRead = true;
                continue;
            }
            budget -= smallest->size;
            if (choice.weigh(readAll({smallest}))) chosen = group;
        }
        if (chosen < others.size()) {
            const Par2Hash id = choice.best.id;
            for (Par2Set& set : readAll(others[chosen])) {
                if (set.id == id) {
                    choice.best = std::move(set);
                    choice.best.found = true;
                }
            }
        }
    }
    choice.best.partlyRead = partlyRead;
    return choice.best;
}
