// Making a checkfile: the walk of a folder tree and writing what it found.
#pragma once

#include "CheckfileFormat.h"
#include "OperationView.h"

#include <ctime>
#include <functional>
#include <string>

class TFileHasher;

inline constexpr char NoFilesText[] = "No files to work with!";

// Walks Folder (given without a trailing '/') by the rules of TFolderWalk, listing folders
// and files in the view and appending every file hashed successfully to Nodes. An abort
// asked for through the view empties Nodes.
void ScanFolder(const std::string& Folder, TMD5NodeArray& Nodes, TOperationView& View, TFileHasher& Hasher);

enum class TMakeResult { Aborted, NoFiles, Written, WriteFailed };

struct TMakeOutcome {
    TMakeResult Result;
    // NoFiles: NoFilesText for the message box. Written: the completion line, to add once
    // the controls are back. WriteFailed: the error box text. Aborted: empty.
    std::string Text;
};

struct TMakeSettings {
    std::string VersionText;
    std::function<std::time_t()> Clock = [] { return std::time(nullptr); };
    // Files hashed at once; more than one hashes ahead on worker threads, with the same
    // lines and checkfile as one.
    unsigned Jobs = 1;
};

// Walks Folder and writes Folder/CheckFileName. A trailing '/' is removed from Folder
// for good. The caller clears its lines and its abort flag before, and puts its controls
// and idle status back after.
TMakeOutcome MakeCheckfile(std::string& Folder, const TMakeSettings& Settings, TOperationView& View);
