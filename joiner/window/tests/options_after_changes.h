#pragma once
// The options a window shows after start-up and the given settings-file changes, one field per
// change as the window applies them: what the settings tests and the fuzz target compare with.
#include <vector>

#include "settings_file.h"

inline JoinOptions optionsAfter(const std::vector<SettingsChange>& changes) {
    JoinOptions o;
    for (SettingsChange change : changes) {
        switch (change) {
        case SettingsChange::CheckAlwaysOnTop: o.alwaysOnTop = true; break;
        case SettingsChange::UntickAutoSort: o.autoSort = false; break;
        case SettingsChange::TickAppend: o.appendToFirst = true; break;
        case SettingsChange::UncheckClearList: o.clearListAfterJoin = false; break;
        case SettingsChange::ShowHashGroup: o.hashDisabled = false; break;
        case SettingsChange::TickCrc: o.computeCrc32 = true; break;
        case SettingsChange::TickMd5: o.computeMd5 = true; break;
        case SettingsChange::TickExitWhenDone: o.exitWhenDone = true; break;
        case SettingsChange::TickOpenOutput: o.openOutputWhenDone = true; break;
        case SettingsChange::CheckAutoLoadDisabled: o.autoLoadDisabled = true; break;
        case SettingsChange::CheckRecurse: o.recurseSubfolders = true; break;
        case SettingsChange::TickDeleteParts: o.deletePartsWhenDone = true; break;
        case SettingsChange::TickOpenFolder: o.openFolderWhenDone = true; break;
        case SettingsChange::UncheckRecycleBin: o.useRecycleBin = false; break;
        case SettingsChange::SortByWholePath: o.sortByLastNumberOnly = false; break;
        case SettingsChange::UncheckTestMissing: o.testMissingParts = false; break;
        case SettingsChange::UncheckTestSizes: o.testPartSizes = false; break;
        }
    }
    return o;
}
