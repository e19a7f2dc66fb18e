#include "cli/Vloom.h"

#include "cli/Arguments.h"
#include "cli/CheckCommand.h"
#include "cli/ExitStatus.h"
#include "cli/HashCommand.h"
#include "cli/MakeCommand.h"
#include "cli/TerminalText.h"
#include "cli/UpdateCommand.h"
#include "core/StorageKind.h"
#include "hash/MD5Lanes.h"
#include "resources/VersionInfo.h"

#include <algorithm>
#include <thread>

namespace {

// Where make or check reads its files: the storage there sets how many to read at once
// when --jobs is not given.
std::string ReadFrom(const TInvocation& Invocation)
{
    if (Invocation.Command == TCommand::Make || Invocation.Command == TCommand::Update)
        return Invocation.Operands.front();
    if (!Invocation.Base.empty())
        return Invocation.Base;
    return Invocation.Operands.front() == "-" ? "." : Invocation.Operands.front();
}

} // namespace

int RunVloom(const std::vector<std::string>& Arguments, TConsole& Console)
{
    const unsigned Processors = std::max(1u, std::thread::hardware_concurrency());
    TInvocation Invocation;
    std::string Error;
    if (!ParseArguments(Arguments, std::min(Processors, MaxJobs), Invocation, Error)) {
        Console.Err << "vloom: " << Error << "\nTry 'vloom --help' for more information.\n";
        return ExitTrouble;
    }
    // --progress shows the line on standard error even where it is no terminal; --status
    // shows nothing unless asked to.
    if (Invocation.Progress) {
        // Asked for, the line may share its file with the results: it makes room for them.
        Console.OutSharesTerminal = Console.OutSharesTerminal || *Invocation.Progress;
        Console.Progress = *Invocation.Progress ? &Console.Err : nullptr;
    } else if (Invocation.Status)
        Console.Progress = nullptr;
    // A mistyped kind of lanes would otherwise hash with another kind than asked for.
    const char* LaneSetting = MD5InvalidLaneSetting();
    if (LaneSetting != nullptr && Invocation.Command != TCommand::Help && Invocation.Command != TCommand::Version) {
        Console.Err << "vloom: VERILOOM_MD5_LANES must be scalar, avx2 or avx512, not '" << TerminalSafe(LaneSetting)
                    << "'\n";
        return ExitTrouble;
    }
    if (!Invocation.JobsGiven
        && (Invocation.Command == TCommand::Make || Invocation.Command == TCommand::Update
            || Invocation.Command == TCommand::Check))
        Invocation.Jobs = std::min(DefaultJobsFor(ReadFrom(Invocation)), MaxJobs);
    switch (Invocation.Command) {
    case TCommand::Help:
        Console.Out << HelpText();
        return ExitSuccess;
    case TCommand::Version:
        Console.Out << "vloom " << FileVersion() << '\n';
        return ExitSuccess;
    case TCommand::Make:
        return RunMake(Invocation, Console);
    case TCommand::Check:
        return RunCheck(Invocation, Console);
    case TCommand::Hash:
        return RunHash(Invocation, Console);
    case TCommand::Update:
        return RunUpdate(Invocation, Console);
    }
    return ExitTrouble;
}
