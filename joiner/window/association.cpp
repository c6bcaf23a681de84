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

void unregister(JoinerRegistry& registry, ClassesScope scope) {
    registry.deleteKey(scope, AssociationExtension);
    if (registry.keyExists(scope, AssociationProgId)) registry.deleteKey(scope, progIdKey(L"DefaultIcon"));
    if (registry.keyExists(scope, progIdKey(L"shell"))) {
        if (registry.keyExists(scope, progIdKey(L"shell\\open"))) {
            registry.deleteKey(scope, progIdKey(L"shell\\open\\command"));
            registry.deleteKey(scope, progIdKey(L"shell\\open"));
        }
        registry.deleteKey(scope, progIdKey(L"shell"));
    }
    registry.deleteKey(scope, AssociationProgId);
}

bool registerProgram(JoinerRegistry& registry, ClassesScope scope, const std::wstring& programPath) {
    const std::wstring quoted = L"\"" + programPath + L"\"";
    return registry.setDefault(scope, AssociationExtension, AssociationProgId, false) &&
           registry.setDefault(scope, AssociationProgId, AssociationDescription, false) &&
           registry.setDefault(scope, progIdKey(L"DefaultIcon"), quoted + L",0", false) &&
           registry.setDefault(scope, progIdKey(L"shell\\open\\command"), quoted + L" \"%1\"", true);
}

}  // namespace

bool isAssociated(JoinerRegistry& registry) {
    if (!registry.keyExists(ClassesScope::CurrentUser, AssociationProgId) &&
        !registry.keyExists(ClassesScope::AllUsers, AssociationProgId)) {
        return false;
    }
    const ClassesScope scope = registry.keyExists(ClassesScope::CurrentUser, AssociationExtension)
                                   ? ClassesScope::CurrentUser
                                   : ClassesScope::AllUsers;
    if (!registry.keyExists(scope, AssociationExtension)) return false;
    const auto value = registry.readDefault(scope, AssociationExtension, ProgIdBytes);
    return value && *value == progIdAsBytes();
}

AssociationChange toggleAssociation(JoinerRegistry& registry, bool checked,
                                    const std::optional<std::wstring>& programPath) {
    if (checked) {
        for (ClassesScope scope : {ClassesScope::AllUsers, ClassesScope::CurrentUser}) unregister(registry, scope);
        return {false, true};
    }
    // A path cut short would register some other program: nothing is written without the whole one.
    if (!programPath || programPath->empty()) return {false, false};
    // A failed step ends that scope's registration; what was written before it stays.
    for (ClassesScope scope : {ClassesScope::AllUsers, ClassesScope::CurrentUser}) {
        if (registerProgram(registry, scope, *programPath)) return {true, true};
    }
    return {false, false};
}

std::optional<std::wstring> wholeModulePath(const wchar_t* buffer, std::uint32_t length, std::uint32_t capacity) {
    if (!buffer || length == 0 || length >= capacity) return std::nullopt;
    return std::wstring(buffer, length);
}
