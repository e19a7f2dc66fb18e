/*
 * Turns one line of text into a record, and a sum and path into md5sum's line. ParseListLine
 * offers the line to ParseLineOf format by format, which picks that format's parser. Each parser
 * writes to the caller's strings only once the whole line has passed its tests, so a failed try
 * leaves nothing behind for the next one. No state is kept between calls.
 */
#include "core/ChecksumLists.h"

#include "core/CheckfileFormat.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::size_t SumLength = 32;
constexpr char EscapeMark = '\\';

// A line that names the algorithm, then the path, then the sum: "MD5 (a) = <sum>".
struct TTaggedForm {
    std::string_view Start;   // before the path
    std::string_view SumLead; // between the path and the sum
};
constexpr TTaggedForm BsdForm{"MD5 (", ") = "};
constexpr TTaggedForm OpensslForm{"MD5(", ")= "};

// Plain comparisons depend on no locale and accept a negative char, for which isxdigit would be
// undefined.
bool IsHexDigit(char Letter)
{
    return (Letter >= '0' && Letter <= '9') || (Letter >= 'a' && Letter <= 'f') || (Letter >= 'A' && Letter <= 'F');
}

// The 32 hex digits in lower case, or false.
bool TakeHexSum(std::string_view Text, std::string& Sum)
{
    if (Text.size() != SumLength || !std::all_of(Text.begin(), Text.end(), IsHexDigit))
        return false;
    Sum.assign(Text);
    for (char& Letter : Sum)
        if (Letter >= 'A' && Letter <= 'F')
            Letter = static_cast<char>(Letter - 'A' + 'a');
    return true;
}

// A name as md5sum holds it: not empty, no zero byte, and when Escaped, every
// backslash starts one of the escapes md5sum writes.
bool TakeName(std::string_view Text, bool Escaped, std::string& Name)
{
    // A zero byte could not be part of a path handed to the system, so such a line is no record.
    if (Text.empty() || Text.find('\0') != std::string_view::npos)
        return false;
    if (!Escaped) {
        Name.assign(Text);
        return true;
    }
    Name.clear();
    for (std::size_t At = 0; At < Text.size(); ++At) {
        if (Text[At] != EscapeMark) {
            Name += Text[At];
            continue;
        }
        // Steps onto the letter after the backslash, and the loop's own increment then passes it.
        // A backslash that ends the name has no partner, so the name is refused.
        if (++At == Text.size())
            return false;
        switch (Text[At]) {
        case '\\':
            Name += '\\';
            break;
        case 'n':
            Name += '\n';
            break;
        case 'r':
            Name += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

bool ParseCheckfileLine(std::string_view Line, std::string& Sum, std::string& RelativePath)
{
    // At least 34 characters are needed: 32 for the sum, the bar and one of the path. The length
    // is tested before the bar is looked up, which keeps the index in range.
    if (Line.empty() || Line[0] == ';' || Line.size() < SumLength + 2 || Line[SumLength] != '|')
        return false;
    Sum.assign(Line.substr(0, SumLength));
    // A longer path is cut here, not refused.
    RelativePath.assign(Line.substr(SumLength + 1, MaxRelativePathLength));
    return true;
}

bool ParseMd5sumLine(std::string_view Line, std::string& Sum, std::string& RelativePath)
{
    // The mark stands before the sum, so it is taken off first and the offsets below hold for both
    // kinds of line.
    const bool Escaped = Line.starts_with(EscapeMark);
    Line.remove_prefix(Escaped ? 1 : 0);
    // A line of exactly 34 characters passes this test with an empty name, which TakeName then
    // refuses.
    if (Line.size() < SumLength + 2 || Line[SumLength] != ' '
        || (Line[SumLength + 1] != ' ' && Line[SumLength + 1] != '*'))
        return false;
    std::string HexSum;
    std::string Name;
    if (!TakeHexSum(Line.substr(0, SumLength), HexSum) || !TakeName(Line.substr(SumLength + 2), Escaped, Name))
        return false;
    Sum = std::move(HexSum);
    RelativePath = std::move(Name);
    return true;
}

// The sum is found from the end, so that the path may hold the text around it.
bool ParseTaggedLine(const TTaggedForm& Form, std::string_view Line, std::string& Sum, std::string& RelativePath)
{
    const bool Escaped = Line.starts_with(EscapeMark);
    Line.remove_prefix(Escaped ? 1 : 0);
    // For BsdForm this is 5 + 4 + 32 = 41, so the path "a" makes a line of 42. Refusing lines of
    // 41 or fewer rules out an empty path and keeps the subtractions below from wrapping round.
    const std::size_t Fixed = Form.Start.size() + Form.SumLead.size() + SumLength;
    if (Line.size() <= Fixed || !Line.starts_with(Form.Start)
        || Line.substr(Line.size() - SumLength - Form.SumLead.size(), Form.SumLead.size()) != Form.SumLead)
        return false;
    std::string HexSum;
    std::string Name;
    if (!TakeHexSum(Line.substr(Line.size() - SumLength), HexSum)
        || !TakeName(Line.substr(Form.Start.size(), Line.size() - Fixed), Escaped, Name))
        return false;
    Sum = std::move(HexSum);
    RelativePath = std::move(Name);
    return true;
}

bool ParseLineOf(TListFormat Format, std::string_view Line, std::string& Sum, std::string& RelativePath)
{
    switch (Format) {
    case TListFormat::Checkfile:
        return ParseCheckfileLine(Line, Sum, RelativePath);
    case TListFormat::Md5sum:
        return ParseMd5sumLine(Line, Sum, RelativePath);
    case TListFormat::Bsd:
        return ParseTaggedLine(BsdForm, Line, Sum, RelativePath);
    case TListFormat::Openssl:
        return ParseTaggedLine(OpensslForm, Line, Sum, RelativePath);
    }
    // Reached only with a value outside the enumeration.
    return false;
}

} // namespace

bool ParseListLine(std::string_view Line, std::optional<TListFormat> Format, TCheckfileRecord& Record)
{
    for (TListFormat Tried : {TListFormat::Bsd, TListFormat::Openssl, TListFormat::Md5sum, TListFormat::Checkfile}) {
        if ((!Format || Tried == *Format) && ParseLineOf(Tried, Line, Record.ExpectedSum, Record.RelativePath)) {
            Record.Format = Tried;
            return true;
        }
    }
    return false;
}

std::string Md5sumLine(std::string_view Sum, std::string_view Path)
{
    // Settled for the whole path beforehand, as the mark must precede the sum.
    const bool Escaped = Path.find_first_of("\\\n\r") != std::string_view::npos;
    std::string Line;
    Line.reserve(Sum.size() + Path.size() + 3);
    if (Escaped)
        Line += EscapeMark;
    Line.append(Sum).append("  ");
    if (!Escaped)
        return Line.append(Path);
    // Undoes what TakeName does when reading: the path a\b is written as a\\b and read back as
    // a\b.
    for (char Letter : Path) {
        if (Letter == '\\')
            Line += "\\\\";
        else if (Letter == '\n')
            Line += "\\n";
        else if (Letter == '\r')
            Line += "\\r";
        else
            Line += Letter;
    }
    return Line;
}
