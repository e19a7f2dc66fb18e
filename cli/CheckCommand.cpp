/*
 * Carries a check from parsed arguments to an exit status. RunCheck fills the settings, opens the
 * history beside the list where one applies, and gives CheckFiles a TCheckView, whose Report turns
 * the operation's events into text lines, JSON objects or silence. RunCheck owns the history, and
 * both the rolling choice and the view use it: the choice is drawn before the check starts, tested
 * records are passed to it as they arrive, and it is finished when the summary comes. Outcomes
 * that give no verdict are reported by RunCheck itself, once the progress line is gone.
 */
#include "cli/CheckCommand.h"

#include "cli/ConsoleView.h"
#include "cli/ExitStatus.h"
#include "cli/HistoryReport.h"
#include "cli/JsonResults.h"
#include "cli/TerminalText.h"
#include "core/CheckHistory.h"
#include "core/CheckOperation.h"
#include "core/ChosenFolder.h"
#include "core/FileErrorText.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_set>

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
    // Status is asked first, so it wins over Json.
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
    // Captured by value, because the view's meter keeps this function after the constructor's
    // arguments are done with. The copy is taken when the view is built, so Settings must be
    // complete by then, Chosen included, or the files ahead would be counted from another
    // selection than the one tested.
    return [ListName, Settings](const auto& OnFile, const auto& KeepGoing) {
        ForEachCheckedFile(ListName, Settings, OnFile, KeepGoing);
    };
}

// The opening line and a line (or object) per record, the paths that select none, an
// audit's findings, then the summary.
class TCheckView final : public TConsoleView {
public:
    TCheckView(TConsole& Console, const std::string& ListName, const TCheckSettings& Settings, const TCheckShow& Show,
               TCheckHistory* History)
        : TConsoleView(Console, FilesAhead(ListName, Settings)), FListName(ListName), FShow(Show), FHistory(History)
    {
    }

    // Tells once that the history cannot be used.
    void WarnAboutHistory()
    {
        // Called before the check, after each record and after Finish, so a history that becomes
        // unusable midway is reported at that point. The flag keeps later calls quiet.
        if (FHistoryWarned || !FHistory || FHistory->Usable() || FShow.Output == TCheckOutput::Silent)
            return;
        FHistoryWarned = true;
        // A history that does not exist gets this far only in a rolling check; RunCheck drops it
        // otherwise.
        const std::string Problem = FHistory->Exists() ? FHistory->Problem() : "no history (vloom update makes one)";
        PrintError(HistoryWarning(TerminalSafe(HistoryPathFor(FListName)), Problem));
    }

    void Report(const TOperationEvent& Event) override
    {
        if (const auto* Record = std::get_if<TRecordChecked>(&Event)) {
            // Counted before ShowRecord decides what to print, so matches hidden by Quiet and
            // ignored missing files still move the progress on.
            FileDone();
            ShowRecord(*Record, Event);
        } else if (const auto* Bytes = std::get_if<TBytesHashed>(&Event)) {
            BytesHashed(Bytes->BytesHashed);
        } else if (const auto* Line = std::get_if<TUnreadableLine>(&Event)) {
            // Goes to standard error, which leaves standard output one JSON object a line.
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
            // Under Json this is a diagnostic and not an object, unlike an unlisted file.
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
            // For Json, RunCheck reports the stop in the closing summary object.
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
        // The history hears of the record before the filters below, so a record that is not shown
        // still counts as tested. Without a usable history the finding stays at its default.
        const TMismatchFinding Finding = FHistory && FHistory->Usable() ? FHistory->Tested(Record) : TMismatchFinding{};
        WarnAboutHistory();
        // With Quiet, a match prints nothing but a mismatch does; a missing file is hidden only by
        // IgnoreMissing.
        if ((Record.Missing && FShow.IgnoreMissing) || (FShow.Quiet && Record.Outcome == TRecordOutcome::Match))
            return;
        if (FShow.Output == TCheckOutput::Lines) {
            PrintLines(Event);
            if (const std::string Cause = MismatchCauseLine(Finding, TerminalSafe(Record.Path)); !Cause.empty())
                Print(Cause);
        } else if (FShow.Output == TCheckOutput::Json) {
            // Declared here because CheckedJson is given its address; null tells it that there is
            // no cause to add.
            TJsonObject Cause;
            Print(CheckedJson(Record, MismatchCauseJson(Finding, Cause) ? &Cause : nullptr));
        }
    }

    void ShowSummary(const TCheckSummary& Summary)
    {
        std::optional<TVerifiedShares> Shares;
        if (FHistory && FHistory->Usable()) {
            // Finish can itself leave the history unusable. The shares are then dropped, so that
            // no figures are printed from it, and the warning follows unless it was already given.
            Shares = FHistory->Finish();
            if (!FHistory->Usable())
                Shares.reset();
            WarnAboutHistory();
            if (FHistory->Disagreeing() > 0 && FShow.Output != TCheckOutput::Silent)
                PrintError(HistoryWarning(TerminalSafe(HistoryPathFor(FListName)),
                                          std::to_string(FHistory->Disagreeing())
                                              + " entries disagree with the checkfile and were ignored (vloom "
                                                "update refreshes them)",
                                          false));
        }
        if (FShow.Output == TCheckOutput::Lines) {
            PrintLines(Summary);
            if (Shares)
                Print(VerifiedLine(*Shares));
        } else if (FShow.Output == TCheckOutput::Json) {
            // The shares come before the summary here, so that the summary is the last object; as
            // text they follow it.
            if (Shares)
                Print(VerifiedJson(*Shares));
            Print(CheckSummaryJson(Summary));
        }
    }

    const std::string FListName;
    const TCheckShow FShow;
    TCheckHistory* const FHistory;
    bool FHistoryWarned = false;
};

// A rolling check tests the records the history chooses, until its time is up.
std::function<bool(const std::string& Path)> RollingChoice(TCheckHistory& History, const TInvocation& Invocation)
{
    TRollingBudget Budget;
    Budget.Percent = Invocation.OldestPercent;
    Budget.Bytes = Invocation.BudgetBytes;
    Budget.Seconds = Invocation.BudgetSeconds;
    // Without a limit or a usable history there is nothing to choose from, and the caller gets an
    // empty function.
    if (!Budget.Limited() || !History.Usable())
        return {};
    // Shared, because the function is copied along with the settings: the check and the progress
    // count then read one set.
    auto Chosen = std::make_shared<const std::unordered_set<std::string>>(History.Rolling(Budget));
    // The time starts here, before the first file. With a budget of 60 seconds, a chosen path
    // asked about after 59 is accepted, and from 60 on every path is refused.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Budget.Seconds);
    // Without this test, a budget of 0 seconds would put the deadline at the present moment and
    // refuse every path.
    const bool Timed = Budget.Seconds > 0;
    return [Chosen, Deadline, Timed](const std::string& Path) {
        return Chosen->contains(Path) && (!Timed || std::chrono::steady_clock::now() < Deadline);
    };
}

} // namespace

int RunCheck(const TInvocation& Invocation, TConsole& Console)
{
    // Needs at least one operand: front() on an empty vector is undefined.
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
        // A set Input also makes FilesAhead return no enumeration.
        Settings.Input = Console.In;
    }
    // The history beside the list tells edits from damage; with another base folder or a
    // list on standard input it would speak of other files.
    std::optional<TCheckHistory> History;
    const bool Rolling = Invocation.OldestPercent > 0 || Invocation.BudgetBytes > 0 || Invocation.BudgetSeconds > 0;
    if (ListName != StandardInputName && Invocation.Base.empty()) {
        History.emplace(ListName, Console.Clock);
        // An ordinary check does without a missing history silently. A rolling one keeps the
        // object, so that the view can warn that there is none.
        if (!History->Exists() && !Rolling)
            History.reset();
    }
    // Must come before the view is built, which copies Settings for its progress count.
    if (History)
        Settings.Chosen = RollingChoice(*History, Invocation);
    // The view keeps a pointer into History, which is declared earlier and therefore outlives it.
    TCheckView View(Console, ListName, Settings, ShowFor(Invocation), History ? &*History : nullptr);
    View.WarnAboutHistory();
    const TCheckOutcome Outcome = CheckFiles(ListName, View, Settings);
    // A stopped check gives no verdict; --json still ends with its summary, which says why.
    const auto Stopped = [&] {
        View.EndProgress();
        if (Invocation.Json)
            View.Print(CheckSummaryJson({}, View.StoppedText()));
        // The status is 128 plus the signal: signal 2 gives 130.
        return ExitInterrupted(Console.CaughtSignal());
    };
    // A list on standard input whose read a stop interrupted ends as stopped, not unreadable.
    if (Outcome.Result == TCheckResult::Aborted
        || (Outcome.Result == TCheckResult::CannotOpen && Console.CaughtSignal() != 0))
        return Stopped();
    if (Outcome.Result == TCheckResult::CannotOpen || Outcome.Result == TCheckResult::InternalError) {
        // Console.Err is written directly below, past the view's PrintError, so the progress line
        // has to be removed first.
        View.EndProgress();
        Console.Err << "vloom: " << TerminalSafe(Outcome.ErrorText) << '\n';
        // JSON gets the error text as it is; only the line for the terminal goes through
        // TerminalSafe.
        if (Invocation.Json)
            View.Print(CheckSummaryJson({}, Outcome.ErrorText));
        return Outcome.Result == TCheckResult::CannotOpen ? ExitTrouble : ExitInternalError;
    }
    return Outcome.Summary.AllMatched ? ExitSuccess : ExitFailed;
}
