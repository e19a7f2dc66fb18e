// The records of a checkfile's text by the plainest reading of the format, as an oracle
// for the streaming reader: the text ends at a zero byte, lines end at CR, LF or CR LF,
// and a line is a record unless it is empty, begins with ';', is shorter than 34
// characters or lacks '|' as its 33rd. Each record comes back as "sum|path".
// ReferenceUnreadableLines gives the numbers of the lines that cannot be read.
#pragma once

#include "CheckfileFormat.h"

#include <algorithm>

#include <cstdint>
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

inline bool IsBlankLine(std::string_view Line)
{
    return Line.find_first_not_of(" \t") == std::string_view::npos;
}

// Not blank, not a comment, not a record.
inline bool IsUnreadableLine(std::string_view Line)
{
    return !IsBlankLine(Line) && Line[0] != ';' && !(Line.size() >= 34 && Line[32] == '|');
}

// Numbers from 1 of the lines that are not blank, comments or records, and of every
// non-blank line after the first zero byte: that byte's own line counts when the rest
// of it is not blank.
inline std::vector<uint64_t> ReferenceUnreadableLines(std::string_view Text)
{
    const std::size_t Zero = Text.find('\0');
    std::vector<uint64_t> Numbers;
    uint64_t Number = 0;
    for (std::size_t Start = 0; Start < Text.size();) {
        std::size_t End = std::min(Text.find_first_of("\r\n", Start), Text.size());
        std::string_view Line = Text.substr(Start, End - Start);
        bool Unreadable = false;
        if (Zero < Start)
            Unreadable = !IsBlankLine(Line);
        else if (Zero < End)
            Unreadable = IsUnreadableLine(Line.substr(0, Zero - Start)) || !IsBlankLine(Line.substr(Zero - Start + 1));
        else
            Unreadable = IsUnreadableLine(Line);
        ++Number;
        if (Unreadable)
            Numbers.push_back(Number);
        Start = End + (Text.substr(End, 2) == "\r\n" ? 2 : 1);
    }
    return Numbers;
}
