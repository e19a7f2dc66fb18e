// A moment as calendar parts in the user's time zone, by each system's thread-safe call.
// One implementation per system.

#include <ctime>

std::tm LocalCalendarTime(std::time_t When);
