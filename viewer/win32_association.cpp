#include "file_association.h"
#include "win32_viewer.h"

#include <shlobj.h>

#include <cwchar>
#include <iterator>
#include <string>

namespace {

// Bytes of a wide text with its terminating NUL, as the registry stores REG_SZ values.
DWORD storedBytes(const WideText& text) { return DWORD((text.size() + 1) * sizeof(wchar_t)); }

// The two stores by their own paths, so that a write lands where it is meant to: through the merged
// HKEY_CLASSES_ROOT a write goes to the per-user key whenever that key exists.
struct StoreKey {
    HKEY root;
    WideText path;
};

StoreKey storeKey(ClassesStore store, const WideText& key) {
    return {store == ClassesStore::AllUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, L"Software\\Classes\\" + key};
}

// An opened key that closes itself.
struct OpenedKey {
    HKEY key = nullptr;
    ~OpenedKey() {
        if (key) RegCloseKey(key);
    }
};

LONG openKey(ClassesStore store, const WideText& key, REGSAM access, OpenedKey& opened) {
    const StoreKey place = storeKey(store, key);
    return RegOpenKeyExW(place.root, place.path.c_str(), 0, access, &opened.key);
}

LONG createKeyIn(ClassesStore store, const WideText& key, OpenedKey& created) {
    const StoreKey place = storeKey(store, key);
    return RegCreateKeyExW(place.root, place.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                           &created.key, nullptr);
}

// A string value read into the buffer of RegistryTextBuffer characters.
RegistryValue readString(HKEY key, const wchar_t* name) {
    RegistryValue value;
    wchar_t text[RegistryTextBuffer + 1] = {};  // one more: a stored text need not end in NUL
    DWORD type = 0;
    DWORD size = RegistryTextBuffer * sizeof(wchar_t);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS) {
        value.found = true;
        value.isString = type == REG_SZ;
        value.isBare = type == REG_NONE && size == 0;
        value.text.assign(text, wcsnlen(text, size / sizeof(wchar_t)));
    }
    return value;
}

class WindowsClassesRegistry : public ClassesRegistry {
public:
    long setKeyText(ClassesStore store, const WideText& key, const WideText& text) override {
        OpenedKey created;
        const LONG result = createKeyIn(store, key, created);
        if (result != ERROR_SUCCESS) return result;
        return RegSetValueExW(created.key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              storedBytes(text));
    }
    bool keyExists(ClassesStore store, const WideText& key) override {
        OpenedKey opened;
        return openKey(store, key, KEY_QUERY_VALUE, opened) == ERROR_SUCCESS;
    }
    long createKey(ClassesStore store, const WideText& key) override {
        OpenedKey created;
        return createKeyIn(store, key, created);
    }
    RegistryValue readValue(ClassesStore store, const WideText& key, const WideText& name) override {
        OpenedKey opened;
        if (openKey(store, key, KEY_QUERY_VALUE, opened) != ERROR_SUCCESS) return RegistryValue{};
        return readString(opened.key, name.c_str());
    }
    long writeValue(ClassesStore store, const WideText& key, const WideText& name, const WideText& text) override {
        OpenedKey opened;
        const LONG result = openKey(store, key, KEY_SET_VALUE, opened);
        if (result != ERROR_SUCCESS) return result;
        return RegSetValueExW(opened.key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              storedBytes(text));
    }
    long writeEmptyValue(ClassesStore store, const WideText& key, const WideText& name) override {
        OpenedKey opened;
        const LONG result = openKey(store, key, KEY_SET_VALUE, opened);
        if (result != ERROR_SUCCESS) return result;
        return RegSetValueExW(opened.key, name.c_str(), 0, REG_NONE, nullptr, 0);
    }
    long deleteValue(ClassesStore store, const WideText& key, const WideText& name) override {
        OpenedKey opened;
        const LONG result = openKey(store, key, KEY_SET_VALUE, opened);
        if (result != ERROR_SUCCESS) return result;
        return RegDeleteValueW(opened.key, name.c_str());
    }
    StoredValue readStoredValue(ClassesStore store, const WideText& key, const WideText& name) override {
        StoredValue value;
        OpenedKey opened;
        LONG result = openKey(store, key, KEY_QUERY_VALUE, opened);
        if (result == ERROR_FILE_NOT_FOUND) return value;
        DWORD type = 0;
        DWORD size = 0;
        if (result == ERROR_SUCCESS)
            result = RegQueryValueExW(opened.key, name.c_str(), nullptr, &type, nullptr, &size);
        if (result == ERROR_FILE_NOT_FOUND) return value;
        if (result == ERROR_SUCCESS && size > StoredValueLimit) result = ERROR_MORE_DATA;
        if (result == ERROR_SUCCESS) {
            value.bytes.resize(size);
            // A value that grew since is refused with ERROR_MORE_DATA.
            result = RegQueryValueExW(opened.key, name.c_str(), nullptr, &type, value.bytes.data(), &size);
        }
        if (result != ERROR_SUCCESS) {
            StoredValue failed;
            failed.failure = result;
            return failed;
        }
        value.found = true;
        value.type = type;
        value.bytes.resize(size);
        return value;
    }
    long writeStoredValue(ClassesStore store, const WideText& key, const WideText& name,
                          const StoredValue& value) override {
        OpenedKey opened;
        const LONG result = openKey(store, key, KEY_SET_VALUE, opened);
        if (result != ERROR_SUCCESS) return result;
        return RegSetValueExW(opened.key, name.c_str(), 0, DWORD(value.type), value.bytes.data(),
                              DWORD(value.bytes.size()));
    }
    long deleteKeyTree(ClassesStore store, const WideText& key) override {
        {
            OpenedKey opened;
            const LONG result =
                openKey(store, key, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE, opened);
            if (result != ERROR_SUCCESS) return result;
            // Without a subkey name: the subkeys and values go, the key itself stays.
            const LONG emptied = RegDeleteTreeW(opened.key, nullptr);
            if (emptied != ERROR_SUCCESS) return emptied;
        }
        const StoreKey place = storeKey(store, key);
        return RegDeleteKeyW(place.root, place.path.c_str());
    }
    RegistryValue readUserChoice(const WideText& extension) override {
        const WideText path =
            L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\" + extension + L"\\UserChoice";
        OpenedKey opened;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &opened.key) != ERROR_SUCCESS) {
            return RegistryValue{};
        }
        return readString(opened.key, L"ProgId");
    }
};

// The program's full file name; empty if it does not fit the buffer of 1000 characters.
WideText programFileName() {
    wchar_t name[1000];
    const DWORD length = GetModuleFileNameW(nullptr, name, DWORD(std::size(name)));
    return length > 0 && length < std::size(name) ? WideText(name, length) : WideText();
}

// The system's text for an error code, without its line break; the number when there is none.
WideText errorText(long code) {
    wchar_t text[512] = {};
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(code), 0,
                                  text, DWORD(std::size(text)), nullptr);
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ')) --length;
    if (length == 0) return L"error " + std::to_wstring(code);
    return WideText(text, length);
}

void showReport(HWND owner, const AssociationReport& report) {
    const UINT icon = report.icon == ReportIcon::Error     ? MB_ICONERROR
                      : report.icon == ReportIcon::Warning ? MB_ICONWARNING
                                                           : MB_ICONINFORMATION;
    MessageBoxW(owner, report.text.c_str(), widened(AssociationTitle).c_str(), MB_OK | icon);
}

}  // namespace

void registerFileTypes(HWND owner) {
    const WideText programFile = programFileName();
    if (MessageBoxA(owner, RegisterQuestion, AssociationTitle, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    WindowsClassesRegistry registry;
    const RegisterOutcome outcome = registerPictureExtensions(registry, programFile);
    if (!outcome.programPathMissing) SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    showReport(owner, registerReport(outcome, errorText));
}

void unregisterFileTypes(HWND owner) {
    if (MessageBoxA(owner, UnregisterQuestion, AssociationTitle, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    WindowsClassesRegistry registry;
    const UnregisterOutcome outcome = restorePictureExtensions(registry);
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    showReport(owner, unregisterReport(outcome, errorText));
}
