// How many columns the terminal on a file descriptor has.
#pragma once

// The terminal's width; where Fd is no terminal or its terminal reports no size, the
// COLUMNS environment variable's, else DefaultTerminalWidth.
unsigned TerminalWidth(int Fd);
