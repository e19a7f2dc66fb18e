#include "cli/HashCommand.h"

#include "cli/ExitStatus.h"
#include "cli/TerminalText.h"
#include "core/ChecksumLists.h"
#include "core/FileErrorText.h"
#include "hash/CryptoAPI.h"
#include "platform/Files.h"

#include <cerrno>
#include <vector>

namespace {

constexpr char StandardInputName[] = "-";
constexpr std::size_t InputBlockSize = 64 * 1024;

// Lets Ctrl-C stop a long file instead of waiting for its end.
bool NotInterrupted(void* UserData, uint64_t, uint64_t)
{
    return static_cast<const TConsole*>(UserData)->CaughtSignal() == 0;
}

// Hashes standard input to its end, with the codes HashFile gives.
int32_t HashInput(int32_t HashType, TConsole& Console, std::string& Digest)
{
    THashContext Context{};
    int32_t Code = HashInit(&Context, HashType);
    std::vector<char> Block(InputBlockSize);
    while (Code == HashErrNone
           && Console.In->read(Block.data(), static_cast<std::streamsize>(Block.size())).gcount() > 0) {
        Code = HashUpdate(&Context, Block.data(), static_cast<int32_t>(Console.In->gcount()));
        if (Console.CaughtSignal() != 0)
            Code = HashErrRead;
    }
    std::string Final;
    const int32_t FinalCode = HashFinal(&Context, Final);
    if (Code == HashErrNone && Console.In->bad())
        Code = HashErrRead;
    Console.In->clear();
    if (Code != HashErrNone)
        return Code;
    Digest = Final;
    return FinalCode;
}

bool IsFolder(const std::string& FileName)
{
    TFileFacts Facts;
    return FactsOfPath(FileName, Facts) && Facts.Kind == TFileKind::Folder;
}

// Hashes what FileName names, a pipe or a device too: only a folder is refused by name.
// Text then says why it could not be hashed.
int32_t HashOperand(const std::string& FileName, int32_t HashType, TConsole& Console, std::string& Digest,
                    std::string& Text)
{
    int32_t Code = HashErrOpen;
    // A closed standard input is told as such, the way a file that fails to open is.
    if (FileName == StandardInputName && !Console.In)
        Text = SystemErrorText(EBADF);
    else if (FileName == StandardInputName)
        Code = HashInput(HashType, Console, Digest);
    else if (IsFolder(FileName))
        Text = SystemErrorText(EISDIR);
    else
        Code = HashFileOrStreamWithProgress(HashType, FileName, Digest, NotInterrupted, &Console);
    if (Code != HashErrNone && Text.empty())
        HashErrorText(Code, Text);
    return Code;
}

} // namespace

int RunHash(const TInvocation& Invocation, TConsole& Console)
{
    int Status = ExitSuccess;
    for (const std::string& FileName : Invocation.Operands) {
        std::string Digest;
        std::string Text;
        const int32_t Code = HashOperand(FileName, Invocation.HashType, Console, Digest, Text);
        if (Console.CaughtSignal() != 0)
            return ExitInterrupted(Console.CaughtSignal());
        if (Code == HashErrNone) {
            Console.Out << Md5sumLine(Digest, FileName) << '\n';
            continue;
        }
        Console.Err << "vloom: " << TerminalSafe(FileName) << ": " << Text << '\n';
        Status = ExitFailed;
    }
    return Status;
}
