#include <gtest/gtest.h>

#include "memory_registry.h"

namespace {

const WideText Exe = wide("C:\\Program Files\\Ovela\\ovela.exe");

TEST(RegisterPictureExtensions, WritesTheProgramIdentifier) {
    MemoryRegistry registry;
    registerPictureExtensions(registry, Exe);
    EXPECT_EQ(registry.text("Ovela"), "Ovela Image File");
    EXPECT_EQ(registry.text("Ovela\\shell\\open\\command"), "\"C:\\Program Files\\Ovela\\ovela.exe\" \"%1\"");
    EXPECT_EQ(registry.text("Ovela\\DefaultIcon"), "C:\\Program Files\\Ovela\\ovela.exe,0");
    for (const char* extension : {".jpg", ".jpeg", ".gif", ".bmp"}) {
        EXPECT_EQ(registry.text(extension), "Ovela") << extension;
        EXPECT_EQ(registry.text(extension, BackupValueName), "<none>") << extension;
        // Listed for Explorer's "Open with", as a value without data.
        const RegistryValue listed = registry.readValue(std::string(extension) + "\\OpenWithProgids", "Ovela");
        EXPECT_TRUE(listed.found && !listed.isString && listed.text.empty()) << extension;
    }
    EXPECT_TRUE(registry.userKeys.empty());
}

// One extension's unnamed value and backup before and after each step.
struct ExtensionState {
    const char* value;  // "<none>" when absent
    const char* backup;
};

struct AssociationScenario {
    const char* name;
    const char* extension;
    ExtensionState before;
    std::vector<char> steps;  // 'R' register, 'U' unregister, 'T' another program takes the extension
    ExtensionState after;
};

TEST(FileAssociation, Scenarios) {
    const AssociationScenario scenarios[] = {
        {"previous identifier saved", ".jpg", {"jpegfile", "<none>"}, {'R'}, {"Ovela", "jpegfile"}},
        {"previous identifier restored", ".jpg", {"jpegfile", "<none>"}, {'R', 'U'}, {"jpegfile", "<none>"}},
        {"no previous value: nothing saved", ".gif", {"<none>", "<none>"}, {'R'}, {"Ovela", "<none>"}},
        {"no previous value: unregistering keeps Ovela", ".gif", {"<none>", "<none>"}, {'R', 'U'}, {"Ovela", "<none>"}},
        {"registering twice keeps the first backup",
         ".bmp",
         {"Paint.Picture", "<none>"},
         {'R', 'R'},
         {"Ovela", "Paint.Picture"}},
        {"own identifier in other letter case", ".bmp", {"ovela", "<none>"}, {'R'}, {"Ovela", "<none>"}},
        {"unregistering twice", ".jpg", {"jpegfile", "<none>"}, {'R', 'U', 'U'}, {"jpegfile", "<none>"}},
        {"unregistering leaves .jpeg", ".jpeg", {"jpegfile", "<none>"}, {'R', 'U'}, {"Ovela", "jpegfile"}},
        {"a takeover in between is saved instead",
         ".jpg",
         {"jpegfile", "<none>"},
         {'R', 'T', 'R'},
         {"Ovela", "Other.Viewer"}},
        {"unregistering without registering", ".gif", {"giffile", "<none>"}, {'U'}, {"giffile", "<none>"}},
        {"an old backup comes back", ".gif", {"Ovela", "giffile"}, {'U'}, {"giffile", "<none>"}},
        {"the viewer's in other letter case is restored", ".gif", {"OVELA", "giffile"}, {'U'}, {"giffile", "<none>"}},
        {"a newer association stays, its backup goes",
         ".jpg",
         {"jpegfile", "<none>"},
         {'R', 'T', 'U'},
         {"Other.Viewer", "<none>"}},
        {"a newer association of a value without one",
         ".gif",
         {"<none>", "<none>"},
         {'R', 'T', 'U'},
         {"Other.Viewer", "<none>"}},
    };
    for (const AssociationScenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        MemoryRegistry registry;
        const std::string extension = scenario.extension;
        if (std::string(scenario.before.value) != "<none>")
            registry.keys[extension][""] = {true, scenario.before.value};
        if (std::string(scenario.before.backup) != "<none>") {
            registry.keys[extension][BackupValueName] = {true, scenario.before.backup};
        }
        for (char step : scenario.steps) {
            if (step == 'R') registerPictureExtensions(registry, Exe);
            if (step == 'U') restorePictureExtensions(registry);
            if (step == 'T') registry.keys[extension][""] = {true, "Other.Viewer"};
        }
        EXPECT_EQ(registry.text(extension), scenario.after.value);
        EXPECT_EQ(registry.text(extension, BackupValueName), scenario.after.backup);
    }
}

TEST(RegisterExtension, OnlyStringValuesThatFitTheBufferAreSaved) {
    const struct {
        const char* name;
        bool isString;
        std::string text;
        const char* backup;
    } cases[] = {
        {"a number", false, "12", "<none>"},
        {"longest readable text", true, std::string(1999, 'x'), nullptr},
        {"too long to read", true, std::string(2000, 'x'), "<none>"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryRegistry registry;
        registry.keys[".jpg"][""] = {test.isString, test.text};
        registerExtension(registry, ClassesStore::AllUsers, wide("Ovela"), {}, {}, {}, {}, wide(".jpg"));
        EXPECT_EQ(registry.text(".jpg"), "Ovela");
        EXPECT_EQ(registry.text(".jpg", BackupValueName), test.backup ? test.backup : test.text);
    }
}

TEST(RestoreExtension, IgnoresABackupThatIsNoString) {
    MemoryRegistry registry;
    registry.keys[".gif"][""] = {true, "Ovela"};
    registry.keys[".gif"][BackupValueName] = {false, "7"};
    restoreExtension(registry, ClassesStore::AllUsers, wide(".gif"));
    EXPECT_EQ(registry.text(".gif"), "Ovela");
    EXPECT_TRUE(registry.readValue(".gif", BackupValueName).found);
}

TEST(RegisterExtension, EmptyTextsSkipTheirPart) {
    MemoryRegistry registry;
    registerExtension(registry, ClassesStore::AllUsers, wide("Ovela"), {}, Exe, wide("open"), wide("%1"), wide(".jpg"));
    EXPECT_FALSE(registry.keyExists("Ovela"));  // no description and no key: no command either
    EXPECT_EQ(registry.text(".jpg"), "Ovela");

    MemoryRegistry noExtension;
    registerExtension(noExtension, ClassesStore::AllUsers, wide("Ovela"), wide("Ovela Image File"), Exe, {}, wide("%1"),
                      {});
    EXPECT_EQ(noExtension.text("Ovela"), "Ovela Image File");
    EXPECT_FALSE(noExtension.keyExists("Ovela\\shell\\\\command"));
    EXPECT_EQ(noExtension.keys.size(), 1u);
}

TEST(RegisterPictureExtensions, WidePathsAndValuesStayWhole) {
    const char* folders[] = {"C:\\Программы\\фото 日本", "C:\\Ωμέγα", "D:\\😀 日本語"};
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        MemoryRegistry registry;
        registry.keys[".gif"][""] = {true, "Просмотр.GIF"};
        const std::string exe = std::string(folder) + "\\ovela.exe";
        ASSERT_TRUE(registerPictureExtensions(registry, wide(exe)).registered);
        EXPECT_EQ(registry.text("Ovela\\shell\\open\\command"), "\"" + exe + "\" \"%1\"");
        EXPECT_EQ(registry.text("Ovela\\DefaultIcon"), exe + ",0");
        EXPECT_EQ(registry.text(".gif", BackupValueName), "Просмотр.GIF");
        restorePictureExtensions(registry);
        EXPECT_EQ(registry.text(".gif"), "Просмотр.GIF");
    }
}

// A program path that did not fit its buffer arrives empty: extensions pointed at an identifier
// without an open command would open nothing, so nothing at all is written.
TEST(RegisterPictureExtensions, WithoutAProgramPathWritesNothing) {
    MemoryRegistry registry;
    registry.keys[".jpg"][""] = {true, "jpegfile"};
    const RegisterOutcome outcome = registerPictureExtensions(registry, WideText());
    EXPECT_FALSE(outcome.registered);
    EXPECT_TRUE(outcome.programPathMissing);
    EXPECT_TRUE(registry.userKeys.empty());
    EXPECT_EQ(registry.keys.size(), 1u);
    EXPECT_EQ(registry.text(".jpg"), "jpegfile");
    EXPECT_EQ(registry.text(".jpg", BackupValueName), "<none>");
    EXPECT_TRUE(registerPictureExtensions(registry, Exe).registered);
}

TEST(FileAssociation, RefusedWritesChangeNothing) {
    MemoryRegistry registry;
    registry.keys[".jpg"][""] = {true, "jpegfile"};
    registry.refuseAllUsers = true;
    registry.refuseCurrentUser = true;
    registerPictureExtensions(registry, Exe);
    restorePictureExtensions(registry);
    EXPECT_EQ(registry.text(".jpg"), "jpegfile");
    EXPECT_EQ(registry.text(".jpg", BackupValueName), "<none>");
    EXPECT_FALSE(registry.keyExists("Ovela"));
    EXPECT_FALSE(registry.keyExists(".gif"));
    EXPECT_TRUE(registry.userKeys.empty());
}

WideText describeError(long code) {
    return wide(code == MemoryRegistry::AccessDenied ? "Access is denied." : "error " + std::to_string(code));
}

// The machine-wide and the per-user value of one extension, with their backups.
struct StoredExtension {
    const char* allUsers;  // "<none>" when absent
    const char* allUsersBackup;
    const char* user;
    const char* userBackup;
};

struct StoreScenario {
    const char* name;
    bool refuseAllUsers;
    const char* extension;
    StoredExtension before;
    // 'R' register, 'U' unregister, 'A' rights for all users granted from now on, 'T' another program
    // takes the extension in both stores
    std::vector<char> steps;
    StoredExtension after;
    std::string lastReport;
};

// Without rights for the machine-wide classes the registration goes to the current user's, with the
// same layout, and unregistering gives back what each store kept. Per user, "<no data>" is the
// backup of an extension that had no value of its own: the machine-wide one applied.
TEST(FileAssociation, ScenariosAcrossTheTwoStores) {
    const std::string userRestored = std::string(UnregisterDone) + "\nRestored for the current user: ";
    const StoreScenario scenarios[] = {
        {"per user: no value of its own is kept as such",
         true,
         ".jpg",
         {"jpegfile", "<none>", "<none>", "<none>"},
         {'R'},
         {"jpegfile", "<none>", "Ovela", "<no data>"},
         RegisterDoneForUser},
        {"per user: restored on unregistering",
         true,
         ".jpg",
         {"jpegfile", "<none>", "<none>", "<none>"},
         {'R', 'U'},
         {"jpegfile", "<none>", "<none>", "<none>"},
         userRestored + ".jpg .gif .bmp"},
        {"per user: the user's own identifier is kept",
         true,
         ".bmp",
         {"Paint.Picture", "<none>", "My.Paint", "<none>"},
         {'R', 'U'},
         {"Paint.Picture", "<none>", "My.Paint", "<none>"},
         userRestored + ".jpg .gif .bmp"},
        {"per user: registering twice keeps the first backup",
         true,
         ".bmp",
         {"Paint.Picture", "<none>", "My.Paint", "<none>"},
         {'R', 'R'},
         {"Paint.Picture", "<none>", "Ovela", "My.Paint"},
         RegisterDoneForUser},
        {"per user: nothing before, nothing after",
         true,
         ".gif",
         {"<none>", "<none>", "<none>", "<none>"},
         {'R', 'U'},
         {"<none>", "<none>", "<none>", "<none>"},
         userRestored + ".jpg .gif .bmp"},
        {"per user: .jpeg stays",
         true,
         ".jpeg",
         {"jpegfile", "<none>", "<none>", "<none>"},
         {'R', 'U'},
         {"jpegfile", "<none>", "Ovela", "<no data>"},
         userRestored + ".jpg .gif .bmp"},
        {"per user: a newer association stays",
         true,
         ".jpg",
         {"jpegfile", "<none>", "<none>", "<none>"},
         {'R', 'T', 'U'},
         {"Other.Viewer", "<none>", "Other.Viewer", "<none>"},
         userRestored + ".gif .bmp"},
        {"per user: an old backup still restores",
         true,
         ".jpg",
         {"jpegfile", "<none>", "Ovela", "jpegfile"},
         {'U'},
         {"jpegfile", "<none>", "jpegfile", "<none>"},
         userRestored + ".jpg"},
        {"per user: the viewer's in other letter case",
         true,
         ".gif",
         {"<none>", "<none>", "oVeLa", "<no data>"},
         {'U'},
         {"<none>", "<none>", "<none>", "<none>"},
         userRestored + ".gif"},
        {"machine-wide after per user: both restored",
         true,
         ".jpg",
         {"jpegfile", "<none>", "<none>", "<none>"},
         {'R', 'A', 'R', 'U'},
         {"jpegfile", "<none>", "<none>", "<none>"},
         userRestored + ".jpg .gif .bmp\nRestored for all users: .jpg .bmp"},
        {"machine-wide: the message as ever",
         false,
         ".bmp",
         {"Paint.Picture", "<none>", "<none>", "<none>"},
         {'R', 'U'},
         {"Paint.Picture", "<none>", "<none>", "<none>"},
         UnregisterDone},
        {"machine-wide: a newer association stays in both stores",
         false,
         ".bmp",
         {"Paint.Picture", "<none>", "<none>", "<none>"},
         {'R', 'T', 'U'},
         {"Other.Viewer", "<none>", "Other.Viewer", "<none>"},
         UnregisterDone},
        {"a machine-wide backup without the rights to restore it",
         true,
         ".jpg",
         {"Ovela", "jpegfile", "<none>", "<none>"},
         {'U'},
         {"Ovela", "jpegfile", "<none>", "<none>"},
         std::string(UnregisterDone) + "\nCould not restore for all users: Access is denied."},
    };
    for (const StoreScenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        MemoryRegistry registry;
        for (const char* extension : {".jpg", ".jpeg", ".gif", ".bmp"}) registry.keys[extension];
        registry.keys[".jpg"][""] = {true, "jpegfile"};
        registry.keys[".jpeg"][""] = {true, "jpegfile"};
        registry.keys[".bmp"][""] = {true, "Paint.Picture"};
        const std::string extension = scenario.extension;
        const auto set = [&](MemoryRegistry::Store& store, const char* name, const char* text) {
            if (std::string(text) == "<no data>") store[extension][name] = {false, ""};
            else if (std::string(text) != "<none>") store[extension][name] = {true, text};
            else if (store.count(extension)) store[extension].erase(name);
        };
        set(registry.keys, "", scenario.before.allUsers);
        set(registry.keys, BackupValueName, scenario.before.allUsersBackup);
        set(registry.userKeys, "", scenario.before.user);
        set(registry.userKeys, BackupValueName, scenario.before.userBackup);
        registry.refuseAllUsers = scenario.refuseAllUsers;
        AssociationReport report;
        for (char step : scenario.steps) {
            if (step == 'R') report = registerReport(registerPictureExtensions(registry, Exe), describeError);
            if (step == 'U') report = unregisterReport(restorePictureExtensions(registry), describeError);
            if (step == 'A') registry.refuseAllUsers = false;
            if (step == 'T') {
                registry.keys[extension][""] = {true, "Other.Viewer"};
                registry.userKeys[extension][""] = {true, "Other.Viewer"};
            }
        }
        EXPECT_EQ(registry.text(extension), scenario.after.allUsers);
        EXPECT_EQ(registry.text(extension, BackupValueName), scenario.after.allUsersBackup);
        EXPECT_EQ(registry.userText(extension), scenario.after.user);
        EXPECT_EQ(registry.userText(extension, BackupValueName), scenario.after.userBackup);
        EXPECT_EQ(utf8(report.text), scenario.lastReport);
    }
}

// Unregistering takes the viewer out of every extension's OpenWithProgids in both stores, and its
// identifier's key out of a store where no extension names it any more; .jpeg keeps the viewer, and
// with it the key that opens it.
TEST(RestorePictureExtensions, LeavesNothingOfTheViewerBehind) {
    const struct {
        const char* name;
        bool refuseAllUsers;
        const char* jpegTakenBy;  // another program's identifier for .jpeg in both stores, or none
        bool keyKept;
    } cases[] = {
        {"machine-wide", false, nullptr, true},
        {"machine-wide, .jpeg taken over", false, "Other.Viewer", false},
        {"per user", true, nullptr, true},
        {"per user, .jpeg taken over", true, "Other.Viewer", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryRegistry registry;
        registry.keys[".jpg"][""] = {true, "jpegfile"};
        registry.keys[".gif"][""] = {true, "giffile"};
        registry.keys[".gif\\OpenWithProgids"]["Other.Viewer"] = {false, ""};
        registry.keys[".bmp"][""] = {true, "Paint.Picture"};
        registry.refuseAllUsers = test.refuseAllUsers;
        ASSERT_TRUE(registerPictureExtensions(registry, Exe).registered);
        const ClassesStore store = test.refuseAllUsers ? ClassesStore::CurrentUser : ClassesStore::AllUsers;
        if (test.jpegTakenBy) {
            registry.keys[".jpeg"][""] = {true, test.jpegTakenBy};
            registry.userKeys[".jpeg"][""] = {true, test.jpegTakenBy};
        }
        registry.refuseAllUsers = false;
        const UnregisterOutcome outcome = restorePictureExtensions(registry);
        EXPECT_EQ(outcome.allUsersFailure, 0);
        EXPECT_EQ(outcome.userFailure, 0);
        for (ClassesStore either : {ClassesStore::AllUsers, ClassesStore::CurrentUser}) {
            for (const char* extension : {".jpg", ".jpeg", ".gif", ".bmp"}) {
                EXPECT_EQ(registry.textIn(either, std::string(extension) + "\\OpenWithProgids", "Ovela"), "<none>")
                    << extension;
            }
        }
        EXPECT_EQ(registry.textIn(ClassesStore::AllUsers, ".gif\\OpenWithProgids", "Other.Viewer"), "<no data>");
        EXPECT_EQ(registry.keyExists(store, wide("Ovela")), test.keyKept);
        EXPECT_EQ(registry.keyExists(store, wide("Ovela\\shell\\open\\command")), test.keyKept);
        EXPECT_EQ(registry.textIn(store, ".jpeg", ""), test.jpegTakenBy ? test.jpegTakenBy : "Ovela");
        EXPECT_EQ(registry.textIn(store, ".jpg", ""), test.refuseAllUsers ? "<none>" : "jpegfile");
    }
}

// A store that refuses part of the registration is given back exactly what it had, whatever the
// type of the values it overwrote, and the report says what is true: registered for the current
// user after the machine-wide store gave up part way, or not at all.
TEST(RegisterPictureExtensions, AStoreThatFailsPartWayIsLeftAsItWas) {
    const struct {
        const char* name;
        bool refuseAllUsers;
        std::vector<std::pair<ClassesStore, std::string>> refusedKeys;
        bool userRegistered;
        std::string report;
    } cases[] = {
        {"per user .bmp refused",
         true,
         {{ClassesStore::CurrentUser, ".bmp"}},
         false,
         std::string(RegisterNotDone) + "Access is denied."},
        {"per user .gif's list refused",
         true,
         {{ClassesStore::CurrentUser, ".gif\\OpenWithProgids"}},
         false,
         std::string(RegisterNotDone) + "Access is denied."},
        {"per user open command refused",
         true,
         {{ClassesStore::CurrentUser, "Ovela\\shell\\open"}},
         false,
         std::string(RegisterNotDone) + "Access is denied."},
        {"machine-wide .gif refused", false, {{ClassesStore::AllUsers, ".gif"}}, true, RegisterDoneForUser},
        {"machine-wide .bmp's list refused",
         false,
         {{ClassesStore::AllUsers, ".bmp\\OpenWithProgids"}},
         true,
         RegisterDoneForUser},
        {"machine-wide icon refused",
         false,
         {{ClassesStore::AllUsers, "Ovela\\DefaultIcon"}},
         true,
         RegisterDoneForUser},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryRegistry registry;
        // Machine-wide: an earlier registration from another folder and a backup left from it.
        registry.keys["Ovela"][""] = {true, "Ovela Image File"};
        registry.keys["Ovela\\shell\\open\\command"][""] = {true, "\"D:\\old\\ovela.exe\" \"%1\""};
        registry.keys[".jpg"][""] = {true, "jpegfile"};
        registry.keys[".jpg"][BackupValueName] = {true, "Older.Viewer"};
        registry.keys[".jpeg"][""] = {true, "Ovela"};
        registry.keys[".jpeg"][BackupValueName] = {true, "jpegfile"};
        registry.keys[".gif\\OpenWithProgids"]["Other.Viewer"] = {false, ""};
        // Per user: values of other types, a list of another program, no .jpeg key.
        registry.userKeys[".jpg"][""] = {true, "Other.Viewer"};
        registry.userKeys[".jpg"][BackupValueName] = {false, "\x07\x00\x00\x00"};
        registry.userKeys[".gif"][""] = {false, "gif as a number"};
        registry.userKeys[".gif\\OpenWithProgids"]["Ovela"] = {true, "a text"};
        registry.userKeys[".bmp"];
        const MemoryRegistry::Store allUsersBefore = registry.keys;
        const MemoryRegistry::Store userBefore = registry.userKeys;
        registry.refuseAllUsers = test.refuseAllUsers;
        registry.refusedKeys = test.refusedKeys;

        const RegisterOutcome outcome = registerPictureExtensions(registry, Exe);
        EXPECT_EQ(outcome.registered, test.userRegistered);
        EXPECT_EQ(utf8(registerReport(outcome, describeError).text), test.report);
        EXPECT_TRUE(registry.keys == allUsersBefore);
        if (test.userRegistered) {
            for (const char* extension : {".jpg", ".jpeg", ".gif", ".bmp"}) {
                EXPECT_EQ(registry.userText(extension), "Ovela") << extension;
            }
        } else {
            EXPECT_TRUE(registry.userKeys == userBefore);
        }
    }
}

TEST(RegisterPictureExtensions, PerUserRegistrationHasTheSameLayout) {
    MemoryRegistry registry;
    registry.refuseAllUsers = true;
    const RegisterOutcome outcome = registerPictureExtensions(registry, Exe);
    ASSERT_TRUE(outcome.registered);
    EXPECT_EQ(outcome.store, ClassesStore::CurrentUser);
    EXPECT_TRUE(registry.keys.empty());
    EXPECT_EQ(registry.userText("Ovela"), "Ovela Image File");
    EXPECT_EQ(registry.userText("Ovela\\shell\\open\\command"), "\"C:\\Program Files\\Ovela\\ovela.exe\" \"%1\"");
    EXPECT_EQ(registry.userText("Ovela\\DefaultIcon"), "C:\\Program Files\\Ovela\\ovela.exe,0");
    for (const char* extension : {".jpg", ".jpeg", ".gif", ".bmp"}) {
        EXPECT_EQ(registry.userText(extension), "Ovela") << extension;
        EXPECT_TRUE(
            registry
                .readValue(ClassesStore::CurrentUser, wide(std::string(extension) + "\\OpenWithProgids"), wide("Ovela"))
                .found)
            << extension;
    }
    const AssociationReport report = registerReport(outcome, describeError);
    EXPECT_EQ(utf8(report.text), RegisterDoneForUser);
    EXPECT_EQ(report.icon, ReportIcon::Information);
}

TEST(RegisterPictureExtensions, FailureInBothStoresSaysWhyAndClaimsNothing) {
    const struct {
        const char* name;
        std::string jpgBefore;
        std::string report;
        ReportIcon icon;
    } cases[] = {
        {"both stores refused", "jpegfile", std::string(RegisterNotDone) + "Access is denied.", ReportIcon::Error},
        {"program path too long", "jpegfile", RegisterFailed, ReportIcon::Error},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryRegistry registry;
        registry.keys[".jpg"][""] = {true, test.jpgBefore};
        registry.refuseAllUsers = true;
        registry.refuseCurrentUser = true;
        registry.userChoices[".jpg"] = {true, "Other.Viewer"};
        const bool pathMissing = test.report == RegisterFailed;
        const RegisterOutcome outcome = registerPictureExtensions(registry, pathMissing ? WideText() : Exe);
        EXPECT_FALSE(outcome.registered);
        EXPECT_EQ(outcome.failure, pathMissing ? 0 : MemoryRegistry::AccessDenied);
        EXPECT_TRUE(outcome.chosenElsewhere.empty());
        const AssociationReport report = registerReport(outcome, describeError);
        EXPECT_EQ(utf8(report.text), test.report);
        EXPECT_EQ(report.icon, test.icon);
        EXPECT_EQ(report.text.find(wide("successfully")), WideText::npos);
        EXPECT_EQ(registry.text(".jpg"), test.jpgBefore);
        EXPECT_TRUE(registry.userKeys.empty());
    }
}

// What an extension opens with after registering is read back: a choice the user made in Explorer
// wins over any registration and is never written, and the current user's registration wins over
// the machine-wide one. The message names the extensions that open with another program and how to
// change that; the viewer chosen by browsing to it counts as the viewer.
TEST(RegisterPictureExtensions, ReportsTheExtensionsThatOpenWithOtherPrograms) {
    const struct {
        const char* name;
        std::map<std::string, MemoryRegistry::Value> choices;
        std::map<std::string, std::string> userValues;
        bool refuseAllUsers;
        std::vector<std::string> chosen;
        std::vector<std::string> registered;
        std::string report;
    } cases[] = {
        {"no choices", {}, {}, false, {}, {}, RegisterDone},
        {"ours in other letter case, an empty one and a number",
         {{".jpg", {true, "OVELA"}}, {".gif", {true, ""}}, {".bmp", {false, "12"}}},
         {},
         false,
         {},
         {},
         RegisterDone},
        {"the viewer chosen by browsing to it",
         {{".jpg", {true, "Applications\\ovela.exe"}}, {".gif", {true, "applications\\OVELA.EXE"}}},
         {},
         false,
         {},
         {},
         RegisterDone},
        {"another program chosen by browsing to it",
         {{".jpg", {true, "Applications\\other.exe"}}},
         {},
         false,
         {".jpg"},
         {},
         std::string(RegisterDone) + UserChoiceKept + ".jpg" + ChosenProgramKept + UserChoiceHowToChange},
        {"two other programs, machine-wide",
         {{".jpg", {true, "AppX43hnxtbyyps62jhe9sqpdzxn1790zetc"}},
          {".bmp", {true, "Paint.Picture"}},
          {".gif", {true, "Ovela"}}},
         {},
         false,
         {".jpg", ".bmp"},
         {},
         std::string(RegisterDone) + UserChoiceKept + ".jpg .bmp" + ChosenProgramKept + UserChoiceHowToChange},
        {"one other program, per user",
         {{".jpeg", {true, "jpegfile"}}},
         {},
         true,
         {".jpeg"},
         {},
         std::string(RegisterDoneForUser) + UserChoiceKept + ".jpeg" + ChosenProgramKept + UserChoiceHowToChange},
        {"machine-wide, while the current user's .jpg names another program",
         {},
         {{".jpg", "Other.Viewer"}},
         false,
         {},
         {".jpg"},
         std::string(RegisterDone) + UserChoiceKept + ".jpg" + RegisteredProgramKept + UserChoiceHowToChange},
        {"machine-wide, the current user's own ours",
         {},
         {{".jpg", "ovela"}, {".gif", ""}},
         false,
         {},
         {},
         RegisterDone},
        {"a choice wins over the current user's value",
         {{".gif", {true, "Ovela"}}, {".bmp", {true, "Paint.Picture"}}},
         {{".gif", "Other.Viewer"}, {".jpeg", "Other.Viewer"}},
         false,
         {".bmp"},
         {".jpeg"},
         std::string(RegisterDone) + UserChoiceKept + ".jpeg" + RegisteredProgramKept + UserChoiceKept + ".bmp" +
             ChosenProgramKept + UserChoiceHowToChange},
        {"per user, the current user's values are ours now",
         {},
         {{".jpg", "Other.Viewer"}},
         true,
         {},
         {},
         RegisterDoneForUser},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryRegistry registry;
        registry.refuseAllUsers = test.refuseAllUsers;
        for (const auto& [extension, choice] : test.choices) registry.userChoices[extension] = choice;
        for (const auto& [extension, value] : test.userValues) registry.userKeys[extension][""] = {true, value};
        const auto userChoicesBefore = registry.userChoices;
        const RegisterOutcome outcome = registerPictureExtensions(registry, Exe);
        ASSERT_TRUE(outcome.registered);
        const auto texts = [](const std::vector<WideText>& extensions) {
            std::vector<std::string> list;
            for (const WideText& extension : extensions) list.push_back(utf8(extension));
            return list;
        };
        EXPECT_EQ(texts(outcome.chosenElsewhere), test.chosen);
        EXPECT_EQ(texts(outcome.registeredElsewhere), test.registered);
        const AssociationReport report = registerReport(outcome, describeError);
        EXPECT_EQ(utf8(report.text), test.report);
        const bool elsewhere = !test.chosen.empty() || !test.registered.empty();
        EXPECT_EQ(report.icon, elsewhere ? ReportIcon::Warning : ReportIcon::Information);
        EXPECT_TRUE(registry.userChoices == userChoicesBefore);
    }
}

TEST(UnregisterReport, SaysWhatWasRestoredWhere) {
    const struct {
        const char* name;
        UnregisterOutcome outcome;
        std::string text;
        ReportIcon icon;
    } cases[] = {
        {"nothing restored", {}, UnregisterDone, ReportIcon::Information},
        {"machine-wide only", {{wide(".jpg")}, {}, 0, 0}, UnregisterDone, ReportIcon::Information},
        {"per user only",
         {{}, {wide(".gif"), wide(".bmp")}, 0, 0},
         std::string(UnregisterDone) + "\nRestored for the current user: .gif .bmp",
         ReportIcon::Information},
        {"per user failed",
         {{wide(".jpg")}, {}, 0, 1234},
         std::string(UnregisterDone) + "\nCould not restore for the current user: error 1234",
         ReportIcon::Warning},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const AssociationReport report = unregisterReport(test.outcome, describeError);
        EXPECT_EQ(utf8(report.text), test.text);
        EXPECT_EQ(report.icon, test.icon);
    }
}

}  // namespace
