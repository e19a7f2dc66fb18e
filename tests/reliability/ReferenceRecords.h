// The records of a checkfile's text by the plainest reading of the format, as an oracle
// for the streaming reader: the text ends at a zero byte, lines end at CR, LF or CR LF,
// and a line is a record unless it is empty, begins with ';', is shorter than 34
// characters or lacks '|' as its 33rd. Each record comes back as "sum|path".
#pragma once

#include "CheckfileFormat.h"

#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> ReferenceRecords(std::string_view Text)
{
    Text = Text.substr(0, Text.find('\0'));
    std::vector<std::string> Records;
    while (!Text.empty()) {
        std::size_t End = Text.find_first_of("\r\n");
        std::string_view Line = Text.substr(0, End);
        if (End == std::string_view::npos)
            Text = {};
        else
            Text.remove_prefix(End + (Text.substr(End, 2) == "\r\n" ? 2 : 1));
        if (Line.size() >= 34 && Line[0] != ';' && Line[32] == '|')
            Records.emplace_back(Line.substr(0, 33 + MaxRelativePathLength));
    }
    return Records;
}
