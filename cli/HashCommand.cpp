#include "HashCommand.h"

#include "CryptoAPI.h"
#include "ExitStatus.h"

namespace {

// Lets Ctrl-C stop a long file instead of waiting for its end.
bool NotInterrupted(void* UserData, uint64_t, uint64_t)
{
    return static_cast<const TConsole*>(UserData)->CaughtSignal() == 0;
}

} // namespace

int RunHash(const TInvocation& Invocation, TConsole& Console)
{
    int Status = ExitSuccess;
    for (const std::string& FileName : Invocation.Operands) {
        std::string Digest;
        const int32_t Code = HashFileWithProgress(Invocation.HashType, FileName, Digest, NotInterrupted, &Console);
        if (Console.CaughtSignal() != 0)
            return ExitInterrupted(Console.CaughtSignal());
        if (Code == HashErrNone) {
            Console.Out << Digest << "  " << FileName << '\n';
            continue;
        }
        std::string Text;
        HashErrorText(Code, Text);
        Console.Err << "vloom: " << FileName << ": " << Text << '\n';
        Status = ExitFailed;
    }
    return Status;
}
