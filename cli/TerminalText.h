#pragma once
#include <string>
#include <string_view>
std::string TerminalSafe(std::string_view Name);
