#include "MakeCommand.h"

#include "ConsoleView.h"
#include "ExitStatus.h"
#include "FolderWalk.h"
#include "MakeOperation.h"
#include "OperationLines.h"
#include "VersionInfo.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// The walk's lines: "Folder: " and "File: " list entries; any other line but the abort
// notice tells of a problem with the entry listed just before it. Quiet, the listing is
// held back and shown only as the context of a problem, with the folder it happened in.
class TMakeView final : public TConsoleView {
public:
    TMakeView(TConsole& TheConsole, const std::string& WalkedFolder, bool QuietMode)
        : TConsoleView(TheConsole, [WalkedFolder](const auto& OnFile) { ForEachWalkedFile(WalkedFolder, OnFile); }),
          Quiet(QuietMode), CurrentFolder(WalkedFolder), ShownFolder(WalkedFolder)
    {
    }

    bool ProblemsShown() const { return Problems; }

    void AddLine(const std::string& Line) override
    {
        const bool IsFolder = Line.starts_with(FolderPrefix);
        const bool IsFile = Line.starts_with(FilePrefix);
        if (IsFile) {
            // A file is listed just before it is hashed, so the one before it is done.
            if (FileListed)
                FileDone();
            FileListed = true;
        }
        if (IsFolder)
            CurrentFolder = Line.substr(std::strlen(FolderPrefix));
        if (IsFolder || IsFile) {
            if (Quiet)
                HeldEntry = Line;
            else
                Print(Line);
            return;
        }
        if (Line != AbortedText) {
            Problems = true;
            if (Quiet)
                ShowContext();
        }
        Print(Line);
    }

    void SetStatus(const std::string& Text) override
    {
        TConsoleView::SetStatus(Text);
        const std::size_t Mark = Text.find(StatusFolderMark);
        if (Mark != std::string::npos)
            CurrentFolder = Text.substr(Mark + std::strlen(StatusFolderMark));
    }

private:
    // The entry a problem is about, after the folder it lies in unless that was shown last.
    void ShowContext()
    {
        if (HeldEntry.empty())
            return;
        if (HeldEntry.starts_with(FilePrefix) && CurrentFolder != ShownFolder)
            Print(FolderPrefix + CurrentFolder);
        ShownFolder = HeldEntry.starts_with(FolderPrefix) ? HeldEntry.substr(std::strlen(FolderPrefix)) : CurrentFolder;
        Print(HeldEntry);
        HeldEntry.clear();
    }

    const bool Quiet;
    bool Problems = false;
    bool FileListed = false;
    // The folder whose entries the walk is at: entered with its "Folder: " line, and
    // named by the status after each of its entries.
    std::string CurrentFolder;
    std::string ShownFolder;
    std::string HeldEntry;
};

} // namespace

int RunMake(const TInvocation& Invocation, TConsole& Console)
{
    std::string Folder = Invocation.Operands.front();
    struct stat Status {};
    const int Error = stat(Folder.c_str(), &Status) != 0 ? errno : S_ISDIR(Status.st_mode) ? 0 : ENOTDIR;
    if (Error != 0) {
        Console.Err << "vloom: " << Folder << ": " << std::strerror(Error) << '\n';
        return ExitTrouble;
    }
    TMakeSettings Settings;
    Settings.VersionText = FileVersion();
    Settings.Clock = Console.Clock;
    Settings.Jobs = Invocation.Jobs;
    std::string WalkedFolder = Folder;
    if (!WalkedFolder.empty() && WalkedFolder.back() == '/')
        WalkedFolder.pop_back();
    TMakeView View(Console, WalkedFolder, Invocation.Quiet);
    const TMakeOutcome Outcome = MakeCheckfile(Folder, Settings, View);
    switch (Outcome.Result) {
    case TMakeResult::Aborted:
        View.EndProgress();
        return ExitInterrupted(Console.CaughtSignal());
    case TMakeResult::NoFiles:
    case TMakeResult::WriteFailed:
        View.EndProgress();
        Console.Err << "vloom: " << Outcome.Text << '\n';
        return ExitTrouble;
    case TMakeResult::Written:
        View.Print(Outcome.Text);
        break;
    }
    return View.ProblemsShown() ? ExitFailed : ExitSuccess;
}
