// The vloom program: the real console around RunVloom.
#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/InterruptibleInput.h"
#include "cli/Vloom.h"
#include "cli/WholeLineBuffer.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsOpen(int Fd)
{
    return fcntl(Fd, F_GETFD) != -1;
}

// Says on Fd, as far as it can, that Description cannot be written.
void TellClosed(int Fd, const char* Description)
{
    const std::string Text = std::string("vloom: cannot write ") + Description + ": " + std::strerror(EBADF) + "\n";
    static_cast<void>(write(Fd, Text.data(), Text.size()));
}

} // namespace

int main(int argc, char** argv)
{
    // A closed standard output or error would be taken by the next file opened, and what
    // belongs there written into it; without it the run could not tell its results or
    // why it failed. It ends at once, told on whichever of the two is open.
    const bool OutOpen = IsOpen(STDOUT_FILENO);
    const bool ErrOpen = IsOpen(STDERR_FILENO);
    if (!OutOpen || !ErrOpen) {
        if (ErrOpen)
            TellClosed(STDERR_FILENO, "the results");
        else if (OutOpen)
            TellClosed(STDOUT_FILENO, "error messages");
        return ExitTrouble;
    }
    // The checkfile's date and the sorting of failed paths follow the user's locale.
    std::setlocale(LC_ALL, "");
    std::ios::sync_with_stdio(false);
    CatchInterrupts();
    TWholeLineBuffer OutLines(STDOUT_FILENO);
    TWholeLineBuffer ErrLines(STDERR_FILENO);
    std::ostream Out(&OutLines);
    std::ostream Err(&ErrLines);
    TConsole Console{Out, Err};
    // A closed standard input is no input: reading it would fail, or read whatever
    // file is opened first, on the descriptor it left free.
    TInterruptibleInput InBuffer(STDIN_FILENO, CaughtSignal);
    std::istream In(&InBuffer);
    if (IsOpen(STDIN_FILENO))
        Console.In = &In;
    if (isatty(STDERR_FILENO)) {
        Console.Progress = &Err;
        Console.OutSharesTerminal = isatty(STDOUT_FILENO);
    }
    Console.CaughtSignal = CaughtSignal;
    if (struct stat Status{}; fstat(STDOUT_FILENO, &Status) == 0 && S_ISREG(Status.st_mode))
        Console.OutFile = {Status.st_dev, Status.st_ino};
    const int Status = RunVloom({argv + 1, argv + argc}, Console);
    if (!Out.flush()) {
        Err << "vloom: cannot write the results: " << std::strerror(OutLines.Error()) << '\n';
        return ExitTrouble;
    }
    return Status;
}
