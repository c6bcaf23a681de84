#include <cstring>

#include "file_association.h"
#include "win32_viewer.h"

namespace {

// The registry under HKEY_CLASSES_ROOT.
class WindowsClassesRegistry : public ClassesRegistry {
public:
    bool setKeyText(const std::string& key, const std::string& text) override {
        return RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, text.c_str(), DWORD(text.size())) == ERROR_SUCCESS;
    }
    bool keyExists(const std::string& key) override {
        HKEY opened = nullptr;
        if (RegOpenKeyA(HKEY_CLASSES_ROOT, key.c_str(), &opened) != ERROR_SUCCESS) return false;
        RegCloseKey(opened);
        return true;
    }
    bool createKey(const std::string& key) override {
        HKEY created = nullptr;
        if (RegCreateKeyA(HKEY_CLASSES_ROOT, key.c_str(), &created) != ERROR_SUCCESS) return false;
        RegCloseKey(created);
        return true;
    }
    RegistryValue readValue(const std::string& key, const std::string& name) override {
        RegistryValue value;
        HKEY opened = nullptr;
        if (RegOpenKeyA(HKEY_CLASSES_ROOT, key.c_str(), &opened) != ERROR_SUCCESS) return value;
        char text[RegistryTextBuffer + 1] = {};  // one more byte: a stored text need not end in NUL
        DWORD type = 0;
        DWORD size = RegistryTextBuffer;
        if (RegQueryValueExA(opened, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
            ERROR_SUCCESS) {
            value.found = true;
            value.isString = type == REG_SZ;
            value.text.assign(text, strnlen(text, size));
        }
        RegCloseKey(opened);
        return value;
    }
    bool writeValue(const std::string& key, const std::string& name, const std::string& text) override {
        HKEY opened = nullptr;
        if (RegOpenKeyA(HKEY_CLASSES_ROOT, key.c_str(), &opened) != ERROR_SUCCESS) return false;
        const LONG result = RegSetValueExA(opened, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                           DWORD(text.size() + 1));
        RegCloseKey(opened);
        return result == ERROR_SUCCESS;
    }
    bool deleteValue(const std::string& key, const std::string& name) override {
        HKEY opened = nullptr;
        if (RegOpenKeyA(HKEY_CLASSES_ROOT, key.c_str(), &opened) != ERROR_SUCCESS) return false;
        const LONG result = RegDeleteValueA(opened, name.c_str());
        RegCloseKey(opened);
        return result == ERROR_SUCCESS;
    }
};

// The program's full file name; empty if it does not fit the buffer.
std::string programFileName() {
    char name[1000];
    const DWORD length = GetModuleFileNameA(nullptr, name, sizeof name);
    return length > 0 && length < sizeof name ? std::string(name, length) : std::string();
}

}  // namespace

void registerFileTypes(HWND owner) {
    const std::string programFile = programFileName();
    if (MessageBoxA(owner, RegisterQuestion, AssociationTitle, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    WindowsClassesRegistry registry;
    registerPictureExtensions(registry, programFile);
    MessageBoxA(owner, RegisterDone, AssociationTitle, MB_OK | MB_ICONINFORMATION);
}

void unregisterFileTypes(HWND owner) {
    if (MessageBoxA(owner, UnregisterQuestion, AssociationTitle, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    WindowsClassesRegistry registry;
    restorePictureExtensions(registry);
    MessageBoxA(owner, UnregisterDone, AssociationTitle, MB_OK | MB_ICONINFORMATION);
}
