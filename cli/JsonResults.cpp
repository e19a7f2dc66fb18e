/*
 * Turns the results of a check or a make into one-line JSON objects, built with TJsonObject in the
 * order the fields are added. Objects about one file start with "path", while the two summaries
 * wrap their counts in an object under "summary", so the first key tells them apart. Fields that
 * depend on the outcome are left out instead of written empty.
 */
#include "cli/JsonResults.h"

#include "cli/JsonText.h"
#include "hash/CryptoAPI.h"

namespace {

const char* ResultName(const TRecordChecked& Record)
{
    switch (Record.Outcome) {
    case TRecordOutcome::Match:
        return "ok";
    case TRecordOutcome::Mismatch:
        return "mismatch";
    case TRecordOutcome::NotTestable:
        // One outcome covers two results, and only Missing tells them apart; ErrorOf words both
        // from Record.Code.
        return Record.Missing ? "missing" : "unreadable";
    case TRecordOutcome::OutsideFolder:
    case TRecordOutcome::NameNotAllowed:
        // Both refusals share this result, so only the text from ErrorOf shows which one it was.
        return "unreadable";
    }
    return "unreadable";
}

std::string ErrorOf(const TRecordChecked& Record)
{
    if (Record.Outcome == TRecordOutcome::OutsideFolder)
        return "Path leads outside the checkfile's folder";
    if (Record.Outcome == TRecordOutcome::NameNotAllowed)
        return "Name not allowed on this system";
    std::string Text;
    if (Record.Outcome == TRecordOutcome::NotTestable)
        HashErrorText(Record.Code, Text);
    // Still empty for a match or a mismatch, which makes CheckedJson leave out the error field.
    return Text;
}

} // namespace

std::string CheckedJson(const TRecordChecked& Record, const TJsonObject* History)
{
    TJsonObject Object;
    Object.AddText("path", Record.Path).AddText("result", ResultName(Record));
    if (!Record.Expected.empty())
        Object.AddText("expected", Record.Expected);
    if (!Record.Calculated.empty())
        Object.AddText("calculated", Record.Calculated);
    if (const std::string Error = ErrorOf(Record); !Error.empty())
        Object.AddText("error", Error);
    // MismatchCauseJson can fill this object. When it returns false it has added nothing, and
    // passing null then avoids an empty "history" object.
    if (History)
        Object.AddObject("history", *History);
    return Object.Text();
}

std::string UnlistedJson(const std::string& Path)
{
    return TJsonObject().AddText("path", Path).AddText("result", "left-out").Text();
}

std::string UnmatchedJson(const std::string& Path, const std::string& Error)
{
    return TJsonObject().AddText("path", Path).AddText("result", "unmatched").AddText("error", Error).Text();
}

std::string CheckSummaryJson(const TCheckSummary& Summary, const std::string& Error)
{
    TJsonObject Counts;
    Counts.AddNumber("tested", static_cast<uint64_t>(Summary.Tested))
        .AddNumber("unreadable", static_cast<uint64_t>(Summary.Unreadable))
        .AddNumber("mismatched", static_cast<uint64_t>(Summary.Mismatched))
        .AddNumber("unreadable_lines", Summary.UnreadableLines);
    // Tests whether a count is there, not whether it is above zero: an audit that found nothing
    // still writes "new":0.
    if (Summary.Unlisted)
        Counts.AddNumber("new", *Summary.Unlisted);
    if (!Error.empty())
        Counts.AddText("error", Error);
    return TJsonObject().AddObject("summary", Counts).Text();
}

std::string HashedJson(const std::string& Path, const std::string& Md5)
{
    return TJsonObject().AddText("path", Path).AddText("md5", Md5).Text();
}

std::string LeftOutJson(const std::string& Path, const std::string& Error)
{
    return TJsonObject().AddText("path", Path).AddText("error", Error).Text();
}

std::string MakeSummaryJson(uint64_t Hashed, uint64_t LeftOut, const std::string& ListPath, const std::string& Error)
{
    TJsonObject Counts;
    // The path is written even when Error says that no list was, so it names the intended target
    // and does not prove that a list exists.
    Counts.AddNumber("hashed", Hashed).AddNumber("left_out", LeftOut).AddText("checkfile", ListPath);
    if (!Error.empty())
        Counts.AddText("error", Error);
    return TJsonObject().AddObject("summary", Counts).Text();
}
