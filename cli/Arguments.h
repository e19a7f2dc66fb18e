// The command line of vloom: which command, its options and its operands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TCommand { Help, Version, Make, Check, Hash };

struct TInvocation {
    TCommand Command = TCommand::Help;
    unsigned Jobs = 1;
    bool Quiet = false;
    bool Audit = false;
    int32_t HashType = 0;
    std::vector<std::string> Operands;
};

inline constexpr unsigned MaxJobs = 1024;

// Reads the arguments after the program name. DefaultJobs applies when --jobs is not
// given. On a usage error returns false with Error saying what is wrong.
bool ParseArguments(const std::vector<std::string>& Arguments, unsigned DefaultJobs, TInvocation& Invocation,
                    std::string& Error);

// What --help prints: usage, options and exit statuses.
std::string HelpText();
