#include "CheckCommand.h"

#include "CheckOperation.h"
#include "ConsoleView.h"
#include "ExitStatus.h"
#include "ListedFiles.h"
#include "TerminalText.h"

#include <optional>

namespace {

// The opening line and a line per record, then the summary, which an audit holds back
// to add its own findings first. Quiet, only problems and the summary show.
class TCheckView final : public TConsoleView {
public:
    TCheckView(TConsole& Console, const std::string& CheckfilePath, bool Quiet, bool HoldsSummary)
        : TConsoleView(Console,
                       [CheckfilePath](const auto& OnFile, const auto& KeepGoing) {
                           ForEachListedFile(CheckfilePath, OnFile, KeepGoing);
                       }),
          FQuiet(Quiet), FHoldSummary(HoldsSummary)
    {
    }

    void Report(const TOperationEvent& Event) override
    {
        if (const auto* Record = std::get_if<TRecordChecked>(&Event)) {
            FileDone();
            if (!(FQuiet && Record->Outcome == TRecordOutcome::Match))
                PrintLines(Event);
        } else if (const auto* Summary = std::get_if<TCheckSummary>(&Event)) {
            if (FHoldSummary)
                FSummary = *Summary;
            else
                PrintLines(Event);
        } else if (std::holds_alternative<TCheckStarted>(Event)) {
            if (!FQuiet)
                PrintLines(Event);
        } else if (std::holds_alternative<TAborted>(Event)) {
            PrintStopped();
        }
    }

    // The held summary with the audit's findings, any of which rules out "all OK".
    void PrintSummary(const TAuditFindings& Findings)
    {
        if (!FSummary)
            return;
        FSummary->Unlisted = Findings.Unlisted.size();
        FSummary->UnreadableFolders = Findings.UnreadableFolders.size();
        PrintLines(*FSummary);
    }

private:
    const bool FQuiet;
    const bool FHoldSummary;
    std::optional<TCheckSummary> FSummary;
};

} // namespace

int RunCheck(const TInvocation& Invocation, TConsole& Console)
{
    const std::string& CheckfilePath = Invocation.Operands.front();
    TCheckView View(Console, CheckfilePath, Invocation.Quiet, Invocation.Audit);
    const TCheckOutcome Outcome = CheckFiles(CheckfilePath, View, Invocation.Jobs);
    if (Outcome.Result == TCheckResult::Aborted) {
        View.EndProgress();
        return ExitInterrupted(Console.CaughtSignal());
    }
    if (Outcome.Result == TCheckResult::CannotOpen) {
        View.EndProgress();
        Console.Err << "vloom: " << TerminalSafe(Outcome.ErrorText) << '\n';
        return ExitTrouble;
    }
    bool AllMatched = Outcome.Tested > 0 && Outcome.Unreadable == 0 && Outcome.Mismatched == 0
                      && Outcome.UnreadableLines == 0;
    if (Invocation.Audit) {
        const TAuditFindings Findings = AuditFolder(CheckfilePath, [&View] { return !View.AbortRequested(); });
        if (View.AbortRequested()) {
            View.PrintStopped();
            View.EndProgress();
            return ExitInterrupted(Console.CaughtSignal());
        }
        for (const auto& [Folder, ErrorNumber] : Findings.UnreadableFolders) {
            View.PrintLines(TFolderEntered{Folder});
            View.PrintLines(TLeftOut{Folder, TLeftOutReason::FolderUnreadable, ErrorNumber});
        }
        for (const std::string& Path : Findings.Unlisted)
            View.Print("NEW: " + TerminalSafe(Path));
        View.PrintSummary(Findings);
        AllMatched = AllMatched && Findings.Unlisted.empty() && Findings.UnreadableFolders.empty();
    }
    return AllMatched ? ExitSuccess : ExitFailed;
}
