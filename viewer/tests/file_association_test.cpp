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
    }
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
        registerExtension(registry, wide("Ovela"), {}, {}, {}, {}, wide(".jpg"));
        EXPECT_EQ(registry.text(".jpg"), "Ovela");
        EXPECT_EQ(registry.text(".jpg", BackupValueName), test.backup ? test.backup : test.text);
    }
}

TEST(RestoreExtension, IgnoresABackupThatIsNoString) {
    MemoryRegistry registry;
    registry.keys[".gif"][""] = {true, "Ovela"};
    registry.keys[".gif"][BackupValueName] = {false, "7"};
    restoreExtension(registry, wide(".gif"));
    EXPECT_EQ(registry.text(".gif"), "Ovela");
    EXPECT_TRUE(registry.readValue(".gif", BackupValueName).found);
}

TEST(RegisterExtension, EmptyTextsSkipTheirPart) {
    MemoryRegistry registry;
    registerExtension(registry, wide("Ovela"), {}, Exe, wide("open"), wide("%1"), wide(".jpg"));
    EXPECT_FALSE(registry.keyExists("Ovela"));  // no description and no key: no command either
    EXPECT_EQ(registry.text(".jpg"), "Ovela");

    MemoryRegistry noExtension;
    registerExtension(noExtension, wide("Ovela"), wide("Ovela Image File"), Exe, {}, wide("%1"), {});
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
        ASSERT_TRUE(registerPictureExtensions(registry, wide(exe)));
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
    EXPECT_FALSE(registerPictureExtensions(registry, WideText()));
    EXPECT_EQ(registry.keys.size(), 1u);
    EXPECT_EQ(registry.text(".jpg"), "jpegfile");
    EXPECT_EQ(registry.text(".jpg", BackupValueName), "<none>");
    EXPECT_TRUE(registerPictureExtensions(registry, Exe));
}

TEST(FileAssociation, RefusedWritesChangeNothing) {
    MemoryRegistry registry;
    registry.keys[".jpg"][""] = {true, "jpegfile"};
    registry.refuseWrites = true;
    registerPictureExtensions(registry, Exe);
    restorePictureExtensions(registry);
    EXPECT_EQ(registry.text(".jpg"), "jpegfile");
    EXPECT_EQ(registry.text(".jpg", BackupValueName), "<none>");
    EXPECT_FALSE(registry.keyExists("Ovela"));
    EXPECT_FALSE(registry.keyExists(".gif"));
}

}  // namespace
