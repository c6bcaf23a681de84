#pragma once
#include <map>
#include <string>

#include "file_association.h"
#include "picture_path.h"
#include "wide_test_text.h"

// The registry of the tests: keys and value names without regard to letter case, as in the real
// one, held in UTF-8 so that tests read plainly. `refuseWrites` stands for missing rights under
// HKEY_CLASSES_ROOT.
struct MemoryRegistry : ClassesRegistry {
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
    std::map<std::string, Key, NoCase> keys;
    bool refuseWrites = false;

    bool setKeyText(const WideText& key, const WideText& text) override {
        if (refuseWrites) return false;
        keys[utf8(key)][""] = Value{true, utf8(text)};
        return true;
    }
    bool keyExists(const WideText& key) override { return keyExists(utf8(key)); }
    bool keyExists(const std::string& key) { return keys.count(key) != 0; }
    bool createKey(const WideText& wideKey) override {
        const std::string key = utf8(wideKey);
        if (keys.count(key)) return true;
        if (refuseWrites) return false;
        keys[key];
        return true;
    }
    RegistryValue readValue(const WideText& key, const WideText& name) override {
        auto foundKey = keys.find(utf8(key));
        if (foundKey == keys.end()) return {};
        auto found = foundKey->second.find(utf8(name));
        if (found == foundKey->second.end()) return {};
        return RegistryValue{true, found->second.isString, wide(found->second.text)};
    }
    RegistryValue readValue(const std::string& key, const std::string& name) { return readValue(wide(key), wide(name)); }
    bool writeValue(const WideText& wideKey, const WideText& name, const WideText& text) override {
        const std::string key = utf8(wideKey);
        if (refuseWrites || !keys.count(key)) return false;
        keys[key][utf8(name)] = Value{true, utf8(text)};
        return true;
    }
    bool deleteValue(const WideText& wideKey, const WideText& name) override {
        const std::string key = utf8(wideKey);
        if (refuseWrites || !keys.count(key)) return false;
        return keys[key].erase(utf8(name)) != 0;
    }

    // The text of a string value, or "<none>".
    std::string text(const std::string& key, const std::string& name = "") {
        const RegistryValue value = readValue(key, name);
        return value.found ? utf8(value.text) : "<none>";
    }
};
