// The .001 association on the window's side: the registry under HKEY_CLASSES_ROOT, the menu
// item's check mark and the shell's notice. Every registry failure is silent.
#include "association.h"
#include "resource_ids.h"
#include "win32_joiner_window.h"

#include <shlobj.h>

namespace {

constexpr DWORD ModulePathLength = 1024;

struct ClassesRootRegistry : JoinerRegistry {
    bool keyExists(const std::wstring& key) override {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return false;
        RegCloseKey(opened);
        return true;
    }
    std::optional<std::vector<std::uint8_t>> readDefault(const std::wstring& key, std::size_t capacity) override {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> bytes(capacity);
        DWORD size = static_cast<DWORD>(capacity);
        const LSTATUS status = RegQueryValueExW(opened, nullptr, nullptr, nullptr, bytes.data(), &size);
        RegCloseKey(opened);
        if (status != ERROR_SUCCESS || size > capacity) return std::nullopt;
        bytes.resize(size);
        return bytes;
    }
    bool setDefault(const std::wstring& key, const std::wstring& text, bool expandable) override {
        HKEY created = nullptr;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                            &created, nullptr) != ERROR_SUCCESS) {
            return false;
        }
        const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        const LSTATUS status = RegSetValueExW(created, nullptr, 0, expandable ? REG_EXPAND_SZ : REG_SZ,
                                              reinterpret_cast<const BYTE*>(text.c_str()), bytes);
        RegCloseKey(created);
        return status == ERROR_SUCCESS;
    }
    void deleteKey(const std::wstring& key) override { RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str()); }
};

}  // namespace

std::optional<std::wstring> executablePath() {
    wchar_t path[ModulePathLength];
    return wholeModulePath(path, GetModuleFileNameW(nullptr, path, ModulePathLength), ModulePathLength);
}

void readAssociation(JoinerWindow& window) {
    ClassesRootRegistry registry;
    setMenuCheck(window, IDM_ASSOCIATE, isAssociated(registry));
}

void toggleAssociation(JoinerWindow& window) {
    ClassesRootRegistry registry;
    const AssociationChange change = toggleAssociation(registry, menuChecked(window, IDM_ASSOCIATE), executablePath());
    setMenuCheck(window, IDM_ASSOCIATE, change.checked);
    if (change.notifyShell) SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}
