// The records of a list's text by the plainest reading, as an oracle for the streaming
// reader: the text ends at a zero byte, lines end at CR, LF or CR LF, and each line is
// judged whole (its first 33 + MaxRelativePathLength characters) by ParseListLine, whose
// own tests cover the rules of each format. The first record sets the list's format;
// blank lines, and lines beginning with ';' in a checkfile or before the first record,
// are skipped. Each record comes back as "sum|path". ReferenceUnreadableLines gives the
// numbers of the lines that cannot be read.
#pragma once

#include "core/CheckfileFormat.h"

#include <algorithm>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline bool IsBlankLine(std::string_view Line)
{
    return Line.find_first_not_of(" \t") == std::string_view::npos;
}

struct TReferenceReading {
    std::vector<std::string> Records;
    std::vector<uint64_t> UnreadableLines;
};

// The records and the unreadable lines in one pass, as the first record decides how the
// lines after it are read.
inline TReferenceReading ReadPlainly(std::string_view Text)
{
    TReferenceReading Reading;
    std::optional<TListFormat> Format;
    // Whether Line, without a zero byte, is blank, a comment or a record.
    auto IsReadable = [&](std::string_view Line) {
        if (IsBlankLine(Line) || (Line[0] == ';' && Format.value_or(TListFormat::Checkfile) == TListFormat::Checkfile))
            return true;
        TCheckfileRecord Record;
        if (!ParseListLine(Line.substr(0, 33 + MaxRelativePathLength), Format, Record))
            return false;
        Format = Record.Format;
        Reading.Records.push_back(Record.ExpectedSum + "|" + Record.RelativePath);
        return true;
    };
    const std::size_t Zero = Text.find('\0');
    uint64_t Number = 0;
    for (std::size_t Start = 0; Start < Text.size();) {
        std::size_t End = std::min(Text.find_first_of("\r\n", Start), Text.size());
        std::string_view Line = Text.substr(Start, End - Start);
        bool Unreadable = false;
        if (Zero < Start) {
            Unreadable = !IsBlankLine(Line);
        } else if (Zero < End) {
            Unreadable = !IsReadable(Line.substr(0, Zero - Start));
            Unreadable = !IsBlankLine(Line.substr(Zero - Start + 1)) || Unreadable;
        } else {
            Unreadable = !IsReadable(Line);
        }
        ++Number;
        if (Unreadable)
            Reading.UnreadableLines.push_back(Number);
        Start = End + (Text.substr(End, 2) == "\r\n" ? 2 : 1);
    }
    return Reading;
}

inline std::vector<std::string> ReferenceRecords(std::string_view Text)
{
    return ReadPlainly(Text).Records;
}

// Numbers from 1 of the lines that are not blank, comments or records, and of every
// non-blank line after the first zero byte: that byte's own line counts when the rest
// of it is not blank.
inline std::vector<uint64_t> ReferenceUnreadableLines(std::string_view Text)
{
    return ReadPlainly(Text).UnreadableLines;
}
