#include "join_options.h"

#include <gtest/gtest.h>

// Before a settings file: Auto, 40004, 40009, 40013, 40015, 40017 and 40019 set, everything else clear.
TEST(JoinOptions, ValuesBeforeASettingsFile) {
    JoinOptions o;
    struct Case {
        const char* name;
        bool value, expected;
    } cases[] = {
        {"autoSort", o.autoSort, true},
        {"appendToFirst", o.appendToFirst, false},
        {"clearListAfterJoin", o.clearListAfterJoin, true},
        {"alwaysOnTop", o.alwaysOnTop, false},
        {"computeCrc32", o.computeCrc32, false},
        {"computeMd5", o.computeMd5, false},
        {"hashDisabled", o.hashDisabled, true},
        {"exitWhenDone", o.exitWhenDone, false},
        {"openOutputWhenDone", o.openOutputWhenDone, false},
        {"openFolderWhenDone", o.openFolderWhenDone, false},
        {"deletePartsWhenDone", o.deletePartsWhenDone, false},
        {"useRecycleBin", o.useRecycleBin, true},
        {"autoLoadDisabled", o.autoLoadDisabled, false},
        {"recurseSubfolders", o.recurseSubfolders, false},
        {"sortByLastNumberOnly", o.sortByLastNumberOnly, true},
        {"testMissingParts", o.testMissingParts, true},
        {"testPartSizes", o.testPartSizes, true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
    static_assert(sizeof(JoinOptions) == 17, "seventeen options");
}
