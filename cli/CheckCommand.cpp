#include "CheckCommand.h"

#include "CheckOperation.h"
#include "ConsoleView.h"
#include "ExitStatus.h"
#include "ListedFiles.h"
#include "OperationLines.h"

#include <vector>

namespace {

constexpr char UnlistedPrefix[] = "NEW: ";
constexpr char UnlistedCountText[] = " files are not listed in the checkfile.";

// The check's lines: the opening line and a line per record, then from "Operation
// complete." on the summary, which an audit holds back to add its own findings first.
class TCheckView final : public TConsoleView {
public:
    TCheckView(TConsole& TheConsole, const std::string& CheckfilePath, bool QuietMode, bool HoldsSummary)
        : TConsoleView(TheConsole, [CheckfilePath](const auto& OnFile) { ForEachListedFile(CheckfilePath, OnFile); }),
          Quiet(QuietMode), HoldSummary(HoldsSummary)
    {
    }

    void AddLine(const std::string& Line) override
    {
        InSummary = InSummary || Line == SummaryStart;
        if (InSummary && HoldSummary) {
            Summary.push_back(Line);
            return;
        }
        if (!InSummary && (Line.starts_with(MatchPrefix) || Line.starts_with(ErrorPrefix)))
            FileDone();
        const bool Listing = !InSummary && (Line.starts_with(MatchPrefix) || Line.starts_with(TestingPrefix));
        if (!(Quiet && Listing))
            Print(Line);
    }

    // The held summary with the count of unlisted files, which rules out "all OK".
    void PrintSummary(std::size_t UnlistedCount)
    {
        for (const std::string& Line : Summary)
            if (Line != AllMatchedText || UnlistedCount == 0)
                Print(Line);
        if (UnlistedCount > 0)
            Print(std::to_string(UnlistedCount) + UnlistedCountText);
    }

private:
    const bool Quiet;
    const bool HoldSummary;
    bool InSummary = false;
    std::vector<std::string> Summary;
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
        Console.Err << "vloom: " << Outcome.ErrorText << '\n';
        return ExitTrouble;
    }
    std::size_t UnlistedCount = 0;
    if (Invocation.Audit) {
        const std::vector<std::string> Unlisted = UnlistedFiles(CheckfilePath);
        if (View.AbortRequested()) {
            View.Print(AbortedText);
            View.EndProgress();
            return ExitInterrupted(Console.CaughtSignal());
        }
        for (const std::string& Path : Unlisted)
            View.Print(UnlistedPrefix + Path);
        UnlistedCount = Unlisted.size();
        View.PrintSummary(UnlistedCount);
    }
    const bool AllMatched = Outcome.Tested > 0 && Outcome.Unreadable == 0 && Outcome.Mismatched == 0;
    return AllMatched && UnlistedCount == 0 ? ExitSuccess : ExitFailed;
}
