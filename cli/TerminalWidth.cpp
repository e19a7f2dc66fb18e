#include "TerminalWidth.h"

#include "ProgressText.h"

#include <sys/ioctl.h>

unsigned TerminalWidth(int Fd)
{
    winsize Size{};
    if (ioctl(Fd, TIOCGWINSZ, &Size) != 0 || Size.ws_col == 0)
        return DefaultTerminalWidth;
    return Size.ws_col;
}
