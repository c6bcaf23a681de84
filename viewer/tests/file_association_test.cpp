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
    const char* value;   // "<none>" when absent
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
        {"registering twice keeps the first backup", ".bmp", {"Paint.Picture", "<none>"}, {'R', 'R'},
         {"Ovela", "Paint.Picture"}},
        {"own identifier in other letter case", ".bmp", {"ovela", "<none>"}, {'R'}, {"Ovela", "<none>"}},
        {"unregistering twice", ".jpg", {"jpegfile", "<none>"}, {'R', 'U', 'U'}, {"jpegfile", "<none>"}},
        {"unregistering leaves .jpeg", ".jpeg", {"jpegfile", "<none>"}, {'R', 'U'}, {"Ovela", "jpegfile"}},
        {"a takeover in between is saved instead", ".jpg", {"jpegfile", "<none>"}, {'R', 'T', 'R'},
         {"Ovela", "Other.Viewer"}},
        {"unregistering without registering", ".gif", {"giffile", "<none>"}, {'U'}, {"giffile", "<none>"}},
        {"an old backup comes back", ".gif", {"Ovela", "giffile"}, {'U'}, {"giffile", "<none>"}},
    };
    for (const AssociationScenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        MemoryRegistry registry;
        const std::string extension = scenario.extension;
        if (std::string(scenario.before.value) != "<none>") registry.keys[extension][""] = {true, scenario.before.value};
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
    registerExtension(noExtension, ClassesStore::AllUsers, wide("Ovela"), wide("Ovela Image File"), Exe, {}, wide("%1"), {});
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

WideText describeError(long code) { return wide(code == MemoryRegistry::AccessDenied ? "Access is denied." : "error " + std::to_string(code)); }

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
    std::vector<char> steps;  // 'R' register, 'U' unregister, 'A' rights for all users granted from now on
    StoredExtension after;
    std::string lastReport;
};

// Without rights for the machine-wide classes the registration goes to the current user's, with the
// same layout, and unregistering gives back what each store kept.
TEST(FileAssociation, ScenariosAcrossTheTwoStores) {
    const std::string userRestored = std::string(UnregisterDone) + "\nRestored for the current user: ";
    const StoreScenario scenarios[] = {
        {"per user: the machine-wide identifier is kept", true, ".jpg", {"jpegfile", "<none>", "<none>", "<none>"},
         {'R'}, {"jpegfile", "<none>", "Ovela", "jpegfile"}, RegisterDoneForUser},
        {"per user: restored on unregistering", true, ".jpg", {"jpegfile", "<none>", "<none>", "<none>"},
         {'R', 'U'}, {"jpegfile", "<none>", "jpegfile", "<none>"}, userRestored + ".jpg .bmp"},
        {"per user: the user's own identifier is kept", true, ".bmp", {"Paint.Picture", "<none>", "My.Paint", "<none>"},
         {'R', 'U'}, {"Paint.Picture", "<none>", "My.Paint", "<none>"}, userRestored + ".jpg .bmp"},
        {"per user: registering twice keeps the first backup", true, ".jpg",
         {"jpegfile", "<none>", "<none>", "<none>"}, {'R', 'R'}, {"jpegfile", "<none>", "Ovela", "jpegfile"},
         RegisterDoneForUser},
        {"per user: nothing before, nothing kept", true, ".gif", {"<none>", "<none>", "<none>", "<none>"}, {'R', 'U'},
         {"<none>", "<none>", "Ovela", "<none>"}, userRestored + ".jpg .bmp"},
        {"per user: .jpeg stays", true, ".jpeg", {"jpegfile", "<none>", "<none>", "<none>"}, {'R', 'U'},
         {"jpegfile", "<none>", "Ovela", "jpegfile"}, userRestored + ".jpg .bmp"},
        {"machine-wide after per user: both restored", true, ".jpg", {"jpegfile", "<none>", "<none>", "<none>"},
         {'R', 'A', 'R', 'U'}, {"jpegfile", "<none>", "jpegfile", "<none>"},
         userRestored + ".jpg .bmp\nRestored for all users: .jpg .bmp"},
        {"machine-wide: the message as ever", false, ".bmp", {"Paint.Picture", "<none>", "<none>", "<none>"},
         {'R', 'U'}, {"Paint.Picture", "<none>", "<none>", "<none>"}, UnregisterDone},
        {"a machine-wide backup without the rights to restore it", true, ".jpg", {"Ovela", "jpegfile", "<none>", "<none>"},
         {'U'}, {"Ovela", "jpegfile", "<none>", "<none>"},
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
            if (std::string(text) != "<none>") store[extension][name] = {true, text};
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
        }
        EXPECT_EQ(registry.text(extension), scenario.after.allUsers);
        EXPECT_EQ(registry.text(extension, BackupValueName), scenario.after.allUsersBackup);
        EXPECT_EQ(registry.userText(extension), scenario.after.user);
        EXPECT_EQ(registry.userText(extension, BackupValueName), scenario.after.userBackup);
        EXPECT_EQ(utf8(report.text), scenario.lastReport);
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
        EXPECT_TRUE(registry.readValue(ClassesStore::CurrentUser, wide(std::string(extension) + "\\OpenWithProgids"),
                                       wide("Ovela"))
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

// A choice the user made in Explorer wins over any registration and is never written: the message
// names the extensions it keeps elsewhere and how to change that.
TEST(RegisterPictureExtensions, ReportsTheUsersChoicesForOtherPrograms) {
    const struct {
        const char* name;
        std::map<std::string, MemoryRegistry::Value> choices;
        bool refuseAllUsers;
        std::vector<std::string> elsewhere;
        std::string report;
    } cases[] = {
        {"no choices", {}, false, {}, RegisterDone},
        {"ours in other letter case, an empty one and a number",
         {{".jpg", {true, "OVELA"}}, {".gif", {true, ""}}, {".bmp", {false, "12"}}}, false, {}, RegisterDone},
        {"two other programs, machine-wide",
         {{".jpg", {true, "AppX43hnxtbyyps62jhe9sqpdzxn1790zetc"}}, {".bmp", {true, "Paint.Picture"}},
          {".gif", {true, "Ovela"}}},
         false, {".jpg", ".bmp"},
         std::string(RegisterDone) + UserChoiceKept + ".jpg .bmp" + UserChoiceHowToChange},
        {"one other program, per user", {{".jpeg", {true, "jpegfile"}}}, true, {".jpeg"},
         std::string(RegisterDoneForUser) + UserChoiceKept + ".jpeg" + UserChoiceHowToChange},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryRegistry registry;
        registry.refuseAllUsers = test.refuseAllUsers;
        for (const auto& [extension, choice] : test.choices) registry.userChoices[extension] = choice;
        const auto userChoicesBefore = registry.userChoices.size();
        const RegisterOutcome outcome = registerPictureExtensions(registry, Exe);
        ASSERT_TRUE(outcome.registered);
        std::vector<std::string> elsewhere;
        for (const WideText& extension : outcome.chosenElsewhere) elsewhere.push_back(utf8(extension));
        EXPECT_EQ(elsewhere, test.elsewhere);
        const AssociationReport report = registerReport(outcome, describeError);
        EXPECT_EQ(utf8(report.text), test.report);
        EXPECT_EQ(report.icon, test.elsewhere.empty() ? ReportIcon::Information : ReportIcon::Warning);
        EXPECT_EQ(registry.userChoices.size(), userChoicesBefore);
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
        {"per user only", {{}, {wide(".gif"), wide(".bmp")}, 0, 0},
         std::string(UnregisterDone) + "\nRestored for the current user: .gif .bmp", ReportIcon::Information},
        {"per user failed", {{wide(".jpg")}, {}, 0, 1234},
         std::string(UnregisterDone) + "\nCould not restore for the current user: error 1234", ReportIcon::Warning},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const AssociationReport report = unregisterReport(test.outcome, describeError);
        EXPECT_EQ(utf8(report.text), test.text);
        EXPECT_EQ(report.icon, test.icon);
    }
}

}  // namespace
