// How many columns the terminal on a file descriptor has.
#pragma once

// The terminal's width, or DefaultTerminalWidth when Fd is no terminal or does not say.
unsigned TerminalWidth(int Fd);
