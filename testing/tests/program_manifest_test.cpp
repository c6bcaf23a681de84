// The shipped programs as Windows loads them: each carries a manifest that runs it as the invoking
// user without file and registry virtualisation, aware of each monitor's DPI, and names the Windows
// versions it was made for, and the 32-bit programs may use 4 GiB of address space. Read from the built
// files' PE headers.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MaxProgramSize = 64u << 20;
constexpr std::uint16_t LargeAddressAware = 0x0020;
constexpr std::uint32_t ManifestType = 24;  // RT_MANIFEST
constexpr std::uint32_t ProcessManifest = 1;

struct PeFile {
    std::vector<std::uint8_t> bytes;

    bool has(std::size_t offset, std::size_t length) const {
        return offset <= bytes.size() && length <= bytes.size() - offset;
    }
    std::optional<std::uint32_t> u16(std::size_t offset) const {
        if (!has(offset, 2)) return std::nullopt;
        return bytes[offset] | (bytes[offset + 1] << 8);
    }
    std::optional<std::uint32_t> u32(std::size_t offset) const {
        if (!has(offset, 4)) return std::nullopt;
        return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
               (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
    }
};

struct PeLayout {
    std::uint16_t characteristics = 0;
    std::uint32_t resourceRva = 0;
    std::size_t sectionTable = 0;
    std::uint32_t sectionCount = 0;
};

std::optional<PeFile> readProgram(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    PeFile file;
    file.bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (file.bytes.size() > MaxProgramSize) return std::nullopt;
    return file;
}

std::optional<PeLayout> layoutOf(const PeFile& file) {
    const auto header = file.u32(0x3C);
    if (!header || !file.has(*header, 24) || file.u32(*header) != 0x00004550u) return std::nullopt;  // "PE\0\0"
    const std::size_t fileHeader = *header + 4;
    const auto sections = file.u16(fileHeader + 2);
    const auto optionalSize = file.u16(fileHeader + 16);
    const auto characteristics = file.u16(fileHeader + 18);
    const std::size_t optional = fileHeader + 20;
    const auto magic = file.u16(optional);
    if (!sections || !optionalSize || !characteristics || !magic) return std::nullopt;
    // The data directories follow the fields that differ between PE32 and PE32+.
    const std::size_t directories = optional + (*magic == 0x20B ? 112 : 96);
    const auto resourceRva = file.u32(directories + 2 * 8);
    if (!resourceRva) return std::nullopt;
    return PeLayout{static_cast<std::uint16_t>(*characteristics), *resourceRva, optional + *optionalSize, *sections};
}

std::optional<std::size_t> fileOffsetOf(const PeFile& file, const PeLayout& layout, std::uint32_t rva) {
    for (std::uint32_t i = 0; i < layout.sectionCount; ++i) {
        const std::size_t section = layout.sectionTable + std::size_t{i} * 40;
        const auto size = file.u32(section + 8), address = file.u32(section + 12), raw = file.u32(section + 20);
        if (!size || !address || !raw) return std::nullopt;
        if (rva >= *address && rva - *address < *size) return std::size_t{*raw} + (rva - *address);
    }
    return std::nullopt;
}

// The offset (from the resource section's start) of the entry with this id in a directory.
std::optional<std::uint32_t> entryWithId(const PeFile& file, std::size_t base, std::uint32_t directory,
                                         std::optional<std::uint32_t> id) {
    const auto named = file.u16(base + directory + 12), numbered = file.u16(base + directory + 14);
    if (!named || !numbered) return std::nullopt;
    for (std::uint32_t i = 0; i < *named + *numbered; ++i) {
        const std::size_t entry = base + directory + 16 + std::size_t{i} * 8;
        const auto name = file.u32(entry), target = file.u32(entry + 4);
        if (!name || !target) return std::nullopt;
        if (!id || *name == *id) return *target;
    }
    return std::nullopt;
}

// The text of resource 1 of type RT_MANIFEST, any language.
std::optional<std::string> manifestOf(const PeFile& file, const PeLayout& layout) {
    const auto base = fileOffsetOf(file, layout, layout.resourceRva);
    if (!base) return std::nullopt;
    const auto byType = entryWithId(file, *base, 0, ManifestType);
    if (!byType || !(*byType & 0x80000000u)) return std::nullopt;
    const auto byName = entryWithId(file, *base, *byType & 0x7FFFFFFFu, ProcessManifest);
    if (!byName || !(*byName & 0x80000000u)) return std::nullopt;
    const auto byLanguage = entryWithId(file, *base, *byName & 0x7FFFFFFFu, std::nullopt);
    if (!byLanguage || (*byLanguage & 0x80000000u)) return std::nullopt;
    const auto dataRva = file.u32(*base + *byLanguage), dataSize = file.u32(*base + *byLanguage + 4);
    if (!dataRva || !dataSize) return std::nullopt;
    const auto data = fileOffsetOf(file, layout, *dataRva);
    if (!data || !file.has(*data, *dataSize)) return std::nullopt;
    return std::string(file.bytes.begin() + static_cast<std::ptrdiff_t>(*data),
                       file.bytes.begin() + static_cast<std::ptrdiff_t>(*data + *dataSize));
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Build {
    const char* name;
    std::string bin;
    bool is32Bit;
};

TEST(ProgramManifests, EveryProgramRunsAsInvokerOnTheSupportedWindowsVersions) {
    const Build builds[] = {{"win32", PROJECT_WIN32_BIN, true}, {"win64", PROJECT_WIN64_BIN, false}};
    struct Program {
        const char* name;
        bool commonControls6;
    } programs[] = {{"ovela", false}, {"seamwright", true}, {"promptel", true}};
    const char* windowsVersions[] = {
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
    };
    int checked = 0;
    for (const Build& build : builds) {
        for (const Program& program : programs) {
            const std::string path = build.bin + "/" + program.name + ".exe";
            SCOPED_TRACE(path);
            const std::optional<PeFile> file = readProgram(path);
            if (!file) continue;  // that build was not made here
            ++checked;
            const std::optional<PeLayout> layout = layoutOf(*file);
            ASSERT_TRUE(layout);
            EXPECT_TRUE(layout->characteristics & LargeAddressAware);
            const std::optional<std::string> manifest = manifestOf(*file, *layout);
            ASSERT_TRUE(manifest) << "no manifest resource";
            EXPECT_TRUE(contains(*manifest, "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"));
            EXPECT_TRUE(contains(*manifest, "urn:schemas-microsoft-com:compatibility.v1"));
            for (const char* version : windowsVersions) {
                EXPECT_TRUE(contains(*manifest, std::string("<supportedOS Id=\"") + version + "\"/>")) << version;
            }
            EXPECT_EQ(contains(*manifest, "Microsoft.Windows.Common-Controls"), program.commonControls6);
            // Aware of each monitor's DPI (never stretched as a bitmap), with the older forms for 8.1 and 7.
            EXPECT_TRUE(contains(*manifest,
                                 "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                                 "PerMonitorV2, PerMonitor</dpiAwareness>"));
            EXPECT_TRUE(contains(*manifest,
                                 "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">"
                                 "true/pm</dpiAware>"));
            EXPECT_TRUE(
                contains(*manifest, "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n    <windowsSettings>"));
            const std::string architecture =
                build.is32Bit ? "processorArchitecture=\"x86\"" : "processorArchitecture=\"amd64\"";
            EXPECT_TRUE(contains(*manifest, architecture));
        }
    }
    if (checked == 0) GTEST_SKIP() << "no Windows build here: run tools/build-all";
}

}  // namespace
