#include "file_association.h"

#include <iterator>

#include "picture_path.h"

namespace {

constexpr const char* RegisteredExtensions[] = {".jpg", ".jpeg", ".gif", ".bmp"};
// .jpeg keeps the viewer after unregistering.
constexpr const char* RestoredExtensions[] = {".jpg", ".gif", ".bmp"};

// A value longer than the reading buffer (its terminating NUL included) cannot be read.
RegistryValue readBounded(ClassesRegistry& registry, ClassesStore store, const WideText& key, const WideText& name) {
    RegistryValue value = registry.readValue(store, key, name);
    if (value.found && value.text.size() + 1 > RegistryTextBuffer) return RegistryValue{};
    return value;
}

// What the extension opened with until now in `store`. Per user, an extension without a value of
// its own opens with the machine-wide one, which is then the one to give back on unregistering.
RegistryValue previousIdentifier(ClassesRegistry& registry, ClassesStore store, const WideText& extension) {
    const RegistryValue own = readBounded(registry, store, extension, WideText());
    if (own.found || store == ClassesStore::AllUsers) return own;
    return readBounded(registry, ClassesStore::AllUsers, extension, WideText());
}

long registerInStore(ClassesRegistry& registry, ClassesStore store, const WideText& programFile) {
    const WideText identifier = widened(ProgramIdentifier);
    long result = registerExtension(registry, store, identifier, widened("Ovela Image File"), programFile,
                                    widened("open"), widened("%1"), widened(RegisteredExtensions[0]));
    for (size_t at = 1; at < std::size(RegisteredExtensions) && result == 0; ++at) {
        result = registerExtension(registry, store, identifier, WideText(), WideText(), WideText(), WideText(),
                                   widened(RegisteredExtensions[at]));
    }
    return result;
}

WideText extensionList(const std::vector<WideText>& extensions) {
    WideText list;
    for (const WideText& extension : extensions) list += (list.empty() ? WideText() : widened(" ")) + extension;
    return list;
}

}  // namespace

long registerExtension(ClassesRegistry& registry, ClassesStore store, const WideText& identifier,
                       const WideText& description, const WideText& programFile, const WideText& verb,
                       const WideText& argument, const WideText& extension) {
    long result = 0;
    if (!description.empty() && (result = registry.setKeyText(store, identifier, description)) != 0) return result;
    if (!programFile.empty() && !verb.empty() && registry.keyExists(store, identifier)) {
        const WideText quote = widened("\"");
        result = registry.setKeyText(store, identifier + widened("\\shell\\") + verb + widened("\\command"),
                                     quote + programFile + quote + widened(" ") + quote + argument + quote);
        if (result != 0) return result;
        result = registry.setKeyText(store, identifier + widened("\\DefaultIcon"), programFile + widened(",0"));
        if (result != 0) return result;
    }
    if (extension.empty()) return 0;
    if ((result = registry.createKey(store, extension)) != 0) return result;
    const RegistryValue previous = previousIdentifier(registry, store, extension);
    if (previous.found && previous.isString && compareIgnoringCase(previous.text, identifier) != 0) {
        result = registry.writeValue(store, extension, widened(BackupValueName), previous.text);
        if (result != 0) return result;
    }
    if ((result = registry.writeValue(store, extension, WideText(), identifier)) != 0) return result;
    const WideText openWith = extension + widened("\\") + widened(OpenWithListKey);
    if ((result = registry.createKey(store, openWith)) != 0) return result;
    return registry.writeEmptyValue(store, openWith, identifier);
}

RestoreResult restoreExtension(ClassesRegistry& registry, ClassesStore store, const WideText& extension) {
    RestoreResult result;
    if (extension.empty()) return result;
    const RegistryValue saved = readBounded(registry, store, extension, widened(BackupValueName));
    if (!saved.found || !saved.isString) return result;
    if ((result.failure = registry.writeValue(store, extension, WideText(), saved.text)) != 0) return result;
    result.restored = true;
    result.failure = registry.deleteValue(store, extension, widened(BackupValueName));
    return result;
}

RegisterOutcome registerPictureExtensions(ClassesRegistry& registry, const WideText& programFile) {
    RegisterOutcome outcome;
    if (programFile.empty()) {
        outcome.programPathMissing = true;
        return outcome;
    }
    for (ClassesStore store : {ClassesStore::AllUsers, ClassesStore::CurrentUser}) {
        outcome.failure = registerInStore(registry, store, programFile);
        if (outcome.failure == 0) {
            outcome.registered = true;
            outcome.store = store;
            break;
        }
    }
    if (!outcome.registered) return outcome;
    for (const char* extension : RegisteredExtensions) {
        const RegistryValue choice = registry.readUserChoice(widened(extension));
        if (choice.found && choice.isString && !choice.text.empty() &&
            compareIgnoringCase(choice.text, widened(ProgramIdentifier)) != 0) {
            outcome.chosenElsewhere.push_back(widened(extension));
        }
    }
    return outcome;
}

UnregisterOutcome restorePictureExtensions(ClassesRegistry& registry) {
    UnregisterOutcome outcome;
    for (ClassesStore store : {ClassesStore::AllUsers, ClassesStore::CurrentUser}) {
        const bool allUsers = store == ClassesStore::AllUsers;
        for (const char* extension : RestoredExtensions) {
            const RestoreResult result = restoreExtension(registry, store, widened(extension));
            if (result.restored) {
                (allUsers ? outcome.restoredForAllUsers : outcome.restoredForUser).push_back(widened(extension));
            }
            long& failure = allUsers ? outcome.allUsersFailure : outcome.userFailure;
            if (failure == 0) failure = result.failure;
        }
    }
    return outcome;
}

AssociationReport registerReport(const RegisterOutcome& outcome, ErrorDescriber describe) {
    if (outcome.programPathMissing) return {widened(RegisterFailed), ReportIcon::Error};
    if (!outcome.registered) return {widened(RegisterNotDone) + describe(outcome.failure), ReportIcon::Error};
    AssociationReport report;
    report.text = widened(outcome.store == ClassesStore::AllUsers ? RegisterDone : RegisterDoneForUser);
    if (!outcome.chosenElsewhere.empty()) {
        report.text += widened(UserChoiceKept) + extensionList(outcome.chosenElsewhere) + widened(UserChoiceHowToChange);
        report.icon = ReportIcon::Warning;
    }
    return report;
}

AssociationReport unregisterReport(const UnregisterOutcome& outcome, ErrorDescriber describe) {
    AssociationReport report{widened(UnregisterDone), ReportIcon::Information};
    // Restoring for all users alone is what unregistering always did: the message stays as it was.
    if (!outcome.restoredForUser.empty()) {
        report.text += widened(RestoredForUser) + extensionList(outcome.restoredForUser);
        if (!outcome.restoredForAllUsers.empty()) {
            report.text += widened(RestoredForAllUsers) + extensionList(outcome.restoredForAllUsers);
        }
    }
    if (outcome.allUsersFailure != 0) {
        report.text += widened(NotRestoredForAllUsers) + describe(outcome.allUsersFailure);
        report.icon = ReportIcon::Warning;
    }
    if (outcome.userFailure != 0) {
        report.text += widened(NotRestoredForUser) + describe(outcome.userFailure);
        report.icon = ReportIcon::Warning;
    }
    return report;
}
