/*
 * Counts the files ahead on a background thread while the operation reports its own progress, and
 * merges both into one set of figures. The counting thread shares FBytesBefore under FLock, plus
 * two atomic flags. FFilesDone and FBytesHashed are unguarded, so reporting and Figures must stay
 * on one thread. The destructor sets FStopping before it joins, because the join waits for the
 * enumeration to return.
 */
#include "cli/ProgressMeter.h"

#include "platform/Files.h"

#include <algorithm>
#include <utility>

TProgressMeter::TProgressMeter(TFileEnumeration Enumerate)
{
    if (!Enumerate)
        return;
    FCounter = std::thread([this, Enumerate = std::move(Enumerate)] {
        Enumerate([this](const std::string& Path) { Count(Path); }, [this] { return !FStopping; });
        FCounted = !FStopping;
    });
}

TProgressMeter::~TProgressMeter()
{
    FStopping = true;
    if (FCounter.joinable())
        FCounter.join();
}

void TProgressMeter::Count(const std::string& Path)
{
    if (FStopping)
        return;
    TFileFacts Facts;
    const uint64_t Size = FactsOfPath(Path, Facts) ? Facts.Size : 0;
    std::lock_guard Guard(FLock);
    FBytesBefore.push_back(FBytesBefore.back() + Size);
}

TProgressFigures TProgressMeter::Figures() const
{
    TProgressFigures Figures;
    Figures.FilesDone = FFilesDone;
    Figures.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
    // Read before the sizes are: once it is true nothing more is appended, so the totals below are
    // final.
    const bool AllCounted = FCounted;
    std::lock_guard Guard(FLock);
    const uint64_t CountedFiles = FBytesBefore.size() - 1;
    // With sizes 10 and 20 counted, one file done and 25 bytes hashed, this is max(10, 25) = 25.
    // The min keeps the index valid when the operation is ahead of the count.
    Figures.BytesDone = std::max(FBytesBefore[std::min(FFilesDone, CountedFiles)], FBytesHashed);
    if (AllCounted) {
        Figures.FilesTotal = CountedFiles;
        Figures.BytesTotal = FBytesBefore.back();
    }
    return Figures;
}
