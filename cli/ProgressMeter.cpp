#include "ProgressMeter.h"

#include <algorithm>
#include <sys/stat.h>
#include <utility>

TProgressMeter::TProgressMeter(TFileEnumeration Enumerate)
    : Counter([this, Enumerate = std::move(Enumerate)] {
          Enumerate([this](const std::string& Path) { Count(Path); });
          Counted = true;
      })
{
}

TProgressMeter::~TProgressMeter()
{
    Stopping = true;
    Counter.join();
}

void TProgressMeter::Count(const std::string& Path)
{
    if (Stopping)
        return;
    struct stat Status {};
    const uint64_t Size = stat(Path.c_str(), &Status) == 0 ? static_cast<uint64_t>(Status.st_size) : 0;
    std::lock_guard Guard(Lock);
    BytesBefore.push_back(BytesBefore.back() + Size);
}

TProgressFigures TProgressMeter::Figures() const
{
    TProgressFigures Figures;
    Figures.FilesDone = FilesDone;
    Figures.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    const bool AllCounted = Counted;
    std::lock_guard Guard(Lock);
    const uint64_t CountedFiles = BytesBefore.size() - 1;
    Figures.BytesDone = BytesBefore[std::min(FilesDone, CountedFiles)];
    if (AllCounted) {
        Figures.FilesTotal = CountedFiles;
        Figures.BytesTotal = BytesBefore.back();
    }
    return Figures;
}
