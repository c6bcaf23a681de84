// Join throughput against plain copies and the system's hash tools. Makes 8 parts of 64 MiB (or the
// size in MiB given as the first argument; "repair", "solve" or "join" after it runs only those figures) in a
// temporary folder; every figure is the best of a few runs with the files in the page cache. Each
// comparison ends in ratio=R: our throughput / the peer's.
#include "../tests/par2_test_sets.h"
#include "file_io.h"
#include "gf16.h"
#include "gf16_kernels.h"
#include "hashes.h"
#include "join_engine.h"
#include "join_repair.h"
#include "recovery_matrix.h"
#include "thread_crew.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef JOINER_BENCH_ZLIB
#include <zlib.h>
#endif
#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr int PartCount = 8;
constexpr int Runs = 5;

// The last status line a join showed.
std::wstring lastStatus;

// Writes of an earlier run still being flushed would slow the next one down.
void settle() {
#ifndef _WIN32
    sync();
#endif
}

struct Workload {
    const char* name;
    std::function<void()> run;
    bool writes = false;  // creates a file as large as the joined one
    double best = 1e30;
};

// Round after round every workload runs once, so that a busy moment of the machine hits all alike.
// The outputs of the run before are deleted first, outside the time: freeing 512 MiB takes about a
// tenth of a second, which no peer's figure pays and a join into a new name does not either. A
// virtual machine's host takes back memory that the guest freed some seconds ago, and the next
// file written after a while of reading faults it in again (up to half a second here); so each
// workload that writes starts from memory freed just before, by an untimed write of the same size.
void measure(std::vector<Workload>& work, const std::function<void()>& deleteOutputs,
             const std::function<void()>& untimedWrite, int rounds = Runs) {
    for (int round = 0; round < rounds; ++round) {
        for (Workload& w : work) {
            deleteOutputs();
            if (w.writes) {
                untimedWrite();
                deleteOutputs();
            }
            settle();
            auto start = std::chrono::steady_clock::now();
            w.run();
            double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (took < w.best) w.best = took;
        }
    }
}

double mibPerSecond(std::uint64_t bytes, double took) { return static_cast<double>(bytes) / 1048576.0 / took; }

void report(const char* name, std::uint64_t bytes, double took) {
    std::printf("%-38s %8.3f s %9.1f MiB/s\n", name, took, mibPerSecond(bytes, took));
}

void compare(const char* ours, const char* peer, double oursTook, double peerTook) {
    std::printf("%s vs %s: ratio=%.3f\n", ours, peer, peerTook / oursTook);
}

bool makeParts(const std::vector<std::wstring>& parts, std::uint32_t partSize) {
    std::vector<std::uint8_t> block(JoinBlockSize);
    std::uint32_t x = 2463534242u;
    for (const std::wstring& path : parts) {
        FileHandle file = createFileAlways(path);
        if (file == InvalidFile) return false;
        for (std::uint32_t done = 0; done < partSize; done += JoinBlockSize) {
            for (std::uint8_t& b : block) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                b = static_cast<std::uint8_t>(x);
            }
            if (writeFileBlock(file, block.data(), JoinBlockSize) != JoinBlockSize) return false;
        }
        closeFile(file);
    }
    return true;
}

// Processors the join may use for hashing threads; 0: as many as the machine gives it.
unsigned joinProcessors = 0;

// The engine with a window that shows nothing and says Yes.
void engineJoin(PartList& parts, const std::wstring& output, bool crc, bool md5, std::wstring* crcText,
                std::wstring* md5Text) {
    JoinState state;
    state.parts = &parts;
    if (joinProcessors != 0) state.processorCount = [] { return joinProcessors; };
    JoinOptions options;
    options.testMissingParts = false;
    options.testPartSizes = false;
    options.clearListAfterJoin = false;
    options.hashDisabled = !(crc || md5);
    options.computeCrc32 = crc;
    options.computeMd5 = md5;
    JoinWindowOps& w = state.window;
    w.readOptions = [options] { return options; };
    w.readOutputPath = [output] { return output; };
    w.showStatus = [](const std::wstring& text, std::uint32_t colour, bool) {
        lastStatus = text;
        if (colour == StatusRed) std::fprintf(stderr, "join failed: %ls\n", text.c_str());
    };
    w.resetStatus = [] {};
    w.setStatusText = [](const std::wstring&) {};
    w.setControlsIdle = [](bool) {};
    w.setProgress = [](std::uint32_t) {};
    w.setCrcText = [crcText](const std::wstring& text) {
        if (crcText) *crcText = text;
    };
    w.setMd5Text = [md5Text](const std::wstring& text) {
        if (md5Text) *md5Text = text;
    };
    w.redrawList = [] {};
    w.setTaskbarState = [](TaskbarState) {};
    w.setTaskbarValue = [](std::uint32_t) {};
    w.removeAllForced = [] {};
    w.closeWindow = [] {};
    w.messageBox = [](const std::wstring&, const std::wstring&, std::uint32_t, bool) { return BoxAnswerYes; };
    w.shellOpen = [](const std::wstring&, const std::wstring&) { return true; };
    w.recycleFiles = [](const std::wstring&) { return true; };
    runJoin(state);
}

void plainCopy(const std::vector<std::wstring>& parts, const std::wstring& output) {
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[JoinBlockSize]);
    FileHandle out = createFileAlways(output);
    for (const std::wstring& path : parts) {
        FileHandle in = openFileForReading(path);
        for (;;) {
            std::int64_t got = readFileBlock(in, buffer.get(), JoinBlockSize);
            if (got <= 0) break;
            writeFileBlock(out, buffer.get(), static_cast<std::uint32_t>(got));
        }
        closeFile(in);
    }
    closeFile(out);
}

// Reads a file in 64 KiB blocks and hands each to the hash.
void readThrough(const std::wstring& path, const std::function<void(const std::uint8_t*, std::uint32_t)>& hash) {
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[JoinBlockSize]);
    FileHandle in = openFileForReading(path);
    for (;;) {
        std::int64_t got = readFileBlock(in, buffer.get(), JoinBlockSize);
        if (got <= 0) break;
        hash(buffer.get(), static_cast<std::uint32_t>(got));
    }
    closeFile(in);
}

// A checksum file listing every part, present only for the one join that runs with it.
bool writeText(const std::wstring& path, const std::string& text) {
    FileHandle file = createFileAlways(path);
    if (file == InvalidFile) return false;
    const bool written = writeFileBlock(file, text.data(), static_cast<std::uint32_t>(text.size())) ==
                         static_cast<std::int64_t>(text.size());
    return closeFile(file) && written;
}

void joinWithChecksumFile(PartList& parts, const std::wstring& output, const std::wstring& listing,
                          const std::string& text, bool hashes) {
    if (!writeText(listing, text)) std::fprintf(stderr, "cannot write the checksum file\n");
    engineJoin(parts, output, hashes, hashes, nullptr, nullptr);
    deleteFileAt(listing);
    if (lastStatus != L"Files joined successfully! Checksums match.") {
        std::fprintf(stderr, "checksums not confirmed: %ls\n", lastStatus.c_str());
    }
}

#ifndef _WIN32
std::string shellQuote(const fs::path& path) {
    std::string quoted(1, '\'');
    quoted += path.string();
    quoted += '\'';
    return quoted;
}
#endif

// The multiply-accumulate kernels in memory, against a loop of one log/exp table product per word.
void benchKernels() {
    constexpr std::size_t Length = 256 * 1024;
    constexpr int Rounds = 1024;  // 256 MiB a figure
    std::vector<std::uint8_t> source = par2_test::noise(Length, 5), target(Length, 0);
    auto plainLoop = [&](std::uint16_t factor) {
        for (std::size_t i = 0; i < Length; i += 2) {
            const std::uint16_t product =
                gf16Multiply(factor, static_cast<std::uint16_t>(source[i] | source[i + 1] << 8));
            target[i] ^= static_cast<std::uint8_t>(product);
            target[i + 1] ^= static_cast<std::uint8_t>(product >> 8);
        }
    };
    auto best = [&](const std::function<void(std::uint16_t)>& pass) {
        double fastest = 1e30;
        for (int run = 0; run < Runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            for (int round = 0; round < Rounds; ++round) pass(static_cast<std::uint16_t>(0x1234 + round));
            fastest =
                std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return fastest;
    };
    const double bytes = static_cast<double>(Length) * Rounds;
    const double plain = best(plainLoop);
    std::printf("%-38s %8.3f s %9.2f GB/s\n", "GF(2^16) multiply-add, log/exp per word", plain, bytes / plain / 1e9);
    const struct {
        const char* name;
        Gf16Kernel kernel;
    } kernels[] = {{"GF(2^16) multiply-add, portable", Gf16Kernel::Portable},
                   {"GF(2^16) multiply-add, SSSE3", Gf16Kernel::Ssse3},
                   {"GF(2^16) multiply-add, AVX2", Gf16Kernel::Avx2}};
    for (const auto& k : kernels) {
        if (!gf16KernelAvailable(k.kernel)) {
            std::printf("%-38s not available on this processor\n", k.name);
            continue;
        }
        const Gf16MultiplyAddFunction function = gf16KernelFunction(k.kernel);
        const double took = best([&](std::uint16_t factor) { function(target.data(), source.data(), Length, factor); });
        std::printf("%-38s %8.3f s %9.2f GB/s\n", k.name, took, bytes / took / 1e9);
        if (k.kernel == gf16BestKernel())
            compare("GF(2^16) multiply-add, fastest kernel", "a plain table loop", took, plain);
    }
}

// The solve as it was before it used the kernels: one thread, one table product per word, the
// rows picked by reducing each by those taken, then Gauss-Jordan on the chosen rows beside the unit
// matrix. Kept here only to measure the solve against.
bool referenceSolve(std::size_t inputCount, const std::vector<std::uint32_t>& missing,
                    const std::vector<std::uint16_t>& exponents, RecoveryMatrix& matrix) {
    const std::size_t k = missing.size();
    matrix = RecoveryMatrix{};
    const std::vector<std::uint16_t> logs = gf16InputConstantLogs(inputCount);
    std::vector<std::uint16_t> missingLogs(k);
    for (std::size_t j = 0; j < k; ++j) missingLogs[j] = logs[missing[j]];
    auto matrixRow = [&](std::uint16_t exponent) {
        std::vector<std::uint16_t> row(k);
        for (std::size_t j = 0; j < k; ++j) row[j] = recoveryFactor(missingLogs[j], exponent);
        return row;
    };
    auto addScaled = [](std::vector<std::uint16_t>& row, const std::vector<std::uint16_t>& source,
                        std::uint16_t factor) {
        if (factor == 0) return;
        for (std::size_t i = 0; i < row.size(); ++i) row[i] ^= gf16Multiply(factor, source[i]);
    };
    std::vector<std::vector<std::uint16_t>> reduced;
    std::vector<std::size_t> pivotColumn;
    for (std::size_t r = 0; r < exponents.size() && matrix.used.size() < k; ++r) {
        std::vector<std::uint16_t> row = matrixRow(exponents[r]);
        for (std::size_t b = 0; b < reduced.size(); ++b) addScaled(row, reduced[b], row[pivotColumn[b]]);
        std::size_t column = 0;
        while (column < k && row[column] == 0) ++column;
        if (column == k) continue;
        const std::uint16_t scale = gf16Inverse(row[column]);
        for (std::uint16_t& value : row) value = gf16Multiply(value, scale);
        for (std::size_t b = 0; b < reduced.size(); ++b) addScaled(reduced[b], row, reduced[b][column]);
        reduced.push_back(std::move(row));
        pivotColumn.push_back(column);
        matrix.used.push_back(r);
    }
    if (matrix.used.size() < k) return false;
    std::vector<std::vector<std::uint16_t>> a(k), inverse(k, std::vector<std::uint16_t>(k, 0));
    for (std::size_t r = 0; r < k; ++r) {
        a[r] = matrixRow(exponents[matrix.used[r]]);
        inverse[r][r] = 1;
    }
    for (std::size_t column = 0; column < k; ++column) {
        std::size_t pivot = column;
        while (a[pivot][column] == 0) ++pivot;
        std::swap(a[pivot], a[column]);
        std::swap(inverse[pivot], inverse[column]);
        const std::uint16_t scale = gf16Inverse(a[column][column]);
        for (std::size_t i = 0; i < k; ++i) {
            a[column][i] = gf16Multiply(a[column][i], scale);
            inverse[column][i] = gf16Multiply(inverse[column][i], scale);
        }
        for (std::size_t r = 0; r < k; ++r) {
            if (r == column || a[r][column] == 0) continue;
            const std::uint16_t factor = a[r][column];
            addScaled(a[r], a[column], factor);
            addScaled(inverse[r], inverse[column], factor);
        }
    }
    matrix.inverse.resize(k * k);
    for (std::size_t j = 0; j < k; ++j) {
        for (std::size_t r = 0; r < k; ++r) matrix.inverse[j * k + r] = inverse[j][r];
    }
    return true;
}

// The solve for 2,000 missing slices of 10,000 as a repair runs it (every processor), against the
// reference solve; the slower reference runs once, ours best of a few, and both inverses must agree.
void benchSolve() {
    constexpr std::size_t Inputs = 10000, Missing = 2000;
    std::vector<std::uint32_t> missing;
    for (std::uint32_t i = 0; i < Missing; ++i) missing.push_back(i * 5 + 2);
    std::vector<std::uint16_t> exponents;
    for (std::uint16_t e = 0; e < Missing + 20; ++e) exponents.push_back(e);
    RecoveryMatrix ours, reference;
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        ThreadCrew crew;
        const auto start = std::chrono::steady_clock::now();
        startCrew(crew, usableProcessorCount(), startWorkerThread);
        SolveControl control;
        control.crew = &crew;
        const SolveEnd end = solveRecoveryMatrix(Inputs, missing, exponents, ours, control);
        endCrew(crew);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (end != SolveEnd::Solved) {
            std::fprintf(stderr, "the solve did not end solved\n");
            return;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    const bool solved = referenceSolve(Inputs, missing, exponents, reference);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-38s %8.3f s\n", "solve for 2,000 missing slices", best);
    std::printf("%-38s %8.3f s\n", "the same, scalar reference solve", took);
    if (!solved || reference.used != ours.used || reference.inverse != ours.inverse) {
        std::fprintf(stderr, "the solve and the reference solve differ\n");
        return;
    }
    compare("solve for 2,000 missing slices", "the scalar reference solve", best, took);
}

#ifndef _WIN32
// Whether two files hold the same bytes.
bool sameBytes(const std::wstring& a, const std::wstring& b) {
    std::unique_ptr<std::uint8_t[]> left(new std::uint8_t[JoinBlockSize]), right(new std::uint8_t[JoinBlockSize]);
    FileHandle first = openFileForReading(a), second = openFileForReading(b);
    bool same = first != InvalidFile && second != InvalidFile;
    while (same) {
        const std::int64_t got = readFileBlock(first, left.get(), JoinBlockSize);
        same = got >= 0 && readFileBlock(second, right.get(), JoinBlockSize) == got &&
               std::memcmp(left.get(), right.get(), static_cast<std::size_t>(got)) == 0;
        if (got <= 0) break;
    }
    if (first != InvalidFile) closeFile(first);
    if (second != InvalidFile) closeFile(second);
    return same;
}

// One byte of the third part flipped and a 5 % recovery set next to the parts: the join as the window
// runs it (the copy pass finds the damaged slice, the repair stage rebuilds it into the output) against
// par2 repairing the part and cat joining the parts. par2 repairs in place and keeps the damaged file
// as .1: it is put back before each run, outside the time. Both outputs are compared with the
// original after the runs.
void benchRepair(const fs::path& folder, PartList& parts, const std::vector<std::wstring>& partPaths,
                 std::uint32_t partSize, const std::wstring& original) {
    if (!par2_test::par2Installed()) {
        std::printf("par2 repair: par2 not installed\n");
        return;
    }
    std::vector<std::string> names;
    for (const std::wstring& path : partPaths) names.push_back(fs::path(path).filename().string());
    if (!par2_test::makeSet(folder, "-r5", names)) {
        std::fprintf(stderr, "par2 create failed\n");
        return;
    }
    const fs::path damagedPart = folder / names[2];
    const std::uint64_t flipAt = partSize / 2 + 12345;
    par2_test::Bytes part = par2_test::readWhole(damagedPart);
    part[flipAt] ^= 0x10;
    par2_test::writeWhole(damagedPart, part);
    const std::wstring output = (folder / "repaired.bin").wstring();
    const std::wstring peerOutput = (folder / "peer.bin").wstring();

    std::string par2Repair = "cd " + shellQuote(folder) + " && par2 r -q -q set.par2 >/dev/null && cat";
    for (const std::string& name : names) par2Repair += " " + name;
    par2Repair += " > peer.bin";
    bool repaired = true;
    std::vector<Workload> work = {
        {"join with a recovery set, one slice repaired",
         [&] {
             engineJoin(parts, output, false, false, nullptr, nullptr);
             repaired = repaired && lastStatus.rfind(L"Files joined and repaired (", 0) == 0;
         },
         true},
        {"par2 r + cat",
         [&] {
             if (std::system(par2Repair.c_str()) != 0) std::fprintf(stderr, "par2 repair failed\n");
         },
         true},
    };
    const auto putBack = [&] {
        const fs::path kept = damagedPart.string() + ".1";
        if (fs::exists(kept)) fs::rename(kept, damagedPart);
    };
    measure(
        work,
        [&] {
            std::error_code ignored;
            fs::remove(output, ignored);
            fs::remove(peerOutput, ignored);
            putBack();
        },
        [&] { plainCopy(partPaths, output); });
    for (const Workload& w : work) report(w.name, static_cast<std::uint64_t>(partSize) * PartCount, w.best);
    // Each workload's output is deleted before the next one runs: ours is made once more to be compared.
    putBack();
    engineJoin(parts, output, false, false, nullptr, nullptr);
    repaired = repaired && lastStatus.rfind(L"Files joined and repaired (", 0) == 0;
    if (!repaired) std::fprintf(stderr, "our join did not end repaired: %ls\n", lastStatus.c_str());
    const bool oursRight = sameBytes(output, original), peersRight = sameBytes(peerOutput, original);
    if (!oursRight) std::fprintf(stderr, "our repaired output differs from the original\n");
    if (!peersRight) std::fprintf(stderr, "par2's repaired output differs from the original\n");
    if (repaired && oursRight && peersRight) {
        compare("join repairing one slice", "par2 r + cat", work[0].best, work[1].best);
    }
    // The parts go back as they were and the set goes for anything after.
    putBack();
    part[flipAt] ^= 0x10;
    par2_test::writeWhole(damagedPart, part);
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".par2") fs::remove(entry.path());
    }
}

// Two whole parts of eight gone, 2,000 slices of 1 KiB, and a recovery set of 2,100 slices: the
// join that lists the six left (the solve for 2,000 slices, then the rebuild into the output)
// against par2 recreating the two parts and cat joining all eight, best of three. par2's recreated
// parts are deleted before each run, outside the time.
void benchRepairMissing(const fs::path& parent) {
    if (!par2_test::par2Installed()) {
        std::printf("par2 repair of 2,000 slices: par2 not installed\n");
        return;
    }
    constexpr int Parts = 8;
    constexpr std::uint32_t PartSize = 1000 * 1024;
    const fs::path folder = parent / "missing";
    fs::create_directories(folder);
    std::vector<std::string> names;
    par2_test::Bytes whole;
    for (int i = 1; i <= Parts; ++i) {
        names.push_back("data.bin.00" + std::to_string(i));
        const par2_test::Bytes bytes = par2_test::noise(PartSize, static_cast<std::uint32_t>(40 + i));
        par2_test::writeWhole(folder / names.back(), bytes);
        whole.insert(whole.end(), bytes.begin(), bytes.end());
    }
    const std::wstring original = (folder / "original.bin").wstring();
    par2_test::writeWhole(original, whole);
    const auto start = std::chrono::steady_clock::now();
    if (!par2_test::makeSet(folder, "-s1024 -c2100", names)) {
        std::fprintf(stderr, "par2 create failed\n");
        return;
    }
    std::printf("(par2 create of the 2,100 recovery slices: %.1f s)\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    fs::remove(folder / names[1]);
    fs::remove(folder / names[2]);
    PartList parts;
    JoinOptions manual;
    manual.autoSort = false;
    for (int i = 0; i < Parts; ++i) {
        if (i == 1 || i == 2) continue;
        insertPart(parts, (folder / names[i]).wstring(), PartSize, PartStatus::Ok, InsertAtEnd, manual);
    }
    const std::wstring output = (folder / "data.bin").wstring();
    const std::wstring peerOutput = (folder / "peer.bin").wstring();
    std::string par2Repair = "cd " + shellQuote(folder) + " && par2 r -q -q set.par2 >/dev/null && cat";
    for (const std::string& name : names) par2Repair += " " + name;
    par2Repair += " > peer.bin";
    bool repaired = true;
    std::vector<Workload> work = {
        {"join rebuilding 2,000 missing slices",
         [&] {
             engineJoin(parts, output, false, false, nullptr, nullptr);
             repaired = repaired && lastStatus == L"Files joined and repaired (2000 slices rebuilt).";
         },
         true},
        {"par2 r + cat, 2,000 missing slices",
         [&] {
             if (std::system(par2Repair.c_str()) != 0) std::fprintf(stderr, "par2 repair failed\n");
         },
         true},
    };
    const auto removeRebuilt = [&] {
        std::error_code ignored;
        fs::remove(folder / names[1], ignored);
        fs::remove(folder / names[2], ignored);
    };
    measure(
        work,
        [&] {
            std::error_code ignored;
            fs::remove(output, ignored);
            fs::remove(peerOutput, ignored);
            removeRebuilt();
        },
        [&] { plainCopy({original}, output); }, 3);
    for (const Workload& w : work) report(w.name, whole.size(), w.best);
    // Each workload's output is deleted before the next one runs: both are made once more to be compared.
    removeRebuilt();
    engineJoin(parts, output, false, false, nullptr, nullptr);
    repaired = repaired && lastStatus == L"Files joined and repaired (2000 slices rebuilt).";
    if (!repaired) std::fprintf(stderr, "our join did not end repaired: %ls\n", lastStatus.c_str());
    if (std::system(par2Repair.c_str()) != 0) std::fprintf(stderr, "par2 repair failed\n");
    const bool oursRight = sameBytes(output, original), peersRight = sameBytes(peerOutput, original);
    if (!oursRight) std::fprintf(stderr, "our repaired output differs from the original\n");
    if (!peersRight) std::fprintf(stderr, "par2's repaired output differs from the original\n");
    if (repaired && oursRight && peersRight) {
        compare("join rebuilding 2,000 missing slices", "par2 r + cat", work[0].best, work[1].best);
    }
    fs::remove_all(folder);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    // A figure shows as soon as it is measured, also when the output goes to a file: the repair
    // figures can take many minutes on a loaded machine.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    std::uint32_t partMiB = argc > 1 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 64;
    if (partMiB == 0 || partMiB > 1024) partMiB = 64;
    const std::uint32_t partSize = partMiB * 1048576u;
    const std::uint64_t total = static_cast<std::uint64_t>(partSize) * PartCount;

    fs::path folder = fs::temp_directory_path() /
                      ("joiner_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<std::wstring> partPaths;
    PartList parts;
    JoinOptions manual;
    manual.autoSort = false;
    for (int i = 1; i <= PartCount; ++i) {
        std::wstring path = (folder / ("data.bin.00" + std::to_string(i))).wstring();
        partPaths.push_back(path);
        insertPart(parts, path, partSize, PartStatus::Ok, InsertAtEnd, manual);
    }
    if (!makeParts(partPaths, partSize)) {
        std::fprintf(stderr, "cannot write the parts in %s\n", folder.string().c_str());
        return 1;
    }
    const std::wstring output = (folder / "joined.bin").wstring();
    const std::wstring hashed = (folder / "hashed.bin").wstring();  // read by the hash figures
    std::printf(
        "joiner_bench: %d parts of %u MiB, CRC-32 %s, SHA-256 and SHA-1 %s, %u processors, best of %d "
        "interleaved runs\n",
        PartCount, partMiB, crc32UsesCarrylessMultiply() ? "folding with carry-less multiply" : "sliced tables",
        shaUsesProcessorInstructions() ? "with the processor's SHA instructions" : "portable", usableProcessorCount(),
        Runs);
    engineJoin(parts, hashed, false, false, nullptr, nullptr);
#ifndef _WIN32
    // "repair" after the size: only the repair figures.
    if (argc > 2 && std::string(argv[2]) == "repair") {
        benchRepair(folder, parts, partPaths, partSize, hashed);
        benchRepairMissing(folder);
        fs::remove_all(folder);
        return 0;
    }
#endif
    // "solve" after the size: only the solve figure.
    if (argc > 2 && std::string(argv[2]) == "solve") {
        benchSolve();
        fs::remove_all(folder);
        return 0;
    }
    // "join" after the size: the joins and their peers alone, without the kernels and the solve.
    if (argc <= 2 || std::string(argv[2]) != "join") {
        benchKernels();
        benchSolve();
    }

    // What an .sfv, an .md5 and a SHA256SUMS next to the parts would say of each.
    std::string sfv, md5List, sha256List;
    for (const std::wstring& path : partPaths) {
        Crc32State partCrc = crc32Begin();
        Md5Context partMd5;
        md5Begin(partMd5);
        Sha256Context partSha256;
        sha256Begin(partSha256);
        readThrough(path, [&](const std::uint8_t* p, std::uint32_t n) {
            crc32Update(partCrc, p, n);
            md5Update(partMd5, p, n);
            sha256Update(partSha256, p, n);
        });
        const std::string name = fs::path(path).filename().string();
        sfv += name + " " + crc32Text(partCrc) + "\r\n";
        md5List += md5FinalText(partMd5) + " *" + name + "\n";
        sha256List += sha256FinalText(partSha256) + "  " + name + "\n";
    }
    Sha256Context wholeSha256;
    sha256Begin(wholeSha256);
    readThrough(hashed, [&](const std::uint8_t* p, std::uint32_t n) { sha256Update(wholeSha256, p, n); });
    const std::string sha256Whole = sha256FinalText(wholeSha256);
    sha256List += sha256Whole + "  " + fs::path(output).filename().string() + "\n";
    const std::wstring sfvPath = (folder / "data.sfv").wstring();
    const std::wstring md5Path = (folder / "data.md5").wstring();
    const std::wstring sha256Path = (folder / "SHA256SUMS").wstring();

    std::wstring crcText, md5Text;
    Crc32State crc = 0, reference = 0;
    Md5Context md5;
    Sha256Context sha256, sha256Portable;
    Sha1Context sha1;
    std::vector<Workload> work = {
        {"join, no hash", [&] { engineJoin(parts, output, false, false, nullptr, nullptr); }, true},
        {"join with CRC-32", [&] { engineJoin(parts, output, true, false, &crcText, nullptr); }, true},
        {"join with MD5", [&] { engineJoin(parts, output, false, true, nullptr, &md5Text); }, true},
        {"join with CRC-32 and MD5", [&] { engineJoin(parts, output, true, true, nullptr, nullptr); }, true},
        {"join with CRC-32 and MD5, one processor",
         [&] {
             joinProcessors = 1;
             engineJoin(parts, output, true, true, nullptr, nullptr);
             joinProcessors = 0;
         },
         true},
        {"join, no hash, .sfv of every part", [&] { joinWithChecksumFile(parts, output, sfvPath, sfv, false); }, true},
        {"join, both hashes, .md5 of every part", [&] { joinWithChecksumFile(parts, output, md5Path, md5List, true); },
         true},
        {"join, no hash, SHA256SUMS of every part and the result",
         [&] { joinWithChecksumFile(parts, output, sha256Path, sha256List, false); }, true},
        {"plain 64 KiB read/write loop", [&] { plainCopy(partPaths, output); }, true},
        {"SHA-256 of the joined file",
         [&] {
             sha256Begin(sha256);
             readThrough(hashed, [&](const std::uint8_t* p, std::uint32_t n) { sha256Update(sha256, p, n); });
         }},
        {"SHA-256, portable, of the joined file",
         [&] {
             sha256BeginPortable(sha256Portable);
             readThrough(hashed, [&](const std::uint8_t* p, std::uint32_t n) { sha256Update(sha256Portable, p, n); });
         }},
        {"SHA-1 of the joined file",
         [&] {
             sha1Begin(sha1);
             readThrough(hashed, [&](const std::uint8_t* p, std::uint32_t n) { sha1Update(sha1, p, n); });
         }},
        {"CRC-32 of the joined file",
         [&] {
             crc = crc32Begin();
             readThrough(hashed, [&](const std::uint8_t* p, std::uint32_t n) { crc32Update(crc, p, n); });
         }},
        {"MD5 of the joined file",
         [&] {
             md5Begin(md5);
             readThrough(hashed, [&](const std::uint8_t* p, std::uint32_t n) { md5Update(md5, p, n); });
         }},
        {"CRC-32, one lookup per byte",
         [&] {
             reference = crc32Begin();
             readThrough(hashed, [&](const std::uint8_t* p, std::uint32_t n) { crc32UpdateBytewise(reference, p, n); });
         }},
    };
#ifdef JOINER_BENCH_ZLIB
    unsigned long zlibCrc = 0;
    work.push_back({"zlib crc32() of the joined file", [&] {
                        zlibCrc = crc32(0L, Z_NULL, 0);
                        readThrough(hashed,
                                    [&](const std::uint8_t* p, std::uint32_t n) { zlibCrc = crc32(zlibCrc, p, n); });
                    }});
#endif
#ifndef _WIN32
    // A recovery set of 5 % over the parts, made by par2 where it is installed and kept aside but
    // for the one join that runs with it.
    const fs::path aside = folder / "recovery";
    std::vector<std::string> volumes;
    {
        std::string create = "cd " + shellQuote(folder) + " && par2 create -q -q -r5 -n4 data.par2";
        for (const std::wstring& path : partPaths) create += " " + fs::path(path).filename().string();
        create += " >/dev/null 2>&1";
        fs::create_directories(aside);
        if (std::system(create.c_str()) == 0) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (entry.path().extension() != ".par2") continue;
                volumes.push_back(entry.path().filename().string());
                fs::rename(entry.path(), aside / entry.path().filename());
            }
        } else {
            std::printf("par2 create failed or par2 is not installed: no recovery set figure\n");
        }
    }
    // A join with both hashes while a set's volumes lie beside the parts; they are put aside again after it.
    const auto joinBesideSet = [&](const char* name, const std::vector<std::string>& set, const fs::path& away,
                                   const char* unconfirmed) {
        work.push_back({name,
                        [&folder, &parts, &output, &set, &away, unconfirmed] {
                            for (const std::string& volume : set) fs::rename(away / volume, folder / volume);
                            engineJoin(parts, output, true, true, nullptr, nullptr);
                            for (const std::string& volume : set) fs::rename(folder / volume, away / volume);
                            if (lastStatus != L"Files joined successfully! Checksums match.") {
                                std::fprintf(stderr, "%s not confirmed: %ls\n", unconfirmed, lastStatus.c_str());
                            }
                        },
                        true});
    };
    if (!volumes.empty()) joinBesideSet("join, both hashes, a 5 % recovery set", volumes, aside, "recovery set");
    // A set of the joined file (5 %), whose slices the copy pass also follows in their places, ready
    // to search wherever they stop matching there.
    const fs::path wholeAside = folder / "recovery-whole";
    std::vector<std::string> wholeVolumes;
    {
        const std::string outputName = fs::path(output).filename().string();
        fs::create_directories(wholeAside);
        fs::copy_file(fs::path(hashed), fs::path(output), fs::copy_options::overwrite_existing);
        const std::string create = "cd " + shellQuote(folder) + " && par2 create -q -q -r5 -n4 whole.par2 " +
                                   shellQuote(outputName) + " >/dev/null 2>&1";
        if (std::system(create.c_str()) == 0) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (entry.path().extension() != ".par2") continue;
                wholeVolumes.push_back(entry.path().filename().string());
                fs::rename(entry.path(), wholeAside / entry.path().filename());
            }
        }
        fs::remove(fs::path(output));
    }
    if (!wholeVolumes.empty()) {
        joinBesideSet("join, both hashes, a 5 % set of the joined file", wholeVolumes, wholeAside, "joined file's set");
    }
    std::string cat = "cat";
    for (const std::wstring& path : partPaths) {
        cat += ' ';
        cat += shellQuote(fs::path(path));
    }
    cat += " > ";
    cat += shellQuote(folder / "cat.bin");
    work.push_back({"cat parts > out",
                    [&] {
                        if (std::system(cat.c_str()) != 0) std::fprintf(stderr, "cat failed\n");
                    },
                    true});
    // The join ends with its output on the disk; these peers end there too (sync FILE flushes that
    // one file), so that the write-out is paid on both sides.
    const std::string syncCat = "sync " + shellQuote(folder / "cat.bin");
    const std::string catSynced = cat + " && " + syncCat;
    work.push_back({"cat parts > out && sync out",
                    [&] {
                        if (std::system(catSynced.c_str()) != 0) std::fprintf(stderr, "cat and sync failed\n");
                    },
                    true});
    std::string teeMd5sum = cat.substr(0, cat.find(" > ")) + " | tee " + shellQuote(folder / "cat.bin") +
                            " | md5sum > /dev/null && " + syncCat;
    work.push_back({"cat parts | tee out | md5sum && sync out",
                    [&] {
                        if (std::system(teeMd5sum.c_str()) != 0) std::fprintf(stderr, "tee, md5sum and sync failed\n");
                    },
                    true});
    std::string md5sum = "md5sum ";
    md5sum += shellQuote(fs::path(hashed));
    md5sum += " > /dev/null";
    work.push_back({"md5sum of the joined file", [&] {
                        if (std::system(md5sum.c_str()) != 0) std::fprintf(stderr, "md5sum failed\n");
                    }});
    // The standard tools print the digest; it is compared after the runs.
    const std::string quotedHashed = shellQuote(fs::path(hashed));
    const std::string digestFile = shellQuote(folder / "digest.txt");
    const struct {
        const char* name;
        std::string command;
    } tools[] = {
        {"openssl dgst -sha256 of the joined file", "openssl dgst -sha256 -r " + quotedHashed + " > " + digestFile},
        {"sha256sum of the joined file", "sha256sum " + quotedHashed + " > " + digestFile},
        {"sha1sum of the joined file", "sha1sum " + quotedHashed + " > " + digestFile},
    };
    std::map<std::string, std::string> toolDigests;
    for (const auto& tool : tools) {
        work.push_back({tool.name, [&toolDigests, &tool, folder] {
                            if (std::system(tool.command.c_str()) != 0) {
                                std::fprintf(stderr, "%s failed\n", tool.name);
                                return;
                            }
                            std::ifstream in(folder / "digest.txt");
                            std::string digest;
                            in >> digest;
                            toolDigests[tool.name] = digest;
                        }});
    }
#endif
    measure(
        work,
        [&] {
            deleteFileAt(output);
            std::error_code ignored;
            fs::remove(folder / "cat.bin", ignored);
        },
        [&] { plainCopy(partPaths, output); });
    for (const Workload& w : work) report(w.name, total, w.best);
    auto took = [&](const char* name) {
        for (const Workload& w : work) {
            if (std::string(w.name) == name) return w.best;
        }
        return 0.0;
    };

    std::string md5Final = md5FinalText(md5);
    std::string crcFinal = crc32Text(crc);
    const std::string sha256Final = sha256FinalText(sha256);
    const std::string sha1Final = sha1FinalText(sha1);
    if (crc != reference || std::wstring(crcFinal.begin(), crcFinal.end()) != crcText ||
        std::wstring(md5Final.begin(), md5Final.end()) != md5Text || sha256Final != sha256Whole ||
        sha256FinalText(sha256Portable) != sha256Whole) {
        std::fprintf(stderr, "hash results differ\n");
        return 1;
    }
    compare("join without hash", "plain 64 KiB loop", took("join, no hash"), took("plain 64 KiB read/write loop"));
    compare("join with an .sfv of every part", "the same join without it", took("join, no hash, .sfv of every part"),
            took("join, no hash"));
    compare("CRC-32", "one table lookup per byte", took("CRC-32 of the joined file"),
            took("CRC-32, one lookup per byte"));
#ifdef JOINER_BENCH_ZLIB
    if (zlibCrc != (~crc & 0xFFFFFFFFu)) {
        std::fprintf(stderr, "zlib and our CRC-32 differ\n");
        return 1;
    }
    compare("CRC-32", "zlib crc32()", took("CRC-32 of the joined file"), took("zlib crc32() of the joined file"));
#else
    std::printf("zlib crc32(): not available in this build\n");
#endif
#ifndef _WIN32
    compare("join without hash", "cat", took("join, no hash"), took("cat parts > out"));
    compare("join without hash (on disk)", "cat && sync out (on disk)", took("join, no hash"),
            took("cat parts > out && sync out"));
    compare("join with CRC-32 and MD5 (on disk)", "cat | tee out | md5sum && sync out (on disk)",
            took("join with CRC-32 and MD5"), took("cat parts | tee out | md5sum && sync out"));
    compare("MD5", "md5sum", took("MD5 of the joined file"), took("md5sum of the joined file"));
    compare("join with CRC-32 and MD5", "md5sum alone", took("join with CRC-32 and MD5"),
            took("md5sum of the joined file"));
    compare("join with CRC-32 and MD5 on one processor", "md5sum alone",
            took("join with CRC-32 and MD5, one processor"), took("md5sum of the joined file"));
    compare("join with CRC-32, MD5 and an .md5 of every part", "md5sum of the output",
            took("join, both hashes, .md5 of every part"), took("md5sum of the joined file"));
    if (!volumes.empty()) {
        compare("join with CRC-32, MD5 and a 5 % PAR 2.0 set", "the same join with an .md5 of every part",
                took("join, both hashes, a 5 % recovery set"), took("join, both hashes, .md5 of every part"));
    }
    if (!wholeVolumes.empty()) {
        compare("join with CRC-32, MD5 and a 5 % set of the joined file", "the same join with an .md5 of every part",
                took("join, both hashes, a 5 % set of the joined file"), took("join, both hashes, .md5 of every part"));
    }
    if (toolDigests["openssl dgst -sha256 of the joined file"] != sha256Whole ||
        toolDigests["sha256sum of the joined file"] != sha256Whole ||
        toolDigests["sha1sum of the joined file"] != sha1Final) {
        std::fprintf(stderr, "our SHA digests and the tools' differ\n");
        return 1;
    }
    compare(shaUsesProcessorInstructions() ? "SHA-256 (SHA instructions)" : "SHA-256 (portable, no SHA instructions)",
            "openssl dgst -sha256", took("SHA-256 of the joined file"),
            took("openssl dgst -sha256 of the joined file"));
    compare("SHA-256, portable path forced", "sha256sum", took("SHA-256, portable, of the joined file"),
            took("sha256sum of the joined file"));
    compare("join with a SHA256SUMS of every part and the result", "openssl dgst -sha256 of the output",
            took("join, no hash, SHA256SUMS of every part and the result"),
            took("openssl dgst -sha256 of the joined file"));
    compare(shaUsesProcessorInstructions() ? "SHA-1 (SHA instructions)" : "SHA-1 (portable)", "sha1sum",
            took("SHA-1 of the joined file"), took("sha1sum of the joined file"));
#else
    // Without md5sum here, reading the joined file through our own MD5 stands in for it.
    std::printf("cat and md5sum: not available in this build\n");
    compare("join with CRC-32 and MD5", "reading the file through MD5 alone", took("join with CRC-32 and MD5"),
            took("MD5 of the joined file"));
    compare("join with CRC-32 and MD5 on one processor", "reading the file through MD5 alone",
            took("join with CRC-32 and MD5, one processor"), took("MD5 of the joined file"));
    compare("join with CRC-32, MD5 and an .md5 of every part", "reading the output through MD5 alone",
            took("join, both hashes, .md5 of every part"), took("MD5 of the joined file"));
    std::printf("openssl and sha256sum: not available in this build\n");
    compare("SHA-256, portable path forced", shaUsesProcessorInstructions() ? "SHA instructions" : "the same path",
            took("SHA-256, portable, of the joined file"), took("SHA-256 of the joined file"));
    compare("join with a SHA256SUMS of every part and the result", "reading the output through SHA-256 alone",
            took("join, no hash, SHA256SUMS of every part and the result"), took("SHA-256 of the joined file"));
#endif

#ifndef _WIN32
    benchRepair(folder, parts, partPaths, partSize, hashed);
    benchRepairMissing(folder);
#endif
    fs::remove_all(folder);
    return 0;
}
