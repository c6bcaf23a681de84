#include "file_association.h"

#include "picture_path.h"

namespace {
// A value longer than the reading buffer (its terminating NUL included) cannot be read.
RegistryValue readBounded(ClassesRegistry& registry, const WideText& key, const WideText& name) {
    RegistryValue value = registry.readValue(key, name);
    if (value.found && value.text.size() + 1 > RegistryTextBuffer) return RegistryValue{};
    return value;
}
}  // namespace

void registerExtension(ClassesRegistry& registry, const WideText& identifier, const WideText& description,
                       const WideText& programFile, const WideText& verb, const WideText& argument,
                       const WideText& extension) {
    if (!description.empty()) registry.setKeyText(identifier, description);
    if (!programFile.empty() && !verb.empty() && registry.keyExists(identifier)) {
        const WideText quote = widened("\"");
        registry.setKeyText(identifier + widened("\\shell\\") + verb + widened("\\command"),
                            quote + programFile + quote + widened(" ") + quote + argument + quote);
        registry.setKeyText(identifier + widened("\\DefaultIcon"), programFile + widened(",0"));
    }
    if (extension.empty() || !registry.createKey(extension)) return;
    const RegistryValue previous = readBounded(registry, extension, WideText());
    if (previous.found && previous.isString && compareIgnoringCase(previous.text, identifier) != 0) {
        registry.writeValue(extension, widened(BackupValueName), previous.text);
    }
    registry.writeValue(extension, WideText(), identifier);
}

void restoreExtension(ClassesRegistry& registry, const WideText& extension) {
    if (extension.empty() || !registry.createKey(extension)) return;
    const RegistryValue saved = readBounded(registry, extension, widened(BackupValueName));
    if (saved.found && saved.isString) {
        registry.writeValue(extension, WideText(), saved.text);
        registry.deleteValue(extension, widened(BackupValueName));
    }
}

bool registerPictureExtensions(ClassesRegistry& registry, const WideText& programFile) {
    if (programFile.empty()) return false;
    const WideText identifier = widened(ProgramIdentifier);
    registerExtension(registry, identifier, widened("Ovela Image File"), programFile, widened("open"), widened("%1"),
                      widened(".jpg"));
    for (const char* extension : {".jpeg", ".gif", ".bmp"}) {
        registerExtension(registry, identifier, WideText(), WideText(), WideText(), WideText(), widened(extension));
    }
    return true;
}

void restorePictureExtensions(ClassesRegistry& registry) {
    for (const char* extension : {".jpg", ".gif", ".bmp"}) restoreExtension(registry, widened(extension));
}
