#include "file_association.h"

#include "picture_path.h"

namespace {
// A value longer than the reading buffer (its terminating NUL included) cannot be read.
RegistryValue readBounded(ClassesRegistry& registry, const std::string& key, const std::string& name) {
    RegistryValue value = registry.readValue(key, name);
    if (value.found && value.text.size() + 1 > RegistryTextBuffer) return RegistryValue{};
    return value;
}
}  // namespace

void registerExtension(ClassesRegistry& registry, const std::string& identifier, const std::string& description,
                       const std::string& programFile, const std::string& verb, const std::string& argument,
                       const std::string& extension) {
    if (!description.empty()) registry.setKeyText(identifier, description);
    if (!programFile.empty() && !verb.empty() && registry.keyExists(identifier)) {
        registry.setKeyText(identifier + "\\shell\\" + verb + "\\command", "\"" + programFile + "\" \"" + argument + "\"");
        registry.setKeyText(identifier + "\\DefaultIcon", programFile + ",0");
    }
    if (extension.empty() || !registry.createKey(extension)) return;
    const RegistryValue previous = readBounded(registry, extension, "");
    if (previous.found && previous.isString && compareIgnoringCase(previous.text, identifier) != 0) {
        registry.writeValue(extension, BackupValueName, previous.text);
    }
    registry.writeValue(extension, "", identifier);
}

void restoreExtension(ClassesRegistry& registry, const std::string& extension) {
    if (extension.empty() || !registry.createKey(extension)) return;
    const RegistryValue saved = readBounded(registry, extension, BackupValueName);
    if (saved.found && saved.isString) {
        registry.writeValue(extension, "", saved.text);
        registry.deleteValue(extension, BackupValueName);
    }
}

void registerPictureExtensions(ClassesRegistry& registry, const std::string& programFile) {
    registerExtension(registry, ProgramIdentifier, "Ovela Image File", programFile, "open", "%1", ".jpg");
    for (const char* extension : {".jpeg", ".gif", ".bmp"}) registerExtension(registry, ProgramIdentifier, "", "", "", "", extension);
}

void restorePictureExtensions(ClassesRegistry& registry) {
    for (const char* extension : {".jpg", ".gif", ".bmp"}) restoreExtension(registry, extension);
}
