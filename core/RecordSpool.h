// The record lines of a list being made, kept in an unnamed temporary file rather than in
// memory, so that making a list of millions of files takes no more memory than one of a
// few. The lines are written out after the walk, when the header (which names the time
// the list was written) is known, in the order they came.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TRecordSpool {
public:
    // Makes the file in the first of Folders where the system allows one (with O_TMPFILE
    // where the file system has it, else under a hidden name removed at once), so that
    // no name of it is ever listed by a walk or left behind.
    explicit TRecordSpool(const std::vector<std::string>& Folders);
    ~TRecordSpool();
    TRecordSpool(const TRecordSpool&) = delete;
    TRecordSpool& operator=(const TRecordSpool&) = delete;

    // Appends Line, line end included. Once a write has failed, or the file could not be
    // made, nothing more is kept and Error says why.
    void Add(const std::string& Line);
    // The lines added, kept or not.
    uint64_t Count() const { return FCount; }
    // The error number of the first failure; 0 while none.
    int Error() const { return FError; }

    // Hands each line to Write whole, in order; false as soon as Write is, or with errno
    // set when the lines cannot be read back (or were not all kept).
    bool ForEachLine(const std::function<bool(const std::string& Line)>& Write);

private:
    bool Flush();

    int FFd = -1;
    int FError = 0;
    uint64_t FCount = 0;
    std::string FPending;
};
