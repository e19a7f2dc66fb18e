// The vloom program: the real console around RunVloom.
#include "ExitStatus.h"
#include "Interrupt.h"
#include "Vloom.h"

#include <clocale>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    // The checkfile's date and the sorting of failed paths follow the user's locale.
    std::setlocale(LC_ALL, "");
    std::ios::sync_with_stdio(false);
    CatchInterrupts();
    TConsole Console{std::cout, std::cerr};
    // A closed standard input is no input: reading it would fail, or read whatever
    // file is opened first, on the descriptor it left free.
    if (fcntl(STDIN_FILENO, F_GETFD) != -1)
        Console.In = &std::cin;
    if (isatty(STDERR_FILENO)) {
        Console.Progress = &std::cerr;
        Console.OutSharesTerminal = isatty(STDOUT_FILENO);
    }
    Console.CaughtSignal = CaughtSignal;
    const int Status = RunVloom({argv + 1, argv + argc}, Console);
    if (!std::cout.flush()) {
        std::cerr << "vloom: cannot write the results\n";
        return ExitTrouble;
    }
    return Status;
}
