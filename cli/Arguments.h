// The command line of vloom: which command, its options and its operands.
#pragma once

#include "core/RecordShard.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class TCommand { Help, Version, Make, Check, Hash, Update };

// What make writes: this program's checkfile, or md5sum's lines.
enum class TMakeFormat { Vloom, Md5sum };

struct TInvocation {
    TCommand Command = TCommand::Help;
    unsigned Jobs = 1;
    bool JobsGiven = false; // false: Jobs is the default ParseArguments was given
    bool Quiet = false;
    bool Audit = false;                      // check
    bool Status = false;                     // check: print nothing; the exit status tells the result
    bool IgnoreMissing = false;              // check: a listed file that does not exist is not counted
    bool Warn = false;                       // check: name each line that is not a record
    bool Json = false;                       // make, check: one JSON object a line on standard output
    std::optional<bool> Progress;            // make, check: --progress or --no-progress, else the terminal decides
    TMakeFormat Format = TMakeFormat::Vloom; // make
    std::string Output;                      // make: the list's file, "-" for standard output; empty: in FOLDER
    std::string Base;                        // check: the folder records are relative to; empty: the list's
    TRecordShard Shard{};                    // check: the part of the list tested
    double OldestPercent = 0;                // check --oldest: the share of the records to verify; 0: all
    uint64_t BudgetBytes = 0;                // check --budget SIZE; 0: none
    int64_t BudgetSeconds = 0;               // check --budget DURATION; 0: none
    int32_t HashType = 0;                    // hash
    // make, update: FOLDER; check: CHECKFILE, "-" for standard input; hash: FILEs, "-" for standard input.
    std::vector<std::string> Operands;
    std::vector<std::string> Paths; // check: test only the records at or below these paths

    bool operator==(const TInvocation&) const = default;
};

inline constexpr unsigned MaxJobs = 1024;

// Reads the arguments after the program name. DefaultJobs applies when --jobs is not
// given. On a usage error returns false with Error saying what is wrong.
bool ParseArguments(const std::vector<std::string>& Arguments, unsigned DefaultJobs, TInvocation& Invocation,
                    std::string& Error);

// What --help prints: usage, options and exit statuses.
std::string HelpText();
