// Fixtures for the reliability tests: big files written piece by piece, the process's
// peak memory, a view that changes the files under a running walk at a chosen moment,
// a private tmpfs for a child process, and removal of trees deeper than PATH_MAX.
#pragma once

#include "core/WindowLines.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TRepeated {
    std::string Bytes;
    uint64_t Times = 1;
};

// Writes the pieces one after another, each repeated, without holding the file in memory.
void WriteRepeated(const std::string& Path, const std::vector<TRepeated>& Pieces);

// The highest resident set size of this process so far, in KiB.
long PeakResidentKiB();

// Records the lines an operation adds and, once, at the first abort question after a
// line that ActAfter accepts, runs Act.
class TActingView final : public TReportTextView {
public:
    std::vector<std::string> Lines;
    std::function<bool(const std::string& Line)> ActAfter;
    std::function<void()> Act;

    void AddLine(const std::string& Line) override;
    void SetStatus(const std::string&) override {}
    bool AbortRequested() override;

private:
    enum class TState { Waiting, Armed, Done };
    TState FState = TState::Waiting;
};

struct TChildOutcome {
    enum class TKind { Ran, CannotMount, Failed };
    TKind Kind;
    std::vector<std::string> Fields; // Ran: what Scenario returned; otherwise one reason
};

// Runs Scenario in a child process that mounts a tmpfs with the given options over
// MountPoint in a mount namespace of its own, so the mount never outlives the child nor
// shows outside it. Needs the right to create a mount namespace (root, as a rule).
TChildOutcome RunOnPrivateTmpfs(const std::string& MountPoint, const std::string& Options,
                                const std::function<std::vector<std::string>()>& Scenario);

// Removes Path and all below it through directory descriptors, so depth is no limit.
void RemoveTree(const std::string& Path);

std::vector<std::string> Sorted(std::vector<std::string> Texts);
