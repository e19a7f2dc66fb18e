/*
 * Helpers that let the tests reach sizes, depths and moments that ordinary fixtures do not. Big
 * files are written from one reused chunk, and deep trees are removed relative to open folders.
 * TActingView moves from Waiting to Armed to Done, so its action runs once, between two steps of
 * the operation it watches. RunOnPrivateTmpfs forks a child that mounts, runs the scenario and
 * sends its fields back through a pipe, where the exit status tells how to read the output.
 */
#include "ReliabilitySupport.h"

#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

void WriteRepeated(const std::string& Path, const std::vector<TRepeated>& Pieces)
{
    constexpr std::size_t ChunkSize = 1 << 20;
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    for (const TRepeated& Piece : Pieces) {
        // Copies that fit in one chunk, and at least one when a piece is longer than a chunk. The
        // inner max avoids a division by zero for an empty piece. One byte repeated 2^30 times
        // gives 1048576 copies a chunk and 1024 writes.
        const uint64_t PerChunk = std::max<uint64_t>(1, ChunkSize / std::max<std::size_t>(1, Piece.Bytes.size()));
        std::string Chunk;
        for (uint64_t Copy = 0; Copy < std::min(PerChunk, Piece.Times); ++Copy)
            Chunk += Piece.Bytes;
        uint64_t Left = Piece.Times;
        for (; Left >= PerChunk; Left -= PerChunk)
            Out.write(Chunk.data(), static_cast<std::streamsize>(Chunk.size()));
        // Left is now below PerChunk and no more than Times, so Chunk holds at least that many
        // copies and its beginning is the rest of the piece.
        Out.write(Chunk.data(), static_cast<std::streamsize>(Left * Piece.Bytes.size()));
    }
    // A failed open or an earlier failed write leaves the stream in error, so this one test covers
    // them as well as the flush.
    if (!Out.flush())
        throw std::runtime_error("cannot write " + Path);
}

// The peak never falls, so a difference of two calls shows only growth beyond the earlier peak.
long PeakResidentKiB()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_maxrss;
}

// ActAfter must be set before the first line arrives, as calling an empty std::function throws. It
// is not asked again once it has accepted a line.
void TActingView::AddLine(const std::string& Line)
{
    Lines.push_back(Line);
    if (FState == TState::Waiting && ActAfter(Line))
        FState = TState::Armed;
}

bool TActingView::AbortRequested()
{
    if (FState == TState::Armed) {
        // Done is set before Act runs, so an abort question asked from within Act cannot start it
        // again.
        FState = TState::Done;
        Act();
    }
    return false;
}

namespace {

enum ChildExit { ChildRan = 0, ChildFailed = 1, ChildCannotMount = 2 };

int RunScenario(const std::string& MountPoint, const std::string& Options,
                const std::function<std::vector<std::string>()>& Scenario)
{
    // The order matters: the new namespace starts as a copy that may still share mount events with
    // the old one, so all mounts are made private before the tmpfs is mounted.
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || mount("tmpfs", MountPoint.c_str(), "tmpfs", 0, Options.c_str()) != 0) {
        WriteOutput(std::string("cannot mount a private tmpfs: ") + std::strerror(errno));
        return ChildCannotMount;
    }
    std::string Joined;
    try {
        // Each field ends with a zero byte, so empty fields survive: "a" and "" travel as a, zero,
        // zero. A field must not contain a zero byte itself.
        for (const std::string& Field : Scenario())
            Joined.append(Field).push_back('\0');
    } catch (const std::exception& Error) {
        WriteOutput(Error.what());
        return ChildFailed;
    }
    WriteOutput(Joined);
    return ChildRan;
}

} // namespace

TChildOutcome RunOnPrivateTmpfs(const std::string& MountPoint, const std::string& Options,
                                const std::function<std::vector<std::string>()>& Scenario)
{
    TChildProcess Child([&] { return RunScenario(MountPoint, Options, Scenario); });
    // Read before waiting: a child with more output than the pipe holds would otherwise block in
    // its write and never exit.
    const std::string Output = Child.ReadOutput();
    const int Status = Child.Wait();
    if (Status < 0 || Status == ChildFailed)
        return {TChildOutcome::TKind::Failed, {Status >= 0 ? Output : "the child died"}};
    if (Status == ChildCannotMount)
        return {TChildOutcome::TKind::CannotMount, {Output}};
    TChildOutcome Outcome{TChildOutcome::TKind::Ran, {}};
    for (std::size_t Start = 0, End; (End = Output.find('\0', Start)) != std::string::npos; Start = End + 1)
        Outcome.Fields.push_back(Output.substr(Start, End - Start));
    return Outcome;
}

namespace {

void RemoveTreeAt(int Parent, const std::string& Name)
{
    // O_NOFOLLOW makes a symbolic link fail to open here, so the link itself is unlinked and its
    // target is left alone.
    int Fd = openat(Parent, Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Fd < 0) {
        unlinkat(Parent, Name.c_str(), 0);
        return;
    }
    // On success Dir owns Fd and closedir closes it; on failure Fd must still be closed here.
    DIR* Dir = fdopendir(Fd);
    if (!Dir) {
        close(Fd);
        return;
    }
    // The names are collected first, so that entries are not removed while readdir is still going
    // through the folder.
    std::vector<std::string> Names;
    while (const dirent* Entry = readdir(Dir))
        if (std::strcmp(Entry->d_name, ".") != 0 && std::strcmp(Entry->d_name, "..") != 0)
            Names.emplace_back(Entry->d_name);
    for (const std::string& Child : Names)
        RemoveTreeAt(dirfd(Dir), Child);
    closedir(Dir);
    unlinkat(Parent, Name.c_str(), AT_REMOVEDIR);
}

} // namespace

void RemoveTree(const std::string& Path)
{
    RemoveTreeAt(AT_FDCWD, Path);
}

std::vector<std::string> Sorted(std::vector<std::string> Texts)
{
    std::sort(Texts.begin(), Texts.end());
    return Texts;
}
