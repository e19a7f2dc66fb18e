// A moment as calendar parts, in the user's time zone or in UTC, by each system's
// thread-safe call. One implementation per system.
#pragma once

#include <ctime>

std::tm LocalCalendarTime(std::time_t When);
std::tm UtcCalendarTime(std::time_t When);
