#include "core/RecordSpool.h"

#include "core/ListDestination.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t SpoolBlockSize = 64 * 1024;

int UnnamedFileIn(const std::string& Folder)
{
    const std::string Path = Folder.empty() ? "." : Folder;
    int Fd = open(Path.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (Fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return Fd;
    std::string Template = Path + "/.VLOOM-records-XXXXXX";
    Fd = mkostemp(Template.data(), O_CLOEXEC);
    if (Fd >= 0)
        unlink(Template.c_str());
    return Fd;
}

} // namespace

TRecordSpool::TRecordSpool(const std::vector<std::string>& Folders)
{
    FError = ENOENT;
    for (const std::string& Folder : Folders) {
        FFd = UnnamedFileIn(Folder);
        if (FFd >= 0) {
            FError = 0;
            return;
        }
        FError = errno;
    }
}

TRecordSpool::~TRecordSpool()
{
    if (FFd >= 0)
        close(FFd);
}

void TRecordSpool::Add(const std::string& Line)
{
    ++FCount;
    if (FError != 0)
        return;
    FPending += Line;
    if (FPending.size() >= SpoolBlockSize)
        Flush();
}

bool TRecordSpool::Flush()
{
    if (FError == 0 && !FPending.empty() && !WriteWhole(FFd, FPending))
        FError = errno;
    FPending.clear();
    return FError == 0;
}

bool TRecordSpool::ForEachLine(const std::function<bool(const std::string& Line)>& Write)
{
    if (!Flush()) {
        errno = FError;
        return false;
    }
    std::string Block(SpoolBlockSize, '\0');
    std::string Line;
    for (off_t Offset = 0;;) {
        const ssize_t Got = pread(FFd, Block.data(), Block.size(), Offset);
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            return false;
        if (Got == 0)
            break;
        Offset += Got;
        for (std::size_t Start = 0; Start < static_cast<std::size_t>(Got);) {
            const std::size_t End = Block.find('\n', Start);
            const std::size_t Stop = End < static_cast<std::size_t>(Got) ? End + 1 : static_cast<std::size_t>(Got);
            Line.append(Block, Start, Stop - Start);
            Start = Stop;
            if (Line.back() == '\n') {
                if (!Write(Line))
                    return false;
                Line.clear();
            }
        }
    }
    // Lines always end in '\n'; anything else means the file was cut short.
    if (!Line.empty()) {
        errno = EIO;
        return false;
    }
    return true;
}
