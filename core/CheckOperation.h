// Checking files against a checkfile: every listed file is hashed again and reported as
// matching, not matching or not testable, followed by a summary.
#pragma once

#include "core/OperationView.h"
#include "core/RecordShard.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

class TFileHasher;

// InternalError: a result came back for another file than the one it was taken for.
enum class TCheckResult { Completed, Aborted, CannotOpen, InternalError };

struct TCheckOutcome {
    TCheckResult Result;
    // CannotOpen: the error box text ("Cannot open file ..."); InternalError: what happened.
    std::string ErrorText;
    // Completed: the summary the view was given, with the verdict.
    TCheckSummary Summary{};
};

struct TCheckSettings {
    // Files hashed at once.
    unsigned Jobs = 1;
    // The folder listed paths resolve against; empty: the checkfile's own folder.
    std::string Base;
    // Read the list from here (standard input), with CheckfilePath only naming it.
    std::istream* Input = nullptr;
    // Test only the records whose files are one of these paths or lie below one; a path
    // is absolute or relative to the base folder. None: every record.
    std::vector<std::string> Selected;
    // A listed file that does not exist is not counted.
    bool IgnoreMissing = false;
    // Also audit the base folder for unlisted files (FolderAudit.h) once the records are
    // tested; the list is read again from CheckfilePath, so not with Input.
    bool Audit = false;
    // Test only the records of this part of the list (RecordShard.h). What concerns the
    // whole list, not single records (its unreadable lines, selected paths that select
    // no record, an audit's findings), is reported and counted by part 1 alone, so that
    // the parts' results added up are those of the whole list.
    TRecordShard Shard{};
    // When set, only the records whose file's path it accepts are tested, as if the rest
    // were not selected; it is asked in the list's order, shortly before each file is read.
    std::function<bool(const std::string& Path)> Chosen{};
};

// The folder listed paths resolve against, with its trailing '/' (empty: the working
// folder): Base when given, else the checkfile's own folder.
std::string CheckBaseFolder(const std::string& CheckfilePath, const std::string& Base);

// Whether a listed file's Path (BaseFolder + its listed path) is one of Selected, or
// lies below one, as TCheckSettings::Selected says. Paths are compared as written once
// made absolute, with "." and repeated '/' left out.
class TSelection {
public:
    TSelection(const std::vector<std::string>& Selected, const std::string& BaseFolder,
               std::function<bool(const std::string& Path)> Chosen = {});
    // Marks the selected paths Path is or lies below as matched; false also for a path
    // that Chosen refuses.
    bool Contains(const std::string& Path);
    // Whether some selected path lies below the folder Path, so that a walk must enter it.
    bool LeadsInto(const std::string& Path) const;
    // The selected paths, as given, that no Contains has matched so far.
    std::vector<std::string> Unmatched() const;

private:
    struct TSelected {
        std::string Given;
        std::string Compared;
        bool Matched = false;
    };
    std::string FWorkingFolder;
    std::vector<TSelected> FPaths;
    std::function<bool(const std::string& Path)> FChosen;
};

// The path of every file a check with Settings (base folder, selection) opens,
// in the list's order, by the check's own rules; nothing when the list cannot be read.
// Stops soon after KeepGoing returns false.
void ForEachCheckedFile(const std::string& CheckfilePath, const TCheckSettings& Settings,
                        const std::function<void(const std::string& Path)>& OnFile,
                        const std::function<bool()>& KeepGoing);

// Listed paths resolve against the base folder (CheckBaseFolder); '\' and '/' both separate
// folders, and a path that is absolute or climbs out with ".." is not opened. The caller
// clears its lines and its abort flag before, and puts its controls and idle status back
// after. More than one job hashes ahead on worker threads, with the same events as one.
// Selected paths that select no record are reported (TUnmatchedPath) after the records and
// make the summary's Unmatched; an audit's findings follow, before the summary.
TCheckOutcome CheckFiles(const std::string& CheckfilePath, TOperationView& View, const TCheckSettings& Settings);
// The same with Hasher, made by the caller, in place of one with Settings.Jobs.
TCheckOutcome CheckFiles(const std::string& CheckfilePath, TOperationView& View, const TCheckSettings& Settings,
                         TFileHasher& Hasher);
TCheckOutcome CheckFiles(const std::string& CheckfilePath, TOperationView& View, unsigned Jobs = 1);
