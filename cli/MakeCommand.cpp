#include "MakeCommand.h"

#include "ConsoleView.h"
#include "ExitStatus.h"
#include "ChosenFolder.h"
#include "CryptoAPI.h"
#include "FolderWalk.h"
#include "JsonResults.h"
#include "MakeOperation.h"
#include "TerminalText.h"
#include "VersionInfo.h"
#include "WindowLines.h"

#include <cstring>
#include <type_traits>

namespace {

constexpr char StandardOutputName[] = "-";

// The window's words for an event, on one line.
std::string LineOf(const TOperationEvent& Event)
{
    class TJoined final : public TLineSink {
    public:
        void AddLine(const std::string& Line) override { Text += Text.empty() ? Line : " " + Line; }
        void SetStatus(const std::string&) override {}
        std::string Text;
    } Joined;
    RenderWindowLines(Event, Joined);
    return Joined.Text;
}

// The files the make's own walk will hash, by its rules for the list.
TFileEnumeration FilesAhead(const std::string& Folder, const TListTarget& List)
{
    return [Folder, Rules = MakeWalkRules(Folder, List)](const auto& OnFile, const auto& KeepGoing) {
        ForEachWalkedFile(Folder, OnFile, KeepGoing, Rules);
    };
}

// --json: an object for every file hashed or left out, then the summary.
class TMakeJsonView final : public TConsoleView {
public:
    TMakeJsonView(TConsole& Console, const std::string& Folder, const TListTarget& List)
        : TConsoleView(Console, FilesAhead(Folder, List))
    {
    }

    bool ProblemsShown() const { return FLeftOut > 0; }

    void Report(const TOperationEvent& Event) override
    {
        if (const auto* File = std::get_if<TFileHashed>(&Event)) {
            FileDone();
            if (File->Code == HashErrNone) {
                ++FHashed;
                Print(HashedJson(File->Path, File->Digest));
            } else {
                ++FLeftOut;
                Print(LeftOutJson(File->Path, LineOf(Event)));
            }
        } else if (const auto* LeftOut = std::get_if<TLeftOut>(&Event)) {
            ++FLeftOut;
            Print(LeftOutJson(LeftOut->Path, LineOf(Event)));
        } else if (const auto* Bytes = std::get_if<TBytesHashed>(&Event)) {
            BytesHashed(Bytes->BytesHashed);
        }
    }

    void PrintSummary(const std::string& ListPath) { Print(MakeSummaryJson(FHashed, FLeftOut, ListPath)); }

private:
    uint64_t FHashed = 0;
    uint64_t FLeftOut = 0;
};

// Lists every folder and file met, and any problem after the entry it concerns. Quiet,
// the listing is held back and shown only as the context of a problem, with the folder
// it happened in.
class TMakeView final : public TConsoleView {
public:
    TMakeView(TConsole& Console, const std::string& Folder, const TListTarget& List, bool Quiet)
        : TConsoleView(Console, FilesAhead(Folder, List)), FQuiet(Quiet), FCurrentFolder(Folder), FShownFolder(Folder)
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

    void Show(const TBytesHashed& Bytes, const TOperationEvent&) { BytesHashed(Bytes.BytesHashed); }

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

// Where the list goes: ListConsole's standard output for "-".
TListTarget ListTargetOf(const TInvocation& Invocation, TConsole& ListConsole)
{
    TListTarget List;
    List.Path = Invocation.Output;
    List.Format = Invocation.Format == TMakeFormat::Md5sum ? TListFormat::Md5sum : TListFormat::Checkfile;
    if (Invocation.Output == StandardOutputName)
        List.Stream = &ListConsole.Out;
    return List;
}

template <typename TView>
int Make(const TInvocation& Invocation, TConsole& Console, TView& View, const std::string& Walked,
         const TListTarget& List)
{
    TMakeSettings Settings;
    Settings.VersionText = FileVersion();
    Settings.Clock = Console.Clock;
    Settings.Jobs = Invocation.Jobs;
    Settings.List = List;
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
    case TMakeResult::InternalError:
        View.EndProgress();
        Console.Err << "vloom: " << TerminalSafe(Outcome.Text) << "; nothing was written\n";
        return ExitInternalError;
    case TMakeResult::Written:
        if constexpr (std::is_same_v<TView, TMakeJsonView>)
            View.PrintSummary(Outcome.CheckfilePath);
        else
            View.Print(CheckfileSavedLine(Outcome.CheckfilePath, TerminalSafe));
        break;
    }
    return View.ProblemsShown() ? ExitFailed : ExitSuccess;
}

} // namespace

int RunMake(const TInvocation& Invocation, TConsole& Console)
{
    const std::string& Folder = Invocation.Operands.front();
    const int Error = FolderError(Folder);
    if (Error != 0) {
        Console.Err << "vloom: " << TerminalSafe(Folder) << ": " << std::strerror(Error) << '\n';
        return ExitTrouble;
    }
    const std::string Walked = NormalisedFolder(Folder);
    const TListTarget List = ListTargetOf(Invocation, Console);
    if (Invocation.Json) {
        TMakeJsonView View(Console, Walked, List);
        return Make(Invocation, Console, View, Walked, List);
    }
    // With the list on standard output, the listing and the results go to standard error.
    const bool ListOnOut = Invocation.Output == StandardOutputName;
    TConsole Shown{ListOnOut ? Console.Err : Console.Out, Console.Err, Console.In, Console.Progress,
                   ListOnOut ? Console.Progress != nullptr : Console.OutSharesTerminal, Console.CaughtSignal,
                   Console.Clock};
    TMakeView View(Shown, Walked, List, Invocation.Quiet);
    return Make(Invocation, Shown, View, Walked, List);
}
