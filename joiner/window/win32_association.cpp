// The .001 association on the window's side: the registry's machine-wide and per-user classes,
// the menu item's check mark and the shell's notice. Every registry failure is silent.
#include "association.h"
#include "resource_ids.h"
#include "win32_joiner_window.h"

#include <shlobj.h>

namespace {

constexpr DWORD ModulePathLength = 1024;

// Each scope by its own path: through the merged HKEY_CLASSES_ROOT a write goes to the per-user
// key whenever that key exists, whichever scope was meant.
HKEY rootOf(ClassesScope scope) { return scope == ClassesScope::AllUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
std::wstring pathOf(const std::wstring& key) { return L"Software\\Classes\\" + key; }

struct ClassesRegistry : JoinerRegistry {
    bool keyExists(ClassesScope scope, const std::wstring& key) override {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(rootOf(scope), pathOf(key).c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(opened);
        return true;
    }
    std::optional<std::vector<std::uint8_t>> readDefault(ClassesScope scope, const std::wstring& key,
                                                         std::size_t capacity) override {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(rootOf(scope), pathOf(key).c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) {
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
    bool setDefault(ClassesScope scope, const std::wstring& key, const std::wstring& text, bool expandable) override {
        HKEY created = nullptr;
        if (RegCreateKeyExW(rootOf(scope), pathOf(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                            &created, nullptr) != ERROR_SUCCESS) {
            return false;
        }
        const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        const LSTATUS status = RegSetValueExW(created, nullptr, 0, expandable ? REG_EXPAND_SZ : REG_SZ,
                                              reinterpret_cast<const BYTE*>(text.c_str()), bytes);
        RegCloseKey(created);
        return status == ERROR_SUCCESS;
    }
    void deleteKey(ClassesScope scope, const std::wstring& key) override {
        RegDeleteKeyW(rootOf(scope), pathOf(key).c_str());
    }
};

}  // namespace

std::optional<std::wstring> executablePath() {
    wchar_t path[ModulePathLength];
    return wholeModulePath(path, GetModuleFileNameW(nullptr, path, ModulePathLength), ModulePathLength);
}

void readAssociation(JoinerWindow& window) {
    ClassesRegistry registry;
    setMenuCheck(window, IDM_ASSOCIATE, isAssociated(registry));
}

void toggleAssociation(JoinerWindow& window) {
    ClassesRegistry registry;
    const AssociationChange change = toggleAssociation(registry, menuChecked(window, IDM_ASSOCIATE), executablePath());
    setMenuCheck(window, IDM_ASSOCIATE, change.checked);
    if (change.notifyShell) SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}
