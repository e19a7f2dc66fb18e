/*
 * Runs the update of one folder's checkfile and presents what happens as lines or JSON objects.
 * RunUpdate first tests the folder and whether the list can be written, then hands the work to
 * UpdateCheckfile. That call reports through two routes into the same view: operation events go to
 * Report, changed files to Change by way of a callback. The outcome then selects the summary and
 * the exit status, with the problems the view has seen turning a written checkfile into
 * ExitFailed.
 */
#include "cli/UpdateCommand.h"

#include "cli/ConsoleView.h"
#include "cli/ExitStatus.h"
#include "cli/HistoryReport.h"
#include "cli/JsonResults.h"
#include "cli/TerminalText.h"
#include "core/ChosenFolder.h"
#include "core/History.h"
#include "core/UpdateOperation.h"
#include "core/WindowLines.h"
#include "hash/CryptoAPI.h"
#include "resources/VersionInfo.h"

#include <cstring>

namespace {

// Changes and problems as lines, or as JSON objects; a problem follows the entry it
// concerns. The folders and unchanged files are not listed.
class TUpdateView final : public TConsoleView {
public:
    TUpdateView(TConsole& Console, bool Json, bool Quiet) : TConsoleView(Console, {}), FJson(Json), FQuiet(Quiet) {}

    bool ProblemsShown() const { return FProblems; }

    void Report(const TOperationEvent& Event) override
    {
        if (std::holds_alternative<TFileListed>(Event) || std::holds_alternative<TFolderEntered>(Event)) {
            // Held back instead of printed: only a problem brings the entry out, and the next file
            // or folder overwrites it.
            FEntry = Event;
        } else if (const auto* File = std::get_if<TFileHashed>(&Event)) {
            // Counted before the error code is looked at, so a file that could not be hashed still
            // advances the progress.
            FileDone();
            if (File->Code != HashErrNone)
                ShowProblem(File->Path, Event);
        } else if (const auto* LeftOut = std::get_if<TLeftOut>(&Event)) {
            ShowProblem(LeftOut->Path, Event);
        } else if (const auto* Bytes = std::get_if<TBytesHashed>(&Event)) {
            BytesHashed(Bytes->BytesHashed);
        } else if (std::holds_alternative<TAborted>(Event) && !FJson) {
            PrintStopped();
        }
    }

    void Change(TFileChange Change, const std::string& Path)
    {
        if (FJson)
            Print(ChangeJson(Change, Path));
        else if (!FQuiet)
            Print(ChangeLine(Change, TerminalSafe(Path)));
    }

private:
    // FQuiet is not consulted, so problems are shown in quiet mode too. FProblems is set for both
    // output forms, because the exit status depends on it.
    void ShowProblem(const std::string& Path, const TOperationEvent& Event)
    {
        FProblems = true;
        if (FJson) {
            Print(LeftOutJson(Path, LineOf(Event)));
            return;
        }
        // The entry is printed once, ahead of its first problem. After the reset, a second problem
        // for the same entry prints only its own line.
        if (FEntry)
            PrintLines(*FEntry);
        FEntry.reset();
        PrintLines(Event);
    }

    const bool FJson;
    const bool FQuiet;
    bool FProblems = false;
    std::optional<TOperationEvent> FEntry;
};

} // namespace

int RunUpdate(const TInvocation& Invocation, TConsole& Console)
{
    const std::string& Folder = Invocation.Operands.front();
    // This return comes before the view exists, so even with --json the message goes to standard
    // error and no summary object is printed.
    if (const int Error = FolderError(Folder)) {
        Console.Err << "vloom: " << TerminalSafe(Folder) << ": " << std::strerror(Error) << '\n';
        return ExitTrouble;
    }
    TUpdateView View(Console, Invocation.Json, Invocation.Quiet);
    TUpdateSettings Settings;
    Settings.Make.VersionText = FileVersion();
    Settings.Make.Clock = Console.Clock;
    Settings.Make.Jobs = Invocation.Jobs;
    // The callbacks hold View and HistoryPath by reference, so both have to outlive the call of
    // UpdateCheckfile.
    Settings.OnChange = [&View](TFileChange Change, const std::string& Path) { View.Change(Change, Path); };
    const std::string Walked = NormalisedFolder(Folder);
    const std::string HistoryPath = HistoryPathFor(CheckfilePathIn(Walked));
    Settings.OnHistoryProblem = [&](const std::string& Problem) {
        View.PrintError(HistoryWarning(TerminalSafe(HistoryPath), Problem));
    };
    TListTarget List;
    List.Path = CheckfilePathIn(Walked);
    // Ends a run that wrote no checkfile and passes Status through, so that callers can return it
    // directly. The progress line is ended first, before other text is written. An interruption
    // gets no message on standard error here, since Report already handles TAborted; the JSON
    // summary carries the text in every case.
    const auto Failed = [&](const std::string& Text, int Status, const TUpdateCounts& Counts) {
        View.EndProgress();
        if (Status == ExitTrouble || Status == ExitInternalError)
            Console.Err << "vloom: " << TerminalSafe(Text) << '\n';
        if (Invocation.Json)
            View.Print(UpdateSummaryJson(Counts, List.Path, Text));
        return Status;
    };
    TDestinationKind Destination = TDestinationKind::File;
    // Asked before any file is read, so that an unwritable destination is reported at once and not
    // after the hashing. The counts are still empty then.
    if (std::string Error; !CanWriteList(List, Destination, Error))
        return Failed(Error, ExitTrouble, {});
    const TUpdateOutcome Outcome = UpdateCheckfile(Walked, Settings, View);
    switch (Outcome.Make.Result) {
    case TMakeResult::Aborted:
        return Failed(View.StoppedText(), ExitInterrupted(Console.CaughtSignal()), Outcome.Counts);
    case TMakeResult::NoFiles:
    case TMakeResult::WriteFailed:
        return Failed(MakeFailureText(Outcome.Make), ExitTrouble, Outcome.Counts);
    case TMakeResult::InternalError:
        return Failed(MakeFailureText(Outcome.Make) + "; nothing was written", ExitInternalError, Outcome.Counts);
    case TMakeResult::Written:
        View.EndProgress();
        if (Invocation.Json) {
            View.Print(UpdateSummaryJson(Outcome.Counts, Outcome.Make.CheckfilePath));
        } else {
            View.Print(UpdateCountsLine(Outcome.Counts));
            View.Print(CheckfileSavedLine(Outcome.Make.CheckfilePath, TerminalSafe));
        }
        break;
    }
    // Reached only after a checkfile was written; files that were left out or failed to hash still
    // make the status ExitFailed.
    return View.ProblemsShown() ? ExitFailed : ExitSuccess;
}
