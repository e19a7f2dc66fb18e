/*
 * Words update results, mismatch causes and verification shares, mostly in two forms: a plain line
 * for people and a JSON object for programs. The line functions paste in a path that the caller
 * must already have made fit for a terminal, while ChangeJson takes the raw path and leaves the
 * escaping to TJsonObject. Both forms draw on ChangeName and UtcTimeText, so a change or a time
 * reads the same in either. Nothing is printed or remembered here: the text is returned without a
 * line break for the caller to write.
 */
#include "cli/HistoryReport.h"

#include "cli/JsonText.h"
#include "platform/Calendar.h"

#include <cstdio>
#include <ctime>

namespace {

const char* ChangeName(TFileChange Change)
{
    switch (Change) {
    case TFileChange::New:
        return "new";
    case TFileChange::Changed:
        return "changed";
    case TFileChange::Gone:
        return "gone";
    }
    // Reached only with a value that is none of the enumerators above; the switch has no default.
    return "changed";
}

// Share of Records as a whole percentage, rounded down so that 100% means all.
std::string Percent(uint64_t Part, uint64_t Records)
{
    // No records gives 0% instead of a division by zero. Multiplying before dividing keeps the
    // precision: 999 of 1000 is 99900 / 1000 = 99, so a single record short never shows as 100%.
    return std::to_string(Records == 0 ? 0 : Part * 100 / Records) + "%";
}

} // namespace

std::string UtcTimeText(int64_t Ns)
{
    // Rounds down for times before 1970 too, where plain division would round towards zero and
    // leave a negative fraction. Ns = -1 gives (-1 - 999999999) / 1000000000 = -1 second, and the
    // fraction below becomes 999999999.
    const std::time_t Seconds = static_cast<std::time_t>(Ns >= 0 ? Ns / 1000000000 : (Ns - 999999999) / 1000000000);
    const int64_t Fraction = Ns - static_cast<int64_t>(Seconds) * 1000000000;
    const std::tm Parts = UtcCalendarTime(Seconds);
    char Text[64];
    std::strftime(Text, sizeof Text, "%Y-%m-%d %H:%M:%S", &Parts);
    std::string Result = Text;
    if (Fraction != 0) {
        char Digits[16];
        // Padding to nine digits keeps the zeros after the point: 5000000 ns prints as
        // ".005000000" and is then cut to ".005".
        std::snprintf(Digits, sizeof Digits, ".%09lld", static_cast<long long>(Fraction));
        std::string Shown = Digits;
        // Fraction is not zero here, so the search stops at a real digit and the point is never
        // left bare.
        Shown.erase(Shown.find_last_not_of('0') + 1);
        Result += Shown;
    }
    return Result + " UTC";
}

std::string ChangeLine(TFileChange Change, const std::string& SafePath)
{
    return std::string(ChangeName(Change)) + ": " + SafePath;
}

std::string ChangeJson(TFileChange Change, const std::string& Path)
{
    return TJsonObject().AddText("path", Path).AddText("change", ChangeName(Change)).Text();
}

std::string UpdateCountsLine(const TUpdateCounts& Counts)
{
    return std::to_string(Counts.New) + " new, " + std::to_string(Counts.Changed) + " changed, "
           + std::to_string(Counts.Gone) + " gone, " + std::to_string(Counts.Unchanged) + " unchanged; "
           + std::to_string(Counts.Read) + " files read, " + std::to_string(Counts.NotRead) + " not read";
}

std::string UpdateSummaryJson(const TUpdateCounts& Counts, const std::string& ListPath, const std::string& Error)
{
    TJsonObject Object;
    Object.AddNumber("new", Counts.New)
        .AddNumber("changed", Counts.Changed)
        .AddNumber("gone", Counts.Gone)
        .AddNumber("unchanged", Counts.Unchanged)
        .AddNumber("read", Counts.Read)
        .AddNumber("not_read", Counts.NotRead)
        .AddText("checkfile", ListPath);
    if (!Error.empty())
        Object.AddText("error", Error);
    return TJsonObject().AddObject("summary", Object).Text();
}

std::string MismatchCauseLine(const TMismatchFinding& Finding, const std::string& SafePath)
{
    switch (Finding.Cause) {
    case TMismatchCause::Damaged:
        return "DAMAGED: " + SafePath + " (its contents changed without a write: size and modification time are "
               + "still those recorded, " + UtcTimeText(Finding.RecordedModifiedNs) + ")";
    case TMismatchCause::Modified:
        return "MODIFIED: " + SafePath + " (written since " + UtcTimeText(Finding.RecordedModifiedNs)
               + ", the recorded modification time)";
    case TMismatchCause::Unknown:
        break;
    }
    return "";
}

bool MismatchCauseJson(const TMismatchFinding& Finding, TJsonObject& Object)
{
    // Returns before Object is touched, so after false the caller's object is as it was. Below,
    // whatever is not Damaged is written as "modified".
    if (Finding.Cause == TMismatchCause::Unknown)
        return false;
    Object.AddText("cause", Finding.Cause == TMismatchCause::Damaged ? "damaged" : "modified")
        .AddText("recorded_modified", UtcTimeText(Finding.RecordedModifiedNs));
    return true;
}

std::string VerifiedLine(const TVerifiedShares& Shares)
{
    // The total is shown once because all three percentages are taken of it.
    return "Verified in the last 7 days: " + Percent(Shares.Within7Days, Shares.Records) + " (of "
           + std::to_string(Shares.Records) + " records), 30 days: " + Percent(Shares.Within30Days, Shares.Records)
           + ", 90 days: " + Percent(Shares.Within90Days, Shares.Records);
}

std::string VerifiedJson(const TVerifiedShares& Shares)
{
    // Gives the counts themselves, so that a reader can work out shares without the rounding in
    // Percent.
    TJsonObject Object;
    Object.AddNumber("records", Shares.Records)
        .AddNumber("7_days", Shares.Within7Days)
        .AddNumber("30_days", Shares.Within30Days)
        .AddNumber("90_days", Shares.Within90Days);
    return TJsonObject().AddObject("verified", Object).Text();
}

std::string HistoryWarning(const std::string& SafeHistoryPath, const std::string& Problem, bool Unused)
{
    return "vloom: warning: " + SafeHistoryPath + ": " + Problem + (Unused ? "; going on without the history" : "");
}
