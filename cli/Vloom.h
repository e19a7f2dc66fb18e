// vloom, the command-line companion: makes and checks checkfiles with the same code as
// the window, and hashes single files.
#pragma once

#include "cli/Console.h"

#include <string>
#include <vector>

// Runs the command the arguments (after the program name) give; returns the exit status.
int RunVloom(const std::vector<std::string>& Arguments, TConsole& Console);
