#include "Arguments.h"

#include "CryptoAPI.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

namespace {

struct TCommandName {
    std::string_view Name;
    TCommand Command;
};
constexpr TCommandName CommandNames[] = {
    {"make", TCommand::Make}, {"check", TCommand::Check}, {"hash", TCommand::Hash},
    {"help", TCommand::Help}, {"--help", TCommand::Help}, {"-h", TCommand::Help},
    {"--version", TCommand::Version},
};

struct THashTypeName {
    std::string_view Name;
    int32_t Type;
};
constexpr THashTypeName HashTypeNames[] = {
    {"md2", HashTypeMD2}, {"md4", HashTypeMD4}, {"md5", HashTypeMD5}, {"adler32", HashTypeAdler32},
};

std::optional<unsigned> ParseJobs(std::string_view Text)
{
    unsigned Jobs = 0;
    auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Jobs);
    if (Error != std::errc() || End != Text.data() + Text.size() || Jobs < 1 || Jobs > MaxJobs)
        return std::nullopt;
    return Jobs;
}

std::optional<int32_t> ParseHashType(std::string_view Text)
{
    for (const THashTypeName& Entry : HashTypeNames)
        if (Entry.Name == Text)
            return Entry.Type;
    return std::nullopt;
}

// Reads the options and operands after the command word.
class TOptionReader {
public:
    TOptionReader(const std::vector<std::string>& Arguments, TInvocation& Target)
        : Args(Arguments), Invocation(Target)
    {
    }

    bool Read(std::string& Error)
    {
        bool OptionsEnded = false;
        for (Next = 1; Next < Args.size(); ++Next) {
            const std::string& Argument = Args[Next];
            if (OptionsEnded || Argument == "-" || Argument.empty() || Argument[0] != '-')
                Invocation.Operands.push_back(Argument);
            else if (Argument == "--")
                OptionsEnded = true;
            else if (!ReadOption(Argument, Error))
                return false;
        }
        return true;
    }

private:
    bool ReadOption(const std::string& Argument, std::string& Error)
    {
        auto [Name, Value] = SplitInlineValue(Argument);
        const TCommand Command = Invocation.Command;
        if (Name == "--help" || Name == "-h") {
            Invocation.Command = TCommand::Help;
            return true;
        }
        if ((Name == "--quiet" || Name == "-q") && (Command == TCommand::Make || Command == TCommand::Check))
            return NoValue(Name, Value, Invocation.Quiet, Error);
        if ((Name == "--audit" || Name == "-a") && Command == TCommand::Check)
            return NoValue(Name, Value, Invocation.Audit, Error);
        if ((Name == "--jobs" || Name == "-j") && (Command == TCommand::Make || Command == TCommand::Check)) {
            if (!TakeValue(Name, Value, Error))
                return false;
            std::optional<unsigned> Jobs = ParseJobs(*Value);
            if (!Jobs) {
                Error = "invalid number of jobs '" + *Value + "' (give 1 to " + std::to_string(MaxJobs) + ")";
                return false;
            }
            Invocation.Jobs = *Jobs;
            return true;
        }
        if ((Name == "--type" || Name == "-t") && Command == TCommand::Hash) {
            if (!TakeValue(Name, Value, Error))
                return false;
            std::optional<int32_t> Type = ParseHashType(*Value);
            if (!Type) {
                Error = "unknown hash type '" + *Value + "' (give md2, md4, md5 or adler32)";
                return false;
            }
            Invocation.HashType = *Type;
            return true;
        }
        Error = "unknown option '" + Name + "'";
        return false;
    }

    // "--jobs=4" and "-j4" carry their value along.
    static std::pair<std::string, std::optional<std::string>> SplitInlineValue(const std::string& Argument)
    {
        if (Argument.rfind("--", 0) != 0)
            return Argument.size() > 2 ? std::pair(Argument.substr(0, 2), std::optional(Argument.substr(2)))
                                       : std::pair(Argument, std::optional<std::string>());
        std::size_t Equals = Argument.find('=');
        if (Equals == std::string::npos)
            return {Argument, std::nullopt};
        return {Argument.substr(0, Equals), Argument.substr(Equals + 1)};
    }

    static bool NoValue(const std::string& Name, const std::optional<std::string>& Value, bool& Flag,
                        std::string& Error)
    {
        if (Value) {
            Error = "option '" + Name + "' takes no value";
            return false;
        }
        Flag = true;
        return true;
    }

    bool TakeValue(const std::string& Name, std::optional<std::string>& Value, std::string& Error)
    {
        if (Value)
            return true;
        if (Next + 1 >= Args.size()) {
            Error = "option '" + Name + "' needs a value";
            return false;
        }
        Value = Args[++Next];
        return true;
    }

    const std::vector<std::string>& Args;
    TInvocation& Invocation;
    std::size_t Next = 1;
};

bool CheckOperands(const TInvocation& Invocation, std::string& Error)
{
    const std::size_t Count = Invocation.Operands.size();
    switch (Invocation.Command) {
    case TCommand::Make:
        if (Count != 1)
            Error = "make wants exactly one FOLDER";
        return Count == 1;
    case TCommand::Check:
        if (Count != 1)
            Error = "check wants exactly one CHECKFILE";
        return Count == 1;
    case TCommand::Hash:
        if (Count == 0)
            Error = "hash wants at least one FILE";
        return Count > 0;
    case TCommand::Help:
    case TCommand::Version:
        if (Count != 0)
            Error = "unexpected argument '" + Invocation.Operands.front() + "'";
        return Count == 0;
    }
    return false;
}

} // namespace

bool ParseArguments(const std::vector<std::string>& Arguments, unsigned DefaultJobs, TInvocation& Invocation,
                    std::string& Error)
{
    Invocation = TInvocation{};
    Invocation.Jobs = DefaultJobs;
    Invocation.HashType = HashTypeMD5;
    if (Arguments.empty()) {
        Error = "no command given";
        return false;
    }
    const TCommandName* Found = nullptr;
    for (const TCommandName& Entry : CommandNames)
        if (Entry.Name == Arguments.front())
            Found = &Entry;
    if (!Found) {
        Error = "unknown command '" + Arguments.front() + "'";
        return false;
    }
    Invocation.Command = Found->Command;
    if (!TOptionReader(Arguments, Invocation).Read(Error))
        return false;
    // --help anywhere wins over a missing or surplus operand.
    if (Invocation.Command == TCommand::Help) {
        Invocation.Operands.clear();
        return true;
    }
    return CheckOperands(Invocation, Error);
}

std::string HelpText()
{
    return "Usage: vloom make [--jobs N] [--quiet] FOLDER\n"
           "       vloom check [--audit] [--jobs N] [--quiet] CHECKFILE\n"
           "       vloom hash [--type md2|md4|md5|adler32] FILE...\n"
           "\n"
           "  make    writes FOLDER/VLOOM-sums.MD5 with the MD5 sum of every file below FOLDER\n"
           "          (hidden entries and checkfiles named VLOOM-sums.MD5 are left out)\n"
           "  check   hashes every file CHECKFILE lists, relative to its folder, and compares\n"
           "  hash    prints each FILE's digest, two spaces and its name\n"
           "\n"
           "  -a, --audit     also list the files in the checkfile's folder that it does not list\n"
           "  -j, --jobs N    hash up to N files at once (default: the number of processors);\n"
           "                  the output and the checkfile are the same for every N\n"
           "  -q, --quiet     print only errors, mismatches and the summary\n"
           "  -t, --type T    the digest for hash: md2, md4, md5 (default) or adler32\n"
           "  -h, --help      print this help\n"
           "      --version   print the version\n"
           "\n"
           "Results go to standard output, diagnostics to standard error; a progress line\n"
           "appears on standard error when it is a terminal.\n"
           "\n"
           "Exit status:\n"
           "  0    every file matched (with --audit, and none is new); make: every file was hashed\n"
           "  1    a sum did not match, a file could not be read, nothing was tested, or (with\n"
           "       --audit) a file is not listed; make: a file was left out of the checkfile\n"
           "  2    a usage error, or a checkfile that cannot be read or written (make: no files)\n"
           "  130  interrupted (Ctrl-C); no checkfile was written or changed\n"
           "       (likewise 143 after SIGTERM, 129 after SIGHUP)\n";
}
