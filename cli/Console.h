// Where vloom writes, and what it learns from outside: injected, so that tests capture
// the text and the exit status without starting a process.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <utility>

struct TConsole {
    std::ostream& Out; // results
    std::ostream& Err; // diagnostics
    // Standard input, which "-" names; null where it is closed.
    std::istream* In = nullptr;
    // The progress line goes here; null unless standard error is a terminal.
    std::ostream* Progress = nullptr;
    // Standard output is that same terminal, so the progress line makes room for results.
    bool OutSharesTerminal = false;
    // The signal that asks a running operation to stop, or 0.
    std::function<int()> CaughtSignal = [] { return 0; };
    // The generation time written into a checkfile's header.
    std::function<std::time_t()> Clock = [] { return std::time(nullptr); };
    // The regular file standard output is redirected into, by device and inode (TFileFacts'),
    // if any.
    std::optional<std::pair<uint64_t, uint64_t>> OutFile{};
};
