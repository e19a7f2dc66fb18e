// Folders as the walk reads them: a whole listing at once, with each entry's type as far
// as the listing tells it, and the folder's identity. One implementation per system.
#pragma once

#include "platform/Files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Unknown: the listing does not tell, ask the file itself (FactsOfPath). Hidden: an entry
// the system marks hidden or as its own (Windows' attributes), left out of every walk.
enum class TEntryType : unsigned char { Unknown, Regular, Folder, Link, Hidden, Other };

struct TFolderEntry {
    std::string Name;
    TEntryType Type;
    // A regular file's facts (links followed), when asked for and the file was there.
    std::optional<TFileFacts> Facts{};
};

struct TFolderListing {
    int Error = 0; // an errno value: why the folder could not be read whole
    uint64_t Device = 0;
    uint64_t Inode = 0;
    std::vector<TFolderEntry> Entries; // "." and ".." among them
};

// Reads the whole listing, so that no folder handle stays open while subfolders are
// walked, however deep the tree. A listing cut short is an error, never a shorter one.
// With FileFacts, each regular file's facts are looked up while the folder is open,
// which spares a walk that compares them a look-up of every file's whole path.
TFolderListing ListFolder(const std::string& Folder, bool FileFacts = false);
// Whether Path itself (not what it leads to) is a symbolic link or a junction.
bool IsLink(const std::string& Path);
// The errno value of the last failed call of this layer on this thread.
int LastErrorNumber();
// The working folder, with '/' between folders; "/" when it cannot be told.
std::string WorkingFolder();
// Whether Path starts at a root: '/', and on Windows a drive ("C:") too.
bool IsAbsolutePath(std::string_view Path);
// Whether a file or folder of this name can exist here. On Windows a device name (CON,
// NUL, COM1, … with or without an extension), a name ending in a dot or a space, and the
// characters < > : " | ? * and control codes cannot: opened, such a name would reach a
// device or another file, or another stream of one.
bool NameFitsSystem(std::string_view Name);
// The characters that separate folders in a path: '/', and on Windows '\\' too.
extern const char* const PathSeparators;
