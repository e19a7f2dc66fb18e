#include "cli/MakeCommand.h"

#include "cli/ConsoleView.h"
#include "cli/ExitStatus.h"
#include "cli/HistoryReport.h"
#include "cli/JsonResults.h"
#include "cli/TerminalText.h"
#include "core/ChosenFolder.h"
#include "core/FolderWalk.h"
#include "core/History.h"
#include "core/MakeOperation.h"
#include "core/UpdateOperation.h"
#include "core/WindowLines.h"
#include "hash/CryptoAPI.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "resources/VersionInfo.h"

#include <cstring>
#include <type_traits>

namespace {

constexpr char StandardOutputName[] = "-";
// A list that went into a stream (standard output, a FIFO, a terminal) was not saved anywhere.
constexpr char StreamWrittenLine[] = "Operation complete.";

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

    // Error: why no list was written, if none was.
    void PrintSummary(const std::string& ListPath, const std::string& Error = "")
    {
        Print(MakeSummaryJson(FHashed, FLeftOut, ListPath, Error));
    }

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

    template <typename TOther>
    void Show(const TOther&, const TOperationEvent&)
    {
    }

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

// The list Invocation asks for: the checkfile in the walked folder unless --output names
// a file, or "-" for standard output.
TListTarget ListTargetOf(const TInvocation& Invocation, const std::string& Walked, TConsole& ListConsole)
{
    TListTarget Target;
    Target.Named = !Invocation.Output.empty();
    Target.Path = Target.Named ? Invocation.Output : CheckfilePathIn(Walked);
    Target.Format = Invocation.Format == TMakeFormat::Md5sum ? TListFormat::Md5sum : TListFormat::Checkfile;
    if (Invocation.Output == StandardOutputName) {
        Target.Stream = &ListConsole.Out;
        // Standard output redirected into the walked folder must not list itself.
        Target.StreamFile = ListConsole.OutFile;
    }
    return Target;
}

// Whether Path names anything, a link that leads nowhere too.
bool Exists(const std::string& Path)
{
    TFileFacts Facts;
    return FactsOfPath(Path, Facts) || IsLink(Path);
}

// The make itself; with a history beside the folder's checkfile, one that keeps it current
// and goes on from an attempt that was stopped.
template <typename TView>
TMakeOutcome MakeList(const TMakeSettings& Settings, TView& View, const std::string& Walked)
{
    const std::string HistoryPath = HistoryPathFor(CheckfilePathIn(Walked));
    if (Settings.List.Named || Settings.List.Format != TListFormat::Checkfile || !Exists(HistoryPath))
        return MakeCheckfile(Walked, Settings, View);
    TUpdateSettings Update;
    Update.Make = Settings;
    Update.TrustAgreeing = false;
    Update.CreateHistory = false;
    Update.OnHistoryProblem = [&](const std::string& Problem) {
        View.PrintError(HistoryWarning(TerminalSafe(HistoryPath), Problem));
    };
    return UpdateCheckfile(Walked, Update, View).Make;
}

template <typename TView>
int Make(const TInvocation& Invocation, TConsole& Console, TView& View, const std::string& Walked,
         const TListTarget& List)
{
    constexpr bool Json = std::is_same_v<TView, TMakeJsonView>;
    TMakeSettings Settings;
    Settings.VersionText = FileVersion();
    Settings.Clock = Console.Clock;
    Settings.Jobs = Invocation.Jobs;
    Settings.List = List;
    // Ends a run that wrote no list; a stopped run has told so on its lines already.
    const auto Failed = [&](const std::string& Text, int Status) {
        View.EndProgress();
        if (Status == ExitTrouble || Status == ExitInternalError)
            Console.Err << "vloom: " << TerminalSafe(Text) << '\n';
        if constexpr (Json)
            View.PrintSummary(Settings.List.Path, Text);
        return Status;
    };
    // A list that cannot be written is told before the tree is read, not after.
    TDestinationKind Destination = TDestinationKind::File;
    if (std::string Error; !CanWriteList(Settings.List, Destination, Error))
        return Failed(Error, ExitTrouble);
    const TMakeOutcome Outcome = MakeList(Settings, View, Walked);
    switch (Outcome.Result) {
    case TMakeResult::Aborted:
        return Failed(View.StoppedText(), ExitInterrupted(Console.CaughtSignal()));
    case TMakeResult::NoFiles:
    case TMakeResult::WriteFailed:
        return Failed(MakeFailureText(Outcome), ExitTrouble);
    case TMakeResult::InternalError:
        return Failed(MakeFailureText(Outcome) + "; nothing was written", ExitInternalError);
    case TMakeResult::Written:
        if constexpr (Json)
            View.PrintSummary(Outcome.CheckfilePath);
        else if (Destination == TDestinationKind::Stream)
            View.Print(StreamWrittenLine);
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
    const TListTarget List = ListTargetOf(Invocation, Walked, Console);
    if (Invocation.Json) {
        TMakeJsonView View(Console, Walked, List);
        return Make(Invocation, Console, View, Walked, List);
    }
    // With the list on standard output, the listing and the results go to standard error.
    const bool ListOnOut = Invocation.Output == StandardOutputName;
    TConsole Shown{ListOnOut ? Console.Err : Console.Out,
                   Console.Err,
                   Console.In,
                   Console.Progress,
                   ListOnOut ? Console.Progress != nullptr : Console.OutSharesTerminal,
                   Console.CaughtSignal,
                   Console.Clock,
                   Console.OutFile};
    TMakeView View(Shown, Walked, List, Invocation.Quiet);
    return Make(Invocation, Shown, View, Walked, List);
}
