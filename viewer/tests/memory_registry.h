#pragma once
#include <map>

#include "file_association.h"
#include "picture_path.h"

// The registry of the tests: keys and value names without regard to letter case, as in the real
// one. `refuseWrites` stands for missing rights under HKEY_CLASSES_ROOT.
struct MemoryRegistry : ClassesRegistry {
    struct Value {
        bool isString = true;
        std::string text;
    };
    struct NoCase {
        bool operator()(const std::string& left, const std::string& right) const {
            return compareIgnoringCase(left, right) < 0;
        }
    };
    using Key = std::map<std::string, Value, NoCase>;
    std::map<std::string, Key, NoCase> keys;
    bool refuseWrites = false;

    bool setKeyText(const std::string& key, const std::string& text) override {
        if (refuseWrites) return false;
        keys[key][""] = Value{true, text};
        return true;
    }
    bool keyExists(const std::string& key) override { return keys.count(key) != 0; }
    bool createKey(const std::string& key) override {
        if (keys.count(key)) return true;
        if (refuseWrites) return false;
        keys[key];
        return true;
    }
    RegistryValue readValue(const std::string& key, const std::string& name) override {
        auto foundKey = keys.find(key);
        if (foundKey == keys.end()) return {};
        auto found = foundKey->second.find(name);
        if (found == foundKey->second.end()) return {};
        return RegistryValue{true, found->second.isString, found->second.text};
    }
    bool writeValue(const std::string& key, const std::string& name, const std::string& text) override {
        if (refuseWrites || !keys.count(key)) return false;
        keys[key][name] = Value{true, text};
        return true;
    }
    bool deleteValue(const std::string& key, const std::string& name) override {
        if (refuseWrites || !keys.count(key)) return false;
        return keys[key].erase(name) != 0;
    }

    // The text of a string value, or "<none>".
    std::string text(const std::string& key, const std::string& name = "") {
        const RegistryValue value = readValue(key, name);
        return value.found ? value.text : "<none>";
    }
};
