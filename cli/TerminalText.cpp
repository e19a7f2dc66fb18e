#include "TerminalText.h"
std::string TerminalSafe(std::string_view Name) { return std::string(Name); }
