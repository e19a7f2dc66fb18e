/*
 * Gathers record lines in memory, moves them in blocks to an unnamed file and reads them back in
 * order. The first failure stays in FError and ends the storing, while Add goes on counting;
 * ForEachLine then fails with that error in errno. Each read-back flushes what is pending and
 * starts at offset 0.
 */
#include "core/RecordSpool.h"

#include "core/ListDestination.h"

#include "platform/FileWriting.h"
#include "platform/Files.h"

#include <cerrno>

namespace {

constexpr std::size_t SpoolBlockSize = 64 * 1024;

} // namespace

TRecordSpool::TRecordSpool(const std::vector<std::string>& Folders)
{
    // Stands only when Folders is empty; otherwise success or the last folder's error replaces it.
    FError = ENOENT;
    for (const std::string& Folder : Folders) {
        FFd = CreateUnnamedFile(Folder);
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
        CloseFile(FFd);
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
    for (uint64_t Offset = 0;;) {
        const int64_t Got = ReadAtOffset(FFd, Block.data(), Block.size(), Offset);
        if (Got < 0)
            return false;
        if (Got == 0)
            break;
        Offset += static_cast<uint64_t>(Got);
        for (std::size_t Start = 0; Start < static_cast<std::size_t>(Got);) {
            const std::size_t End = Block.find('\n', Start);
            // A match at or past Got is left over from an earlier read, or is npos, so the piece
            // ends at Got. With Got 10 and a line end at 3, bytes 0 to 3 complete a line and 4 to
            // 9 wait in Line for the next block.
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
