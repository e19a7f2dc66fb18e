// The vloom program: the real console around RunVloom.
#include "cli/ExitStatus.h"
#include "cli/InterruptibleInput.h"
#include "cli/Vloom.h"
#include "cli/WholeLineBuffer.h"
#include "platform/Console.h"
#include "platform/Files.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Says on Fd, as far as it can, that Description cannot be written.
void TellClosed(int Fd, const char* Description)
{
    const std::string Text = std::string("vloom: cannot write ") + Description + ": " + std::strerror(EBADF) + "\n";
    static_cast<void>(TConsoleOutput(Fd).Write(Text.data(), Text.size()));
}

} // namespace

int main(int argc, char** argv)
{
    // A closed standard output or error would be taken by the next file opened, and what
    // belongs there written into it; without it the run could not tell its results or
    // why it failed. It ends at once, told on whichever of the two is open.
    const bool OutOpen = IsOpen(StandardOutput);
    const bool ErrOpen = IsOpen(StandardError);
    if (!OutOpen || !ErrOpen) {
        if (ErrOpen)
            TellClosed(StandardError, "the results");
        else if (OutOpen)
            TellClosed(StandardOutput, "error messages");
        return ExitTrouble;
    }
    // The checkfile's date and the sorting of failed paths follow the user's locale.
    std::setlocale(LC_ALL, "");
    std::ios::sync_with_stdio(false);
    CatchInterrupts();
    TWholeLineBuffer OutLines(StandardOutput);
    TWholeLineBuffer ErrLines(StandardError);
    std::ostream Out(&OutLines);
    std::ostream Err(&ErrLines);
    TConsole Console{Out, Err};
    // A closed standard input is no input: reading it would fail, or read whatever
    // file is opened first, on the descriptor it left free.
    TInterruptibleInput InBuffer(StandardInput, CaughtSignal);
    std::istream In(&InBuffer);
    if (IsOpen(StandardInput))
        Console.In = &In;
    if (IsTerminal(StandardError)) {
        Console.Progress = &Err;
        Console.OutSharesTerminal = IsTerminal(StandardOutput);
    }
    Console.CaughtSignal = CaughtSignal;
    if (TFileFacts Facts; FactsOf(StandardOutput, Facts) && Facts.Kind == TFileKind::Regular)
        Console.OutFile = {Facts.Device, Facts.Inode};
    const int Status = RunVloom(ProgramArguments(argc, argv), Console);
    if (!Out.flush()) {
        Err << "vloom: cannot write the results: " << std::strerror(OutLines.Error()) << '\n';
        return ExitTrouble;
    }
    return Status;
}
