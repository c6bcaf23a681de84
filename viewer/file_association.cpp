#include "file_association.h"

#include <iterator>

#include "picture_path.h"
#include "registry_undo.h"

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

bool namesViewer(const RegistryValue& value) {
    return value.found && value.isString && compareIgnoringCase(value.text, widened(ProgramIdentifier)) == 0;
}

// The viewer as a default or a choice names it: its identifier, or Applications\<its file name> when
// the user chose it in Explorer by browsing to the program.
bool isTheViewer(const WideText& identifier, const WideText& programFile) {
    if (compareIgnoringCase(identifier, widened(ProgramIdentifier)) == 0) return true;
    const size_t slash = programFile.find_last_of(widened("\\/"));
    const WideText fileName = slash == WideText::npos ? programFile : programFile.substr(slash + 1);
    return !fileName.empty() && compareIgnoringCase(identifier, widened("Applications\\") + fileName) == 0;
}

// Deletes a value where it exists; a store that cannot be written has nothing to answer for then.
long removeValue(ClassesRegistry& registry, ClassesStore store, const WideText& key, const WideText& name) {
    const StoredValue value = registry.readStoredValue(store, key, name);
    if (value.failure == 0 && !value.found) return 0;
    return registry.deleteValue(store, key, name);
}

enum class OpenedBy { UserChoice, Registration };
struct Opener {
    bool found = false;
    OpenedBy by = OpenedBy::Registration;
    WideText identifier;
};

// What the shell opens the extension with: the user's choice in Explorer, else the current user's
// registration, else the machine-wide one.
Opener opener(ClassesRegistry& registry, const WideText& extension) {
    const auto named = [](const RegistryValue& value) { return value.found && value.isString && !value.text.empty(); };
    const RegistryValue choice = registry.readUserChoice(extension);
    if (named(choice)) return {true, OpenedBy::UserChoice, choice.text};
    for (ClassesStore store : {ClassesStore::CurrentUser, ClassesStore::AllUsers}) {
        const RegistryValue value = readBounded(registry, store, extension, WideText());
        if (named(value)) return {true, OpenedBy::Registration, value.text};
    }
    return {};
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
    const RegistryValue previous = readBounded(registry, store, extension, WideText());
    if (previous.found && previous.isString && compareIgnoringCase(previous.text, identifier) != 0) {
        result = registry.writeValue(store, extension, widened(BackupValueName), previous.text);
    } else if (!previous.found && store == ClassesStore::CurrentUser) {
        // Per user, no value of its own means the machine-wide one applies: unregistering must give
        // that back by removing the viewer's, never by copying today's machine-wide value.
        result = registry.writeEmptyValue(store, extension, widened(BackupValueName));
    }
    if (result != 0) return result;
    if ((result = registry.writeValue(store, extension, WideText(), identifier)) != 0) return result;
    const WideText openWith = extension + widened("\\") + widened(OpenWithListKey);
    if ((result = registry.createKey(store, openWith)) != 0) return result;
    return registry.writeEmptyValue(store, openWith, identifier);
}

RestoreResult restoreExtension(ClassesRegistry& registry, ClassesStore store, const WideText& extension) {
    RestoreResult result;
    if (extension.empty()) return result;
    const RegistryValue saved = readBounded(registry, store, extension, widened(BackupValueName));
    if (!saved.found || !(saved.isString || saved.isBare)) return result;
    if (namesViewer(readBounded(registry, store, extension, WideText()))) {
        result.failure = saved.isString ? registry.writeValue(store, extension, WideText(), saved.text)
                                        : removeValue(registry, store, extension, WideText());
        if (result.failure != 0) return result;
        result.restored = true;
    }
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
        RecordingRegistry recording(registry);
        outcome.failure = registerInStore(recording, store, programFile);
        if (outcome.failure == 0) {
            outcome.registered = true;
            outcome.store = store;
            break;
        }
        recording.takeBack();
    }
    if (!outcome.registered) return outcome;
    for (const char* extension : RegisteredExtensions) {
        const Opener opens = opener(registry, widened(extension));
        if (opens.found && isTheViewer(opens.identifier, programFile)) continue;
        (opens.by == OpenedBy::UserChoice ? outcome.chosenElsewhere : outcome.registeredElsewhere)
            .push_back(widened(extension));
    }
    return outcome;
}

UnregisterOutcome restorePictureExtensions(ClassesRegistry& registry) {
    UnregisterOutcome outcome;
    const WideText identifier = widened(ProgramIdentifier);
    for (ClassesStore store : {ClassesStore::AllUsers, ClassesStore::CurrentUser}) {
        const bool allUsers = store == ClassesStore::AllUsers;
        long& failure = allUsers ? outcome.allUsersFailure : outcome.userFailure;
        const auto keep = [&failure](long result) {
            if (failure == 0) failure = result;
        };
        for (const char* extension : RestoredExtensions) {
            const RestoreResult result = restoreExtension(registry, store, widened(extension));
            if (result.restored) {
                (allUsers ? outcome.restoredForAllUsers : outcome.restoredForUser).push_back(widened(extension));
            }
            keep(result.failure);
        }
        bool stillNamed = false;
        for (const char* extension : RegisteredExtensions) {
            keep(removeValue(registry, store, widened(extension) + widened("\\") + widened(OpenWithListKey),
                             identifier));
            stillNamed = stillNamed || namesViewer(readBounded(registry, store, widened(extension), WideText()));
        }
        // .jpeg stays with the viewer: its identifier goes only once nothing names it.
        if (!stillNamed && registry.keyExists(store, identifier)) keep(registry.deleteKeyTree(store, identifier));
    }
    return outcome;
}

AssociationReport registerReport(const RegisterOutcome& outcome, ErrorDescriber describe) {
    if (outcome.programPathMissing) return {widened(RegisterFailed), ReportIcon::Error};
    if (!outcome.registered) return {widened(RegisterNotDone) + describe(outcome.failure), ReportIcon::Error};
    AssociationReport report;
    report.text = widened(outcome.store == ClassesStore::AllUsers ? RegisterDone : RegisterDoneForUser);
    if (!outcome.registeredElsewhere.empty()) {
        report.text +=
            widened(UserChoiceKept) + extensionList(outcome.registeredElsewhere) + widened(RegisteredProgramKept);
    }
    if (!outcome.chosenElsewhere.empty()) {
        report.text += widened(UserChoiceKept) + extensionList(outcome.chosenElsewhere) + widened(ChosenProgramKept);
    }
    if (!outcome.registeredElsewhere.empty() || !outcome.chosenElsewhere.empty()) {
        report.text += widened(UserChoiceHowToChange);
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
