#include "cli/HistoryReport.h"

#include "cli/JsonText.h"

#include <chrono>
#include <cstdio>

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
    return "changed";
}

// Share of Records as a whole percentage, rounded down so that 100% means all.
std::string Percent(uint64_t Part, uint64_t Records)
{
    return std::to_string(Records == 0 ? 0 : Part * 100 / Records) + "%";
}

} // namespace

std::string UtcTimeText(int64_t Ns)
{
    using namespace std::chrono;
    constexpr int64_t NsPerSecond = 1000000000;
    // Rounded down, also before 1970, without the overflow a subtraction could make.
    int64_t Seconds = Ns / NsPerSecond;
    int64_t Fraction = Ns % NsPerSecond;
    if (Fraction < 0) {
        Fraction += NsPerSecond;
        --Seconds;
    }
    const sys_seconds Time{seconds{Seconds}};
    const sys_days Day = floor<days>(Time);
    const year_month_day Date{Day};
    const hh_mm_ss Clock{Time - Day};
    char Text[64];
    std::snprintf(Text, sizeof Text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(Date.year()),
                  static_cast<unsigned>(Date.month()), static_cast<unsigned>(Date.day()),
                  static_cast<int>(Clock.hours().count()), static_cast<int>(Clock.minutes().count()),
                  static_cast<int>(Clock.seconds().count()));
    std::string Result = Text;
    if (Fraction != 0) {
        char Digits[16];
        std::snprintf(Digits, sizeof Digits, ".%09lld", static_cast<long long>(Fraction));
        std::string Shown = Digits;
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
    if (Finding.Cause == TMismatchCause::Unknown)
        return false;
    Object.AddText("cause", Finding.Cause == TMismatchCause::Damaged ? "damaged" : "modified")
        .AddText("recorded_modified", UtcTimeText(Finding.RecordedModifiedNs));
    return true;
}

std::string VerifiedLine(const TVerifiedShares& Shares)
{
    return "Verified in the last 7 days: " + Percent(Shares.Within7Days, Shares.Records) + " (of "
           + std::to_string(Shares.Records) + " records), 30 days: " + Percent(Shares.Within30Days, Shares.Records)
           + ", 90 days: " + Percent(Shares.Within90Days, Shares.Records);
}

std::string VerifiedJson(const TVerifiedShares& Shares)
{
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
