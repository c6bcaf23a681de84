#pragma once
#include <map>
#include <string>

#include "file_association.h"
#include "picture_path.h"
#include "wide_test_text.h"

// The registry of the tests: the machine-wide classes (`keys`), the current user's (`userKeys`) and
// the user's choices in Explorer (`userChoices`, by extension), keys and value names without regard
// to letter case, as in the real one, held in UTF-8 so that tests read plainly. A refused store
// answers every write with ERROR_ACCESS_DENIED, as the machine-wide classes do on Windows for a
// program started without elevation; reading still works.
struct MemoryRegistry : ClassesRegistry {
    static constexpr long AccessDenied = 5;
    struct Value {
        bool isString = true;
        std::string text;
    };
    struct NoCase {
        bool operator()(const std::string& left, const std::string& right) const {
            return compareIgnoringCase(wide(left), wide(right)) < 0;
        }
    };
    using Key = std::map<std::string, Value, NoCase>;
    using Store = std::map<std::string, Key, NoCase>;
    Store keys;
    Store userKeys;
    std::map<std::string, Value, NoCase> userChoices;
    bool refuseAllUsers = false;
    bool refuseCurrentUser = false;

    Store& storeOf(ClassesStore store) { return store == ClassesStore::AllUsers ? keys : userKeys; }
    bool refused(ClassesStore store) const {
        return store == ClassesStore::AllUsers ? refuseAllUsers : refuseCurrentUser;
    }

    long setKeyText(ClassesStore store, const WideText& key, const WideText& text) override {
        if (refused(store)) return AccessDenied;
        storeOf(store)[utf8(key)][""] = Value{true, utf8(text)};
        return 0;
    }
    bool keyExists(ClassesStore store, const WideText& key) override { return storeOf(store).count(utf8(key)) != 0; }
    bool keyExists(const std::string& key) { return keys.count(key) != 0; }
    long createKey(ClassesStore store, const WideText& wideKey) override {
        const std::string key = utf8(wideKey);
        // Opening for writing is refused too, even where the key exists.
        if (refused(store)) return AccessDenied;
        storeOf(store)[key];
        return 0;
    }
    RegistryValue readValue(ClassesStore store, const WideText& key, const WideText& name) override {
        auto foundKey = storeOf(store).find(utf8(key));
        if (foundKey == storeOf(store).end()) return {};
        auto found = foundKey->second.find(utf8(name));
        if (found == foundKey->second.end()) return {};
        return RegistryValue{true, found->second.isString, wide(found->second.text)};
    }
    RegistryValue readValue(const std::string& key, const std::string& name) {
        return readValue(ClassesStore::AllUsers, wide(key), wide(name));
    }
    long writeValue(ClassesStore store, const WideText& wideKey, const WideText& name, const WideText& text) override {
        return write(store, utf8(wideKey), utf8(name), Value{true, utf8(text)});
    }
    long writeEmptyValue(ClassesStore store, const WideText& wideKey, const WideText& name) override {
        return write(store, utf8(wideKey), utf8(name), Value{false, ""});
    }
    long deleteValue(ClassesStore store, const WideText& wideKey, const WideText& name) override {
        const std::string key = utf8(wideKey);
        if (refused(store)) return AccessDenied;
        if (!storeOf(store).count(key)) return 2;  // ERROR_FILE_NOT_FOUND
        return storeOf(store)[key].erase(utf8(name)) != 0 ? 0 : 2;
    }
    RegistryValue readUserChoice(const WideText& extension) override {
        auto found = userChoices.find(utf8(extension));
        if (found == userChoices.end()) return {};
        return RegistryValue{true, found->second.isString, wide(found->second.text)};
    }

    long write(ClassesStore store, const std::string& key, const std::string& name, const Value& value) {
        if (refused(store)) return AccessDenied;
        if (!storeOf(store).count(key)) return 2;
        storeOf(store)[key][name] = value;
        return 0;
    }

    // The text of a string value, or "<none>".
    std::string text(const std::string& key, const std::string& name = "") {
        return textIn(ClassesStore::AllUsers, key, name);
    }
    std::string userText(const std::string& key, const std::string& name = "") {
        return textIn(ClassesStore::CurrentUser, key, name);
    }
    std::string textIn(ClassesStore store, const std::string& key, const std::string& name) {
        const RegistryValue value = readValue(store, wide(key), wide(name));
        return value.found ? utf8(value.text) : "<none>";
    }
};
