#include <cwchar>
#include <iterator>

#include "file_association.h"
#include "win32_viewer.h"

namespace {

// Bytes of a wide text with its terminating NUL, as the registry stores REG_SZ values.
DWORD storedBytes(const WideText& text) { return DWORD((text.size() + 1) * sizeof(wchar_t)); }

// The registry under HKEY_CLASSES_ROOT, through the wide functions so that any path survives.
class WindowsClassesRegistry : public ClassesRegistry {
public:
    bool setKeyText(const WideText& key, const WideText& text) override {
        return RegSetValueW(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, text.c_str(), DWORD(text.size())) ==
               ERROR_SUCCESS;
    }
    bool keyExists(const WideText& key) override {
        HKEY opened = nullptr;
        if (RegOpenKeyW(HKEY_CLASSES_ROOT, key.c_str(), &opened) != ERROR_SUCCESS) return false;
        RegCloseKey(opened);
        return true;
    }
    bool createKey(const WideText& key) override {
        HKEY created = nullptr;
        if (RegCreateKeyW(HKEY_CLASSES_ROOT, key.c_str(), &created) != ERROR_SUCCESS) return false;
        RegCloseKey(created);
        return true;
    }
    RegistryValue readValue(const WideText& key, const WideText& name) override {
        RegistryValue value;
        HKEY opened = nullptr;
        if (RegOpenKeyW(HKEY_CLASSES_ROOT, key.c_str(), &opened) != ERROR_SUCCESS) return value;
        wchar_t text[RegistryTextBuffer + 1] = {};  // one more: a stored text need not end in NUL
        DWORD type = 0;
        DWORD size = RegistryTextBuffer * sizeof(wchar_t);
        if (RegQueryValueExW(opened, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
            ERROR_SUCCESS) {
            value.found = true;
            value.isString = type == REG_SZ;
            value.text.assign(text, wcsnlen(text, size / sizeof(wchar_t)));
        }
        RegCloseKey(opened);
        return value;
    }
    bool writeValue(const WideText& key, const WideText& name, const WideText& text) override {
        HKEY opened = nullptr;
        if (RegOpenKeyW(HKEY_CLASSES_ROOT, key.c_str(), &opened) != ERROR_SUCCESS) return false;
        const LONG result = RegSetValueExW(opened, name.c_str(), 0, REG_SZ,
                                           reinterpret_cast<const BYTE*>(text.c_str()), storedBytes(text));
        RegCloseKey(opened);
        return result == ERROR_SUCCESS;
    }
    bool deleteValue(const WideText& key, const WideText& name) override {
        HKEY opened = nullptr;
        if (RegOpenKeyW(HKEY_CLASSES_ROOT, key.c_str(), &opened) != ERROR_SUCCESS) return false;
        const LONG result = RegDeleteValueW(opened, name.c_str());
        RegCloseKey(opened);
        return result == ERROR_SUCCESS;
    }
};

// The program's full file name; empty if it does not fit the buffer of 1000 characters.
WideText programFileName() {
    wchar_t name[1000];
    const DWORD length = GetModuleFileNameW(nullptr, name, DWORD(std::size(name)));
    return length > 0 && length < std::size(name) ? WideText(name, length) : WideText();
}

}  // namespace

void registerFileTypes(HWND owner) {
    const WideText programFile = programFileName();
    if (MessageBoxA(owner, RegisterQuestion, AssociationTitle, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    WindowsClassesRegistry registry;
    if (!registerPictureExtensions(registry, programFile)) {
        MessageBoxA(owner, RegisterFailed, AssociationTitle, MB_OK | MB_ICONERROR);
        return;
    }
    MessageBoxA(owner, RegisterDone, AssociationTitle, MB_OK | MB_ICONINFORMATION);
}

void unregisterFileTypes(HWND owner) {
    if (MessageBoxA(owner, UnregisterQuestion, AssociationTitle, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    WindowsClassesRegistry registry;
    restorePictureExtensions(registry);
    MessageBoxA(owner, UnregisterDone, AssociationTitle, MB_OK | MB_ICONINFORMATION);
}
