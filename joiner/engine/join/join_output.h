#pragma once
// The file a join writes, and how it ends. A new output is written under a temporary name beside
// the chosen one and takes that name only once it is complete; the first part that a join appends
// to has its length recorded first and is cut back to it on every way out that is not success.
#include "join_state.h"

#include <cstdint>
#include <string>

struct JoinOutput {
    JoinState& state;
    bool append = false;
    std::wstring path;         // the output's name; the first part's path when appending
    std::wstring partialPath;  // where a new output is written until it is complete
    FileHandle handle = InvalidFile;
    std::uint64_t oldLength = 0;  // the first part's length before the join
    bool written = false;         // a write reached the first part
    bool settled = false;         // complete, cut back or removed: nothing is left to undo
    PartEntry* first = nullptr;   // the appended-to entry, marked when it cannot be cut back

    explicit JoinOutput(JoinState& join) : state(join) {}
    JoinOutput(const JoinOutput&) = delete;
    JoinOutput& operator=(const JoinOutput&) = delete;
    // A join that ends early leaves nothing behind: the temporary file goes, the first part is cut back.
    ~JoinOutput();
};

// The temporary name of an output: "name.partial", then "name.2.partial" and on. It never ends in
// digits, so discovery never takes it for a part.
std::wstring partialName(const std::wstring& outputPath, int attempt);
// The temporary name in the output's folder for a name too long to take ".partial":
// "join.partial", then "join.2.partial" and on.
std::wstring shortPartialName(const std::wstring& outputPath, int attempt);

// Whether an existing file under the output's name could be replaced (it opens for writing), so
// that a join which could never take the name is refused before it starts.
bool outputReplaceable(const JoinState& state, const std::wstring& outputPath);
// Creates the temporary file beside outputPath under the first free temporary name.
bool openNewOutput(JoinOutput& output, const std::wstring& outputPath);
// Opens the first part for appending (the position stays at 0) and records its identity and length
// on the disk beside it (cut_back_record.h) before anything is written to it.
enum class AppendOpen { Opened, CannotOpen, NotRecorded };
AppendOpen openAppendOutput(JoinOutput& output, PartEntry& first);
// Places the position at the first part's end, where the appended parts go.
bool seekToAppendPoint(JoinOutput& output);
bool writeOutput(JoinOutput& output, const std::uint8_t* bytes, std::uint32_t length);

// Complete: on the disk and closed, and (takeName) a new output under its name. Stopped: Stop came
// before the name was taken. NameNotTaken: complete, and kept under its temporary name. RecordStays:
// an append is complete, but the record of the first part's old length could not be removed.
enum class OutputEnd { Complete, Stopped, WriteLost, NameNotTaken, RecordStays };
// Flushes and closes the output and, for a new output with takeName, gives it its name in place of
// any file there; without takeName a new output stays under its temporary name. Anything but
// Complete, NameNotTaken and RecordStays leaves the output to be undone.
OutputEnd completeOutput(JoinOutput& output, bool takeName);
// Undoes the join: removes the temporary file, or cuts the first part back through the handle
// still open. False when the first part could not be cut back (the status line then says so).
bool abandonOutput(JoinOutput& output);
// A part with a record beside it is a first part an earlier join (of this run or an earlier one)
// left longer: it is cut back to its recorded length and the record removed. False, saying so on
// the status line, while it cannot be.
bool honourCutBackRecord(JoinState& state, const std::wstring& path);
