#pragma once
// The record on disk of a first part that an append join is extending: its identity and its length
// before the join, in a small file beside it. Written before the first appended byte and removed
// only once the append has ended well or the part is cut back, it outlives the program, so that a
// later start never builds on a first part left longer.
#include "file_io.h"

#include <cstdint>
#include <optional>
#include <string>

struct CutBackRecord {
    FileIdentity identity;
    std::uint64_t oldLength = 0;
};

// "name.cutback" beside the first part: it ends in letters, so discovery never takes it for a part.
std::wstring cutBackRecordPath(const std::wstring& firstPartPath);
// The record's text: a heading line, then "length=", "volume=" and "index=" lines in decimal.
std::string cutBackRecordText(const CutBackRecord& record);
// The record a text holds; none for a text that is not wholly one.
std::optional<CutBackRecord> parseCutBackRecord(const std::string& text);
// Written and flushed to the disk before this returns true.
bool writeCutBackRecord(const FileOps& files, const std::wstring& firstPartPath, const CutBackRecord& record);
// The record beside the first part. NotWhole: what is there is no whole record. Unreadable: it
// could not be opened or read (another program may hold it), so nothing is known.
enum class RecordRead { Read, NotWhole, Unreadable };
RecordRead readCutBackRecord(const FileOps& files, const std::wstring& firstPartPath, CutBackRecord& record);
