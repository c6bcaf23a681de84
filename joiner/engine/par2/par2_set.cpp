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
    if (collection.heldBytes + packet.body.size() > MaxPar2HeldBytes) return;
    bool room = true;
    Par2Collected& set = collectedFor(collection, packet.setId, room);
    if (!room) return;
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

Par2Set readPar2Set(const std::wstring& firstPart, const std::vector<std::wstring>& names,
                    const ChecksumSource& source) {
    const NameRules rules = platformNameRules();
    std::unordered_set<std::wstring> wanted;
    for (const std::wstring& name : names) wanted.insert(rules.caseKey(lastNameComponent(name)));
    const std::size_t separator = firstPart.find_last_of(L"\\/");
    const std::wstring folder = separator == std::wstring::npos ? L"" : firstPart.substr(0, separator + 1);

    std::vector<std::wstring> found;
    for (std::wstring& name : source.list(folder + L"*.par2")) {
        if (endsWithIgnoringCase(name, L".par2", false)) found.push_back(std::move(name));
    }
    std::sort(found.begin(), found.end());
    if (found.size() > MaxPar2Volumes) found.resize(MaxPar2Volumes);

    Par2Collection collection;
    for (const std::wstring& name : found) {
        const std::size_t volume = collection.volumes.size();
        collection.volumes.push_back(folder + name);
        FileHandle handle = InvalidFile;
        const Par2ByteSource bytes = par2FileSource(*source.files, folder + name, handle);
        if (handle == InvalidFile) continue;
        scanPar2Packets(bytes, [&](Par2Packet&& packet) { addPar2Packet(collection, std::move(packet), volume); });
        if (handle != InvalidFile) source.files->close(handle);
    }

    Par2Set best;
    std::size_t bestNamed = 0;
    for (Par2Set& set : finishPar2Sets(collection)) {
        std::size_t named = 0;
        for (const Par2File& file : set.files) {
            if (!file.described) continue;
            for (const std::wstring& key : listedNameKeys(rules, file.name)) {
                if (wanted.count(key)) {
                    ++named;
                    break;
                }
            }
        }
        if (named > bestNamed) {
            bestNamed = named;
            best = std::move(set);
            best.found = true;
        }
    }
    return best;
}
