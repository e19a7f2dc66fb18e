#include "ProgressMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <utility>

namespace {

std::string BytesText(double Bytes)
{
    static constexpr const char* Units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
    std::size_t Unit = 0;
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
    const auto Whole = static_cast<unsigned long long>(std::llround(Seconds));
    char Text[32];
    if (Whole >= 3600)
        std::snprintf(Text, sizeof Text, "%llu:%02llu:%02llu", Whole / 3600, Whole / 60 % 60, Whole % 60);
    else
        std::snprintf(Text, sizeof Text, "%llu:%02llu", Whole / 60, Whole % 60);
    return Text;
}

} // namespace

std::string ProgressText(const TProgressFigures& Figures)
{
    std::string Text = std::to_string(Figures.FilesDone);
    if (Figures.FilesTotal)
        Text.append("/").append(std::to_string(*Figures.FilesTotal));
    Text += " files, " + BytesText(static_cast<double>(Figures.BytesDone));
    if (Figures.BytesTotal)
        Text.append("/").append(BytesText(static_cast<double>(*Figures.BytesTotal)));
    if (Figures.Seconds <= 0 || Figures.BytesDone == 0)
        return Text;
    const double Rate = static_cast<double>(Figures.BytesDone) / Figures.Seconds;
    Text += ", " + BytesText(Rate) + "/s";
    if (Figures.BytesTotal && *Figures.BytesTotal >= Figures.BytesDone)
        Text += ", " + DurationText(static_cast<double>(*Figures.BytesTotal - Figures.BytesDone) / Rate) + " left";
    return Text;
}

TProgressMeter::TProgressMeter(TFileEnumeration Enumerate)
    : FCounter([this, Enumerate = std::move(Enumerate)] {
          Enumerate([this](const std::string& Path) { Count(Path); }, [this] { return !FStopping; });
          FCounted = !FStopping;
      })
{
}

TProgressMeter::~TProgressMeter()
{
    FStopping = true;
    FCounter.join();
}

void TProgressMeter::Count(const std::string& Path)
{
    if (FStopping)
        return;
    struct stat Status {};
    const uint64_t Size = stat(Path.c_str(), &Status) == 0 ? static_cast<uint64_t>(Status.st_size) : 0;
    std::lock_guard Guard(FLock);
    FBytesBefore.push_back(FBytesBefore.back() + Size);
}

TProgressFigures TProgressMeter::Figures() const
{
    TProgressFigures Figures;
    Figures.FilesDone = FFilesDone;
    Figures.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
    const bool AllCounted = FCounted;
    std::lock_guard Guard(FLock);
    const uint64_t CountedFiles = FBytesBefore.size() - 1;
    Figures.BytesDone = FBytesBefore[std::min(FFilesDone, CountedFiles)];
    if (AllCounted) {
        Figures.FilesTotal = CountedFiles;
        Figures.BytesTotal = FBytesBefore.back();
    }
    return Figures;
}
