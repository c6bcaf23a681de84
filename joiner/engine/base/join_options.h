#pragma once
// The seventeen user options, with their values before a settings file is applied: the only place
// those values are written down. The window keeps the live values in its controls; readers take a
// fresh copy when they need one.

struct JoinOptions {
    bool autoSort = true;
    bool appendToFirst = false;
    bool clearListAfterJoin = true;
    bool alwaysOnTop = false;
    bool computeCrc32 = false;
    bool computeMd5 = false;
    bool hashDisabled = true;
    bool exitWhenDone = false;
    bool openOutputWhenDone = false;
    bool openFolderWhenDone = false;
    bool deletePartsWhenDone = false;
    bool useRecycleBin = true;
    bool autoLoadDisabled = false;
    bool recurseSubfolders = false;
    bool sortByLastNumberOnly = true;
    bool testMissingParts = true;
    bool testPartSizes = true;

    bool operator==(const JoinOptions&) const = default;
};
