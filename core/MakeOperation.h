// Making a checkfile: the walk of a folder tree and writing what it found.
#pragma once

#include "core/CheckfileFormat.h"
#include "core/FolderWalk.h"
#include "core/OperationView.h"

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TFileHasher;
class TRecordSpool;

// What the walk for List (of normalised Folder) leaves out: names its format cannot
// hold, and the list itself when it is a file that exists already or a stream into one.
TWalkRules MakeWalkRules(const std::string& Folder, const TListTarget& List);

// Where the record lines of List wait for the walk to end (TRecordSpool): beside the
// file the list replaces, on the file system that must hold the list anyway, else in the
// temporary folder.
std::vector<std::string> SpoolFolders(const TListTarget& List);

// A result the hasher handed back for another file (ResultFile; empty: none) than the
// one the walk was at (WalkedFile).
struct TMisfiledResult {
    std::string WalkedFile;
    std::string ResultFile;
};

// Walks Folder (normalised, see ChosenFolder.h) by the rules of TFolderWalk and Rules,
// reporting folders and files to the view and appending the record line (in
// Rules.ListFormat) of every file hashed successfully to Records. What Rules leave out,
// and links that lead nowhere, are reported (TLeftOut). An abort asked for through the
// view stops the walk; Records are then not to be written. A result the hasher hands
// back for another file than the one at hand stops the walk and is returned.
std::optional<TMisfiledResult>
ScanFolder(const std::string& Folder, TRecordSpool& Records, TOperationView& View, TFileHasher& Hasher,
           const TWalkRules& Rules = {.ListFormat = TListFormat::Checkfile, .Unlisted = {}});

// InternalError: a result came back for another file than the one it was taken for; no
// list is written.
enum class TMakeResult { Aborted, NoFiles, Written, WriteFailed, InternalError };

// What a make did, as data; each front end words it (WindowLines.h gives the window's).
struct TMakeOutcome {
    TMakeResult Result = TMakeResult::Aborted;
    // The chosen folder as walked, and the checkfile written or meant to be written there.
    std::string Folder;
    std::string CheckfilePath;
    // WriteFailed: why, the description that follows the checkfile's path (WriteList).
    std::string WriteError;
    // InternalError: the result that came back for another file.
    TMisfiledResult Misfiled;
};

struct TMakeSettings {
    std::string VersionText;
    std::function<std::time_t()> Clock = [] { return std::time(nullptr); };
    // Files hashed at once; more than one hashes ahead on worker threads, with the same
    // events and checkfile as one.
    unsigned Jobs = 1;
    // Where the list goes and its format; an empty Path: the checkfile in the folder.
    TListTarget List{};
};

// Walks the chosen folder and writes its checkfile there, or the list Settings name. The caller clears its lines
// and its abort flag before, and puts its controls and idle status back after.
TMakeOutcome MakeCheckfile(const std::string& ChosenFolder, const TMakeSettings& Settings, TOperationView& View);
// The same with Hasher, made by the caller, in place of one with Settings.Jobs.
TMakeOutcome MakeCheckfile(const std::string& ChosenFolder, const TMakeSettings& Settings, TOperationView& View,
                           TFileHasher& Hasher);
