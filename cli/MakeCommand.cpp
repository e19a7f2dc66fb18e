#include "MakeCommand.h"

#include "ConsoleView.h"
#include "ExitStatus.h"
#include "ChosenFolder.h"
#include "FolderWalk.h"
#include "MakeOperation.h"
#include "TerminalText.h"
#include "VersionInfo.h"
#include "WindowLines.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <type_traits>

namespace {

// Lists every folder and file met, and any problem after the entry it concerns. Quiet,
// the listing is held back and shown only as the context of a problem, with the folder
// it happened in.
class TMakeView final : public TConsoleView {
public:
    TMakeView(TConsole& Console, const std::string& Folder, bool Quiet)
        : TConsoleView(Console,
                       [Folder](const auto& OnFile, const auto& KeepGoing) {
                           ForEachWalkedFile(Folder, OnFile, KeepGoing);
                       }),
          FQuiet(Quiet), FCurrentFolder(Folder), FShownFolder(Folder)
    {
    }

    bool ProblemsShown() const { return FProblems; }

    void Report(const TOperationEvent& Event) override
    {
        std::visit([this, &Event](const auto& E) { Show(E, Event); }, Event);
    }

private:
    void Show(const TFolderEntered& Folder, const TOperationEvent& Event)
    {
        FCurrentFolder = Folder.Path;
        ShowEntry(Event);
    }

    void Show(const TFileListed&, const TOperationEvent& Event) { ShowEntry(Event); }

    void Show(const TFileHashed& File, const TOperationEvent& Event)
    {
        FileDone();
        if (File.Code != 0)
            ShowProblem(Event);
    }

    void Show(const TLeftOut&, const TOperationEvent& Event) { ShowProblem(Event); }

    void Show(const TProgress& Progress, const TOperationEvent&)
    {
        if (Progress.Stage == TStage::Walking)
            FCurrentFolder = Progress.Path;
    }

    void Show(const TAborted&, const TOperationEvent&) { PrintStopped(); }

    template <typename TOther> void Show(const TOther&, const TOperationEvent&) {}

    void ShowEntry(const TOperationEvent& Event)
    {
        if (FQuiet)
            FHeldEntry = Event;
        else
            PrintLines(Event);
    }

    void ShowProblem(const TOperationEvent& Event)
    {
        FProblems = true;
        if (FQuiet)
            ShowContext();
        PrintLines(Event);
    }

    // The entry a problem is about, after the folder it lies in unless that was shown last.
    void ShowContext()
    {
        if (!FHeldEntry)
            return;
        if (std::holds_alternative<TFileListed>(*FHeldEntry) && FCurrentFolder != FShownFolder)
            PrintLines(TFolderEntered{FCurrentFolder});
        FShownFolder = FCurrentFolder;
        PrintLines(*FHeldEntry);
        FHeldEntry.reset();
    }

    const bool FQuiet;
    bool FProblems = false;
    // The folder whose entries the walk is at: entered with its folder event, and named
    // by the progress after each of its entries.
    std::string FCurrentFolder;
    std::string FShownFolder;
    std::optional<TOperationEvent> FHeldEntry;
};

} // namespace

int RunMake(const TInvocation& Invocation, TConsole& Console)
{
    const std::string& Folder = Invocation.Operands.front();
    struct stat Status {};
    const int Error = stat(Folder.c_str(), &Status) != 0 ? errno : S_ISDIR(Status.st_mode) ? 0 : ENOTDIR;
    if (Error != 0) {
        Console.Err << "vloom: " << TerminalSafe(Folder) << ": " << std::strerror(Error) << '\n';
        return ExitTrouble;
    }
    TMakeSettings Settings;
    Settings.VersionText = FileVersion();
    Settings.Clock = Console.Clock;
    Settings.Jobs = Invocation.Jobs;
    const std::string Walked = NormalisedFolder(Folder);
    TMakeView View(Console, Walked, Invocation.Quiet);
    const TMakeOutcome Outcome = MakeCheckfile(Walked, Settings, View);
    switch (Outcome.Result) {
    case TMakeResult::Aborted:
        View.EndProgress();
        return ExitInterrupted(Console.CaughtSignal());
    case TMakeResult::NoFiles:
    case TMakeResult::WriteFailed:
        View.EndProgress();
        Console.Err << "vloom: " << TerminalSafe(Outcome.Text) << '\n';
        return ExitTrouble;
    case TMakeResult::Written:
        View.Print(CheckfileSavedLine(Outcome.CheckfilePath, TerminalSafe));
        break;
    }
    return View.ProblemsShown() ? ExitFailed : ExitSuccess;
}
