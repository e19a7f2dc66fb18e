#include "CheckCommand.h"

#include "CheckOperation.h"
#include "ChosenFolder.h"
#include "ConsoleView.h"
#include "ExitStatus.h"
#include "FileErrorText.h"
#include "JsonResults.h"
#include "ListedFiles.h"
#include "TerminalText.h"

#include <cerrno>
#include <cstring>
#include <optional>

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
    bool HoldSummary = false;   // an audit adds its findings first
};

TCheckShow ShowFor(const TInvocation& Invocation)
{
    TCheckShow Show;
    Show.Output = Invocation.Status ? TCheckOutput::Silent : Invocation.Json ? TCheckOutput::Json : TCheckOutput::Lines;
    Show.Quiet = Invocation.Quiet;
    Show.Warn = Invocation.Warn;
    Show.IgnoreMissing = Invocation.IgnoreMissing;
    Show.HoldSummary = Invocation.Audit;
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

// The opening line and a line (or object) per record, then the summary, which an audit
// holds back to add its own findings first.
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
        } else if (const auto* Summary = std::get_if<TCheckSummary>(&Event)) {
            ShowUnmatched(Summary->Unmatched);
            if (FShow.HoldSummary)
                FSummary = *Summary;
            else
                ShowSummary(*Summary);
        } else if (std::holds_alternative<TCheckStarted>(Event)) {
            if (FShow.Output == TCheckOutput::Lines && !FShow.Quiet)
                PrintLines(Event);
        } else if (std::holds_alternative<TAborted>(Event)) {
            if (FShow.Output == TCheckOutput::Lines)
                PrintStopped();
        }
    }

    // The audit's findings, then the held summary, any of which rules out "all OK".
    void ShowAudit(const TAuditFindings& Findings)
    {
        for (const auto& [Folder, ErrorNumber] : Findings.UnreadableFolders) {
            if (FShow.Output == TCheckOutput::Lines) {
                PrintLines(TFolderEntered{Folder});
                PrintLines(TLeftOut{Folder, TLeftOutReason::FolderUnreadable, ErrorNumber});
            } else if (FShow.Output == TCheckOutput::Json) {
                PrintError("vloom: " + TerminalSafe(Folder) + ": cannot be searched for new files");
            }
        }
        for (const std::string& Path : Findings.Unlisted) {
            if (FShow.Output == TCheckOutput::Lines)
                Print("NEW: " + TerminalSafe(Path));
            else if (FShow.Output == TCheckOutput::Json)
                Print(UnlistedJson(Path));
        }
        if (!FSummary)
            return;
        FSummary->Unlisted = Findings.Unlisted.size();
        FSummary->UnreadableFolders = Findings.UnreadableFolders.size();
        ShowSummary(*FSummary);
    }

private:
    // Each path the check was limited to that selects no record.
    void ShowUnmatched(const std::vector<std::string>& Paths)
    {
        for (const std::string& Path : Paths) {
            if (FShow.Output == TCheckOutput::Lines)
                PrintError("vloom: " + TerminalSafe(Path) + ": " + NoRecordText);
            else if (FShow.Output == TCheckOutput::Json)
                Print(UnmatchedJson(Path, NoRecordText));
        }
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
    std::optional<TCheckSummary> FSummary;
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
    Settings.OtherFormats = true;
    Settings.Selected = Invocation.Paths;
    Settings.IgnoreMissing = Invocation.IgnoreMissing;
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
    bool AllMatched = Outcome.Tested > 0 && Outcome.Unreadable == 0 && Outcome.Mismatched == 0
                      && Outcome.UnreadableLines == 0 && Outcome.Unmatched.empty();
    if (Invocation.Audit) {
        const TAuditFindings Findings = AuditFolder(ListName, Invocation.Base, Invocation.Paths,
                                                    [&View] { return !View.AbortRequested(); });
        if (View.AbortRequested()) {
            View.Report(TAborted{});
            return Stopped();
        }
        View.ShowAudit(Findings);
        AllMatched = AllMatched && Findings.Unlisted.empty() && Findings.UnreadableFolders.empty();
    }
    return AllMatched ? ExitSuccess : ExitFailed;
}
