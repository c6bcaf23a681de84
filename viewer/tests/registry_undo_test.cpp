#include <gtest/gtest.h>

#include "memory_registry.h"
#include "registry_undo.h"

namespace {

// Taking back goes newest first and stops at a refused call: the backup written before the
// extension's value then stays with it, and a later call finishes the work.
TEST(RecordingRegistry, TakingBackStopsAtARefusedCallAndCanBeRepeated) {
    const struct {
        const char* name;
        const char* refusedKey;  // refused while taking back, or none
        long result;
        const char* value;
        const char* backup;
    } cases[] = {
        {"nothing refused", nullptr, 0, "jpegfile", "<none>"},
        {"the extension refused", ".jpg", MemoryRegistry::AccessDenied, "Ovela", "jpegfile"},
        {"another key refused", "Ovela", 0, "jpegfile", "<none>"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryRegistry registry;
        registry.keys[".jpg"][""] = {true, "jpegfile"};
        RecordingRegistry recording(registry);
        ASSERT_EQ(recording.writeValue(ClassesStore::AllUsers, wide(".jpg"), wide(BackupValueName), wide("jpegfile")),
                  0);
        ASSERT_EQ(recording.writeValue(ClassesStore::AllUsers, wide(".jpg"), WideText(), wide("Ovela")), 0);
        ASSERT_EQ(recording.createKey(ClassesStore::AllUsers, wide(".jpg\\OpenWithProgids")), 0);
        ASSERT_EQ(recording.writeEmptyValue(ClassesStore::AllUsers, wide(".jpg\\OpenWithProgids"), wide("Ovela")), 0);
        if (test.refusedKey) registry.refusedKeys = {{ClassesStore::AllUsers, test.refusedKey}};
        EXPECT_EQ(recording.takeBack(), test.result);
        EXPECT_EQ(registry.text(".jpg"), test.value);
        EXPECT_EQ(registry.text(".jpg", BackupValueName), test.backup);
        registry.refusedKeys.clear();
        EXPECT_EQ(recording.takeBack(), 0);
        EXPECT_EQ(registry.text(".jpg"), "jpegfile");
        EXPECT_EQ(registry.text(".jpg", BackupValueName), "<none>");
        EXPECT_FALSE(registry.keyExists(".jpg\\OpenWithProgids"));
    }
}

// Deleting a tree could not be taken back: it is refused, and the tree stays.
TEST(RecordingRegistry, RefusesToDeleteATree) {
    MemoryRegistry registry;
    registry.keys["Ovela\\DefaultIcon"][""] = {true, "ovela.exe,0"};
    RecordingRegistry recording(registry);
    EXPECT_NE(recording.deleteKeyTree(ClassesStore::AllUsers, wide("Ovela")), 0);
    EXPECT_EQ(registry.text("Ovela\\DefaultIcon"), "ovela.exe,0");
}

}  // namespace
