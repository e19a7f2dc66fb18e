/*
 * Turns a time stamp into calendar fields in the local time zone.
 */
#include "platform/Calendar.h"

std::tm LocalCalendarTime(std::time_t When)
{
    std::tm Parts{};
    localtime_s(&Parts, &When);
    return Parts;
}
