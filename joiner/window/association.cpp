#include "association.h"

namespace {

// The identifier as the default value of .001 holds it: UTF-16 with its terminating zero.
constexpr std::size_t ProgIdBytes = 48;

std::wstring progIdKey(const wchar_t* subkey) { return std::wstring(AssociationProgId) + L"\\" + subkey; }

std::vector<std::uint8_t> progIdAsBytes() {
    std::vector<std::uint8_t> bytes;
    for (const wchar_t* c = AssociationProgId;; ++c) {
        const auto unit = static_cast<std::uint16_t>(*c);
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        if (*c == 0) break;
    }
    return bytes;
}

void unregister(JoinerRegistry& registry) {
    registry.deleteKey(AssociationExtension);
    if (registry.keyExists(AssociationProgId)) registry.deleteKey(progIdKey(L"DefaultIcon"));
    if (registry.keyExists(progIdKey(L"shell"))) {
        if (registry.keyExists(progIdKey(L"shell\\open"))) {
            registry.deleteKey(progIdKey(L"shell\\open\\command"));
            registry.deleteKey(progIdKey(L"shell\\open"));
        }
        registry.deleteKey(progIdKey(L"shell"));
    }
    registry.deleteKey(AssociationProgId);
}

bool registerProgram(JoinerRegistry& registry, const std::wstring& programPath) {
    const std::wstring quoted = L"\"" + programPath + L"\"";
    return registry.setDefault(AssociationExtension, AssociationProgId, false) &&
           registry.setDefault(AssociationProgId, AssociationDescription, false) &&
           registry.setDefault(progIdKey(L"DefaultIcon"), quoted + L",0", false) &&
           registry.setDefault(progIdKey(L"shell\\open\\command"), quoted + L" \"%1\"", true);
}

}  // namespace

bool isAssociated(JoinerRegistry& registry) {
    if (!registry.keyExists(AssociationProgId) || !registry.keyExists(AssociationExtension)) return false;
    const auto value = registry.readDefault(AssociationExtension, ProgIdBytes);
    return value && *value == progIdAsBytes();
}

AssociationChange toggleAssociation(JoinerRegistry& registry, bool checked,
                                    const std::optional<std::wstring>& programPath) {
    if (checked) {
        unregister(registry);
        return {false, true};
    }
    // A path cut short would register some other program: nothing is written without the whole one.
    if (!programPath || programPath->empty()) return {false, false};
    // A failed step ends the registration; what was written before it stays.
    if (!registerProgram(registry, *programPath)) return {false, false};
    return {true, true};
}

std::optional<std::wstring> wholeModulePath(const wchar_t* buffer, std::uint32_t length, std::uint32_t capacity) {
    if (!buffer || length == 0 || length >= capacity) return std::nullopt;
    return std::wstring(buffer, length);
}
