/*
 * Builds the progress line from up to four separately worded parts, then drops parts until the
 * line fits. Totals and the time left appear only when the figures carry them, and the rate only
 * once time has passed and bytes were done. Sizes and durations are worded by two helpers that
 * know nothing of the width.
 */
#include "cli/ProgressText.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

std::string BytesText(double Bytes)
{
    static constexpr const char* Units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
    std::size_t Unit = 0;
    // 1536 becomes 1.5 with Unit 1, "1.5 KiB". The second condition stops at the last unit, so
    // huge values stay in PiB.
    while (Bytes >= 1024 && Unit + 1 < std::size(Units)) {
        Bytes /= 1024;
        ++Unit;
    }
    char Text[32];
    std::snprintf(Text, sizeof Text, Unit == 0 ? "%.0f %s" : "%.1f %s", Bytes, Units[Unit]);
    return Text;
}

std::string DurationText(double Seconds)
{
    // Rounded to whole seconds before splitting, so that no field can show 60: 3725 gives
    // "1:02:05" and 87 gives "1:27".
    const auto Whole = static_cast<unsigned long long>(std::llround(Seconds));
    char Text[32];
    if (Whole >= 3600)
        std::snprintf(Text, sizeof Text, "%llu:%02llu:%02llu", Whole / 3600, Whole / 60 % 60, Whole % 60);
    else
        std::snprintf(Text, sizeof Text, "%llu:%02llu", Whole / 60, Whole % 60);
    return Text;
}

// The parts of the line in the order shown, and the order in which they give way
// when the line is too wide.
enum TPart { Files, Bytes, Rate, Left, PartCount };
// Bytes is absent on purpose: it is the part that remains when all others are gone.
constexpr TPart DropOrder[] = {Rate, Files, Left};

std::string Joined(const std::string (&Parts)[PartCount])
{
    std::string Text;
    for (const std::string& Part : Parts)
        if (!Part.empty())
            Text += (Text.empty() ? "" : ", ") + Part;
    return Text;
}

} // namespace

std::string ProgressText(const TProgressFigures& Figures, unsigned Width)
{
    std::string Parts[PartCount];
    Parts[Files] = std::to_string(Figures.FilesDone);
    if (Figures.FilesTotal)
        Parts[Files].append("/").append(std::to_string(*Figures.FilesTotal));
    Parts[Files] += " files";
    Parts[Bytes] = BytesText(static_cast<double>(Figures.BytesDone));
    if (Figures.BytesTotal)
        Parts[Bytes].append("/").append(BytesText(static_cast<double>(*Figures.BytesTotal)));
    // Both must be above zero, as each ends up as a divisor: the seconds for the rate, the rate
    // for the time left.
    if (Figures.Seconds > 0 && Figures.BytesDone > 0) {
        const double BytesPerSecond = static_cast<double>(Figures.BytesDone) / Figures.Seconds;
        Parts[Rate] = BytesText(BytesPerSecond) + "/s";
        // The subtraction is unsigned and would wrap to a huge time if more bytes were done than
        // counted, as when a file grew after its size was taken.
        if (Figures.BytesTotal && *Figures.BytesTotal >= Figures.BytesDone)
            Parts[Left] =
                DurationText(static_cast<double>(*Figures.BytesTotal - Figures.BytesDone) / BytesPerSecond) + " left";
    }
    const std::size_t Room = Width > 0 ? Width - 1 : 0;
    std::string Text = Joined(Parts);
    for (TPart Part : DropOrder) {
        if (Text.size() <= Room)
            return Text;
        Parts[Part].clear();
        Text = Joined(Parts);
    }
    return Text.substr(0, Room);
}
