/*
 * Decides whether a path may take a list, and writes a regular file so that its old content stays
 * until the new one is complete. FindDestination yields the path; a TReplacementFile made for it
 * goes through Create, then Write as often as needed, then one Commit. Data passes through a
 * memory buffer into a temporary file in the target's folder, which takes the target's name at the
 * end.
 */
#include "core/ListDestination.h"

#include "core/CheckfileFormat.h"
#include "core/ChosenFolder.h"
#include "core/FileErrorText.h"

#include "platform/FileWriting.h"
#include "platform/Files.h"

#include <cerrno>
#include <utility>

namespace {

constexpr std::size_t WriteFlushSize = 64 * 1024;

bool Refuse(std::string& Description, std::string Text)
{
    Description = std::move(Text);
    return false;
}

std::string FolderOf(const std::string& Path)
{
    const std::string Folder = CheckfileFolder(Path);
    return Folder.empty() ? "." : NormalisedFolder(Folder);
}

} // namespace

bool FindDestination(const std::string& Path, bool FollowsLinks, TDestination& Destination, std::string& Description)
{
    TPathKind Kind{};
    if (const int Error = KindOfPath(Path, Kind); Error != 0) {
        // Nothing at the path yet is no error: it goes on as a File to be created.
        if (Error != ENOENT)
            return Refuse(Description, SystemErrorText(Error));
        Destination = {TDestinationKind::File, Path};
        return true;
    }
    if (Kind == TPathKind::Regular) {
        Destination = {TDestinationKind::File, Path};
        return true;
    }
    TFileKind Leads = Kind == TPathKind::Folder ? TFileKind::Folder : TFileKind::Other;
    if (FollowsLinks && Kind == TPathKind::Link) {
        if (!MayFollowLinks(Path))
            return Refuse(Description, SystemErrorText(EACCES));
        // The system resolves the links, those of /dev/fd and /proc that name pipes too.
        TFileFacts Facts;
        if (!FactsOfPath(Path, Facts)) {
            const int Error = errno;
            return Refuse(Description, Error == ENOENT ? "Symbolic link to a missing file" : SystemErrorText(Error));
        }
        Leads = Facts.Kind;
    } else if (Kind == TPathKind::Stream) {
        Leads = TFileKind::Stream;
    }
    if (Leads == TFileKind::Folder)
        return Refuse(Description, SystemErrorText(EISDIR));
    // Without FollowsLinks a link still counts as Other here and a FIFO as Stream, so both are
    // refused.
    if (!FollowsLinks)
        return Refuse(Description, "Not a regular file");
    if (Leads == TFileKind::Stream) {
        Destination = {TDestinationKind::Stream, Path};
        return true;
    }
    if (Leads != TFileKind::Regular)
        return Refuse(Description, "Not a regular file, FIFO or character device");
    // Only a followed link to a regular file gets this far. Its resolved path makes the rename
    // replace the real file and not the link.
    std::string Resolved = ResolvedPath(Path);
    if (Resolved.empty())
        return Refuse(Description, SystemErrorText(errno));
    Destination = {TDestinationKind::File, std::move(Resolved)};
    return true;
}

// FFolder is worked out from FTarget because Target has been moved from by then; this relies on
// FTarget being declared first.
TReplacementFile::TReplacementFile(std::string Target) : FTarget(std::move(Target)), FFolder(FolderOf(FTarget)) {}

// After a successful Commit both members are reset and nothing happens here. After a failure at
// any step the temporary file is removed and the target keeps its content.
TReplacementFile::~TReplacementFile()
{
    if (FFd >= 0)
        CloseWritten(FFd);
    if (!FTemporaryPath.empty())
        RemoveFile(FTemporaryPath);
}

bool TReplacementFile::Create()
{
    bool Exists = false;
    if (const int Protection = ReplaceableState(FTarget, Exists); Protection != 0) {
        errno = Protection;
        return false;
    }
    // A hidden name keeps it out of any walk of the same folder meanwhile.
    for (int Attempt = 0; Attempt < 100 && FFd < 0; ++Attempt) {
        // Only a name already taken leads to another attempt: process 4321 tries an ending of
        // "4321-0", then "4321-1", up to "4321-99".
        const std::string Name =
            std::string(".") + CheckFileName + "." + std::to_string(ProcessNumber()) + "-" + std::to_string(Attempt);
        std::string Candidate = PathInFolder(FFolder, Name);
        FFd = CreateNewFile(Candidate);
        if (FFd >= 0)
            FTemporaryPath = std::move(Candidate);
        else if (errno != EEXIST)
            return false;
    }
    if (FFd < 0) {
        errno = EEXIST;
        return false;
    }
    return !Exists || TakeOverPermissions(FFd, FTarget);
}

bool TReplacementFile::Write(const std::string& Data)
{
    // True may mean only that the data is buffered, so a full disk can show up at a later Write or
    // in Commit. With 65,000 bytes pending, 600 more pass the limit of 65,536 and are written out.
    FPending += Data;
    return FPending.size() < WriteFlushSize || Flush();
}

bool TReplacementFile::Flush()
{
    const bool Written = WriteWhole(FFd, FPending);
    FPending.clear();
    return Written;
}

bool TReplacementFile::Commit()
{
    // The data is synced before the rename, so that a crash cannot leave the target's name on a
    // file whose content never reached the disk.
    if (!Flush() || !SyncFile(FFd))
        return false;
    const int Closing = FFd;
    // Cleared before closing, so that the destructor does not close the descriptor again when this
    // fails.
    FFd = -1;
    if (!CloseWritten(Closing) || !ReplaceWith(FTemporaryPath, FTarget))
        return false;
    FTemporaryPath.clear();
    SyncFolder(FFolder);
    return true;
}

bool WriteWhole(int Fd, const std::string& Data)
{
    const char* Next = Data.data();
    std::size_t Left = Data.size();
    while (Left > 0) {
        const int64_t Written = WriteSome(Fd, Next, Left);
        if (Written <= 0) {
            // A write of nothing sets no errno and would repeat forever, so it ends as an I/O
            // error. A partial write goes on: 60 of 100 bytes taken leaves 40 to write from offset
            // 60.
            if (Written == 0)
                errno = EIO;
            return false;
        }
        Next += Written;
        Left -= static_cast<std::size_t>(Written);
    }
    return true;
}
