/*
 * Splits times into calendar fields through the reentrant libc calls, which share no static result
 * buffer.
 */
#include "platform/Calendar.h"

std::tm LocalCalendarTime(std::time_t When)
{
    std::tm Parts{};
    localtime_r(&When, &Parts);
    return Parts;
}

std::tm UtcCalendarTime(std::time_t When)
{
    std::tm Parts{};
    gmtime_r(&When, &Parts);
    return Parts;
}
