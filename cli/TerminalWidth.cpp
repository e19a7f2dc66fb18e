#include "cli/TerminalWidth.h"

#include "cli/ProgressText.h"
#include "platform/Console.h"

#include <cstdlib>

namespace {

constexpr unsigned long MostColumns = 65535;

// COLUMNS as a number of columns, or the default when it is unset or no such number.
unsigned ColumnsFromEnvironment()
{
    const char* Text = std::getenv("COLUMNS");
    if (!Text || *Text < '0' || *Text > '9')
        return DefaultTerminalWidth;
    char* End = nullptr;
    const unsigned long Columns = std::strtoul(Text, &End, 10);
    if (*End != '\0' || Columns == 0 || Columns > MostColumns)
        return DefaultTerminalWidth;
    return static_cast<unsigned>(Columns);
}

} // namespace

unsigned TerminalWidth(int Fd)
{
    const unsigned Columns = TerminalColumns(Fd);
    return Columns != 0 ? Columns : ColumnsFromEnvironment();
}
