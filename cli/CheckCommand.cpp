#include "cli/CheckCommand.h"

#include "cli/ConsoleView.h"
#include "cli/ExitStatus.h"
#include "cli/JsonResults.h"
#include "cli/TerminalText.h"
#include "core/CheckOperation.h"
#include "core/ChosenFolder.h"
#include "core/FileErrorText.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr char StandardInputName[] = "-";
constexpr char NoRecordText[] = "no file in the list lies there";

// How the check shows itself: the window's lines, JSON objects, or nothing at all.
enum class TCheckOutput { Lines, Json, Silent };

struct TCheckShow {
    TCheckOutput Output = TCheckOutput::Lines;
    bool Quiet = false;         // only problems and the summary
    bool Warn = false;          // name the lines that are not records
    bool IgnoreMissing = false; // files that do not exist do not show
};

TCheckShow ShowFor(const TInvocation& Invocation)
{
    TCheckShow Show;
    Show.Output = Invocation.Status ? TCheckOutput::Silent : Invocation.Json ? TCheckOutput::Json : TCheckOutput::Lines;
    Show.Quiet = Invocation.Quiet;
    Show.Warn = Invocation.Warn;
    Show.IgnoreMissing = Invocation.IgnoreMissing;
    return Show;
}

// The files ahead for the progress line; a list from standard input cannot be read twice.
TFileEnumeration FilesAhead(const std::string& ListName, const TCheckSettings& Settings)
{
    if (Settings.Input)
        return {};
    return [ListName, Settings](const auto& OnFile, const auto& KeepGoing) {
        ForEachCheckedFile(ListName, Settings, OnFile, KeepGoing);
    };
}

// The opening line and a line (or object) per record, the paths that select none, an
// audit's findings, then the summary.
class TCheckView final : public TConsoleView {
public:
    TCheckView(TConsole& Console, const std::string& ListName, const TCheckSettings& Settings, const TCheckShow& Show)
        : TConsoleView(Console, FilesAhead(ListName, Settings)), FListName(ListName), FShow(Show)
    {
    }

    void Report(const TOperationEvent& Event) override
    {
        if (const auto* Record = std::get_if<TRecordChecked>(&Event)) {
            FileDone();
            ShowRecord(*Record, Event);
        } else if (const auto* Bytes = std::get_if<TBytesHashed>(&Event)) {
            BytesHashed(Bytes->BytesHashed);
        } else if (const auto* Line = std::get_if<TUnreadableLine>(&Event)) {
            if (FShow.Warn)
                PrintError("vloom: " + TerminalSafe(FListName) + ": line " + std::to_string(Line->LineNumber)
                           + ": not a record");
        } else if (const auto* Unmatched = std::get_if<TUnmatchedPath>(&Event)) {
            ShowUnmatched(Unmatched->Path);
        } else if (const auto* Unlisted = std::get_if<TUnlisted>(&Event)) {
            if (FShow.Output == TCheckOutput::Lines)
                PrintLines(Event);
            else if (FShow.Output == TCheckOutput::Json)
                Print(UnlistedJson(Unlisted->Path));
        } else if (const auto* Folder = std::get_if<TUnsearchedFolder>(&Event)) {
            if (FShow.Output == TCheckOutput::Lines)
                PrintLines(Event);
            else if (FShow.Output == TCheckOutput::Json)
                PrintError("vloom: " + TerminalSafe(Folder->Path) + ": cannot be searched for new files");
        } else if (const auto* Summary = std::get_if<TCheckSummary>(&Event)) {
            ShowSummary(*Summary);
        } else if (std::holds_alternative<TCheckStarted>(Event)) {
            if (FShow.Output == TCheckOutput::Lines && !FShow.Quiet)
                PrintLines(Event);
        } else if (std::holds_alternative<TAborted>(Event)) {
            if (FShow.Output == TCheckOutput::Lines)
                PrintStopped();
        }
    }

private:
    // A path the check was limited to that selects no record.
    void ShowUnmatched(const std::string& Path)
    {
        if (FShow.Output == TCheckOutput::Lines)
            PrintError("vloom: " + TerminalSafe(Path) + ": " + NoRecordText);
        else if (FShow.Output == TCheckOutput::Json)
            Print(UnmatchedJson(Path, NoRecordText));
    }

    void ShowRecord(const TRecordChecked& Record, const TOperationEvent& Event)
    {
        if ((Record.Missing && FShow.IgnoreMissing) || (FShow.Quiet && Record.Outcome == TRecordOutcome::Match))
            return;
        if (FShow.Output == TCheckOutput::Lines)
            PrintLines(Event);
        else if (FShow.Output == TCheckOutput::Json)
            Print(CheckedJson(Record));
    }

    void ShowSummary(const TCheckSummary& Summary)
    {
        if (FShow.Output == TCheckOutput::Lines)
            PrintLines(Summary);
        else if (FShow.Output == TCheckOutput::Json)
            Print(CheckSummaryJson(Summary));
    }

    const std::string FListName;
    const TCheckShow FShow;
};

} // namespace

int RunCheck(const TInvocation& Invocation, TConsole& Console)
{
    const std::string& ListName = Invocation.Operands.front();
    // Every record would name the same cause: say it once.
    if (const int Error = Invocation.Base.empty() ? 0 : FolderError(Invocation.Base)) {
        Console.Err << "vloom: " << TerminalSafe(Invocation.Base) << ": " << std::strerror(Error) << '\n';
        return ExitTrouble;
    }
    TCheckSettings Settings;
    Settings.Jobs = Invocation.Jobs;
    Settings.Base = Invocation.Base;
    Settings.Selected = Invocation.Paths;
    Settings.IgnoreMissing = Invocation.IgnoreMissing;
    Settings.Audit = Invocation.Audit;
    Settings.Shard = Invocation.Shard;
    if (ListName == StandardInputName) {
        if (!Console.In) {
            Console.Err << "vloom: " << CannotOpenFileText(ListName, SystemErrorText(EBADF)) << '\n';
            return ExitTrouble;
        }
        Settings.Input = Console.In;
    }
    TCheckView View(Console, ListName, Settings, ShowFor(Invocation));
    const TCheckOutcome Outcome = CheckFiles(ListName, View, Settings);
    // A stopped check gives no verdict; --json still ends with its summary, which says why.
    const auto Stopped = [&] {
        View.EndProgress();
        if (Invocation.Json)
            View.Print(CheckSummaryJson({}, View.StoppedText()));
        return ExitInterrupted(Console.CaughtSignal());
    };
    // A list on standard input whose read a stop interrupted ends as stopped, not unreadable.
    if (Outcome.Result == TCheckResult::Aborted
        || (Outcome.Result == TCheckResult::CannotOpen && Console.CaughtSignal() != 0))
        return Stopped();
    if (Outcome.Result == TCheckResult::CannotOpen || Outcome.Result == TCheckResult::InternalError) {
        View.EndProgress();
        Console.Err << "vloom: " << TerminalSafe(Outcome.ErrorText) << '\n';
        if (Invocation.Json)
            View.Print(CheckSummaryJson({}, Outcome.ErrorText));
        return Outcome.Result == TCheckResult::CannotOpen ? ExitTrouble : ExitInternalError;
    }
    return Outcome.Summary.AllMatched ? ExitSuccess : ExitFailed;
}
