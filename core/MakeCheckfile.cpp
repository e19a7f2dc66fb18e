/*
 * Walks a folder tree depth first, hashes its files with the function from the settings and writes
 * the collected paths and sums as a checkfile. One TWalk carries the node list, the view and the
 * chain of open folders through the recursion. The view is asked about an abort between entries,
 * and an abort empties the node list, so that no partial checkfile is written.
 */
#include "MakeCheckfile.h"

#include <dirent.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

constexpr char UncarriableNameText[] = "Left out: a checkfile cannot hold a name with a line break or a backslash";
constexpr char AbortedText[] = "OPERATION ABORTED BY USER.";

enum class TEntryKind { File, Folder, Other };

// Links are followed; d_type saves a stat for the common plain entries.
TEntryKind KindOf(const std::string& Path, unsigned char Type)
{
    if (Type == DT_REG)
        return TEntryKind::File;
    if (Type == DT_DIR)
        return TEntryKind::Folder;
    struct stat Status {};
    if ((Type != DT_LNK && Type != DT_UNKNOWN) || stat(Path.c_str(), &Status) != 0)
        return TEntryKind::Other;
    if (S_ISREG(Status.st_mode))
        return TEntryKind::File;
    return S_ISDIR(Status.st_mode) ? TEntryKind::Folder : TEntryKind::Other;
}

// A record ends at a line break, and a reader takes '\' for a folder separator.
bool CheckfileCanHold(std::string_view Name)
{
    return Name.find_first_of("\r\n\\") == std::string_view::npos;
}

// Holds references to the caller's objects, so it must not outlive the call that made it.
struct TWalk {
    TMD5NodeArray& Nodes;
    OperationView& View;
    const FileHashFunction& HashOneFile;
    // Device and inode of every folder open on the current path, against link loops.
    std::vector<std::pair<dev_t, ino_t>> OpenFolders;

    void ScanFolder(const std::string& Folder)
    {
        std::unique_ptr<DIR, int (*)(DIR*)> Dir(opendir(Folder.c_str()), closedir);
        struct stat Status {};
        // The identity is read from the opened folder itself, so it belongs to what is being
        // listed. If /a/b/up links to /a, its device and inode match the open /a and the descent
        // ends there.
        if (!Dir || fstat(dirfd(Dir.get()), &Status) != 0 || IsOpen(Status))
            return;
        OpenFolders.emplace_back(Status.st_dev, Status.st_ino);
        while (const dirent* Entry = readdir(Dir.get())) {
            if (!Visit(Folder, *Entry))
                continue;
            View.SetStatus(std::to_string(Nodes.size()) + " files processed.\nWorking in " + Folder);
            View.ProcessEvents();
            if (View.AbortRequested()) {
                // The records go at once; outer folders stop at their own check after the nested
                // scan returns.
                Nodes.clear();
                View.AddLine(AbortedText);
                break;
            }
        }
        // Only folders on the current path are remembered, so one reached by two separate links is
        // scanned both times.
        OpenFolders.pop_back();
    }

    bool IsOpen(const struct stat& Status) const
    {
        for (const auto& [Device, Inode] : OpenFolders)
            if (Device == Status.st_dev && Inode == Status.st_ino)
                return true;
        return false;
    }

    // Handles one entry; false for the entries that the walk leaves out altogether.
    bool Visit(const std::string& Folder, const dirent& Entry)
    {
        std::string_view Name = Entry.d_name;
        // Tested before the hidden names, which also begin with a dot. True still leads to the
        // progress and abort check, which entries answered with false skip.
        if (Name == "." || Name == "..")
            return true;
        if (Name.front() == '.')
            return false;
        std::string Path = Folder + "/" + Entry.d_name;
        TEntryKind Kind = KindOf(Path, Entry.d_type);
        if (Kind == TEntryKind::Other)
            return false;
        // The checkfile is not hashed into itself; a folder of that name is passed over too.
        if (Name == CheckFileName)
            return true;
        if (Kind == TEntryKind::Folder)
            VisitFolder(Path, Name);
        else
            VisitFile(Path, Name);
        return true;
    }

    void VisitFolder(const std::string& Path, std::string_view Name)
    {
        View.AddLine("Folder: " + Path);
        // Paths below such a folder would contain its name, so nothing in it could be recorded
        // either.
        if (CheckfileCanHold(Name))
            ScanFolder(Path);
        else
            View.AddLine(UncarriableNameText);
    }

    void VisitFile(const std::string& Path, std::string_view Name)
    {
        View.AddLine("File: " + std::string(Name));
        // Tested before hashing, so that no time goes into a file that cannot be recorded.
        if (!CheckfileCanHold(Name)) {
            View.AddLine(UncarriableNameText);
            return;
        }
        std::string Sum;
        int32_t Code = HashOneFile(Path, Sum);
        // A file that cannot be hashed is reported and gets no record, and the walk goes on.
        if (Code != HashErrNone) {
            std::string Text;
            HashErrorText(Code, Text);
            View.AddLine(Text);
            return;
        }
        Nodes.push_back({Path, std::move(Sum)});
    }
};

} // namespace

void ScanFolder(const std::string& Folder, TMD5NodeArray& Nodes, OperationView& View,
                const FileHashFunction& HashOneFile)
{
    TWalk{Nodes, View, HashOneFile, {}}.ScanFolder(Folder);
}

TMakeOutcome MakeCheckfile(std::string& Folder, const TMakeSettings& Settings, OperationView& View)
{
    // Turns "/data/" into "/data", so that joined paths read "/data/x" and not "/data//x". The
    // caller's string is changed, and just one slash is taken off.
    if (!Folder.empty() && Folder.back() == '/')
        Folder.pop_back();
    TMD5NodeArray Nodes;
    if (!Folder.empty())
        ScanFolder(Folder, Nodes, View, Settings.HashOneFile);
    View.SetStatus("");
    // Must come before the test for no files: an aborted walk also leaves the list empty and would
    // be reported as NoFiles.
    if (View.AbortRequested())
        return {TMakeResult::Aborted, ""};
    if (Nodes.empty())
        return {TMakeResult::NoFiles, NoFilesText};
    View.SetStatus("Generating check file...");
    View.ProcessEvents();
    std::string ErrorText;
    // The clock is read after the walk, so the time passed on is that of writing and not of the
    // start.
    if (!WriteCheckfile(Folder, Settings.VersionText, Settings.Clock(), Nodes, ErrorText))
        return {TMakeResult::WriteFailed, ErrorText};
    return {TMakeResult::Written, "Operation complete.  Check file saved to " + Folder + "/" + CheckFileName};
}
