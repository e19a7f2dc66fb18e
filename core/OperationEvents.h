// What the make and check operations report while they run, as data. Each front end
// decides the words: WindowLines.h gives the window's, vloom writes its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Make: a folder met by the walk; it is entered unless a later event leaves it out.
struct TFolderEntered {
    std::string Path;
};

// Make: a file met by the walk, before it is hashed.
struct TFileListed {
    std::string Path;
    std::string Name;
};

// Make: the file listed last, hashed (Code is HashErrNone) or refused with Code.
struct TFileHashed {
    std::string Path;
    int32_t Code = 0;
    std::string Digest;
};

enum class TLeftOutReason {
    // A record ends at a line break and a reader takes '\' for a separator.
    NameNotCarriable,
    // The folder's listing could not be read; ErrorNumber says why.
    FolderUnreadable,
    // A link that leads nowhere, or round in a loop; ErrorNumber says why.
    BrokenLink,
};

// Make: an entry whose files cannot be in the checkfile; a file's (a link's) follows
// its TFileListed.
struct TLeftOut {
    std::string Path;
    TLeftOutReason Why = TLeftOutReason::NameNotCarriable;
    int ErrorNumber = 0;
};

// Check: the checkfile was opened and its records are about to be tested.
struct TCheckStarted {
    std::string CheckfilePath;
};

enum class TRecordOutcome { Match, Mismatch, NotTestable, OutsideFolder, NameNotAllowed };

// Check: one record tested. Path is where its file was looked for; Code is the hash
// service's error for NotTestable.
struct TRecordChecked {
    std::string Path;
    std::string RelativePath;
    TRecordOutcome Outcome = TRecordOutcome::Match;
    int32_t Code = 0;
    std::string Expected;
    std::string Calculated;
    // NotTestable: the file does not exist. With IgnoreMissing (CheckOperation.h) such a
    // record is reported but not counted, and a view need not show it.
    bool Missing = false;
};

// Check: a line of the checkfile that is not blank, not a comment and not a record.
struct TUnreadableLine {
    uint64_t LineNumber = 0;
};

// Check with an audit: a file below the base folder that the list does not name (an
// unlisted file).
struct TUnlisted {
    std::string Path;
};

// Check with an audit: a folder whose listing could not be read, so that it was not
// searched for unlisted files; ErrorNumber says why.
struct TUnsearchedFolder {
    std::string Path;
    int ErrorNumber = 0;
};

// Check: a path the check was limited to that selects no record, as given; reported
// once every record was read.
struct TUnmatchedPath {
    std::string Path;
};

// Check: the counts once every record was read (and the audit made), with the
// mismatched paths in the order the user reads them, and the verdict drawn from them.
struct TCheckSummary {
    int64_t Tested = 0;
    int64_t Unreadable = 0;
    int64_t Mismatched = 0;
    uint64_t UnreadableLines = 0;
    std::vector<std::string> Failed;
    // An audit's findings, once one was made: unlisted files, and folders that could
    // not be searched for them.
    std::optional<uint64_t> Unlisted;
    uint64_t UnsearchedFolders = 0;
    // The paths the check was limited to that select no record, as given.
    std::vector<std::string> Unmatched{};
    // The verdict: files were tested, every one matched, and nothing above is amiss.
    bool AllMatched = false;
};

enum class TStage { Walking, Checking, Writing, Idle };

// Where the operation is: Walking after each entry (Count files hashed so far, Path the
// folder walked), Checking before each record (Count files tested, Path the file),
// Writing while the checkfile goes to disk, Idle once it is over.
struct TProgress {
    TStage Stage = TStage::Idle;
    uint64_t Count = 0;
    std::string Path;
};

// Bytes hashed so far by the operation, reported while files are hashed (at most every
// 50 ms), so that progress moves inside a long file too.
struct TBytesHashed {
    uint64_t BytesHashed = 0;
};

// The operation stopped at the user's request; make reports it once per open folder.
struct TAborted {};

using TOperationEvent =
    std::variant<TFolderEntered, TFileListed, TFileHashed, TLeftOut, TCheckStarted, TRecordChecked, TUnreadableLine,
                 TUnlisted, TUnsearchedFolder, TUnmatchedPath, TCheckSummary, TProgress, TBytesHashed, TAborted>;
