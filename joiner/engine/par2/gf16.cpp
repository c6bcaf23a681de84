#include "gf16.h"

namespace {

struct Gf16Tables {
    std::uint16_t log[65536];
    std::uint16_t exp[2 * Gf16Order];  // twice round, so that a sum of two logs needs no modulo
};

Gf16Tables buildTables() {
    Gf16Tables tables{};
    std::uint32_t element = 1;
    for (std::uint32_t n = 0; n < Gf16Order; ++n) {
        tables.exp[n] = static_cast<std::uint16_t>(element);
        tables.exp[n + Gf16Order] = static_cast<std::uint16_t>(element);
        tables.log[element] = static_cast<std::uint16_t>(n);
        element <<= 1;
        if (element & 0x10000) element ^= Gf16Polynomial;
    }
    return tables;
}

// Built once, on first use, by whichever thread comes first (a function-local static is thread-safe).
const Gf16Tables& tables() {
    static const Gf16Tables built = buildTables();
    return built;
}

}  // namespace

std::uint16_t gf16Multiply(std::uint16_t a, std::uint16_t b) {
    if (a == 0 || b == 0) return 0;
    const Gf16Tables& t = tables();
    return t.exp[t.log[a] + t.log[b]];
}

std::uint16_t gf16Inverse(std::uint16_t a) {
    if (a == 0) return 0;
    const Gf16Tables& t = tables();
    return t.exp[(Gf16Order - t.log[a]) % Gf16Order];
}

std::uint16_t gf16Exp(std::uint32_t n) { return tables().exp[n % Gf16Order]; }

std::uint16_t gf16Log(std::uint16_t a) { return tables().log[a]; }

std::uint16_t gf16PowerOfLog(std::uint32_t l, std::uint32_t e) {
    return tables().exp[static_cast<std::uint64_t>(l) * e % Gf16Order];
}

std::vector<std::uint16_t> gf16InputConstantLogs(std::size_t count) {
    std::vector<std::uint16_t> logs;
    if (count > Gf16MaxInputSlices) count = Gf16MaxInputSlices;
    logs.reserve(count);
    for (std::uint32_t n = 1; n < Gf16Order && logs.size() < count; ++n) {
        if (n % 3 != 0 && n % 5 != 0 && n % 17 != 0 && n % 257 != 0) logs.push_back(static_cast<std::uint16_t>(n));
    }
    return logs;
}
