// The vloom program: the real console around RunVloom.
#include "ExitStatus.h"
#include "Interrupt.h"
#include "Vloom.h"
#include "WholeLineBuffer.h"

#include <clocale>
#include <fcntl.h>
#include <cstring>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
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
    if (fcntl(STDIN_FILENO, F_GETFD) != -1)
        Console.In = &std::cin;
    if (isatty(STDERR_FILENO)) {
        Console.Progress = &Err;
        Console.OutSharesTerminal = isatty(STDOUT_FILENO);
    }
    Console.CaughtSignal = CaughtSignal;
    if (struct stat Status {}; fstat(STDOUT_FILENO, &Status) == 0 && S_ISREG(Status.st_mode))
        Console.OutFile = {Status.st_dev, Status.st_ino};
    const int Status = RunVloom({argv + 1, argv + argc}, Console);
    if (!Out.flush()) {
        Err << "vloom: cannot write the results: " << std::strerror(OutLines.Error()) << '\n';
        return ExitTrouble;
    }
    return Status;
}
