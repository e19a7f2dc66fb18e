// The lines of checksum lists, one at a time: this program's checkfile records,
// md5sum's lines, BSD-style tagged lines and the lines of "openssl dgst -md5"; and
// md5sum's line as written. Pure functions over text; reading and writing files is the
// caller's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class TListFormat {
    Checkfile, // "<32 characters>|<path>", '\' between folders
    Md5sum,    // "<32 hex>  <path>" or "<32 hex> *<path>", '/' between folders
    Bsd,       // "MD5 (<path>) = <32 hex>", '/' between folders
    Openssl,   // "MD5(<path>)= <32 hex>", '/' between folders
};

// A record read from a line of a list.
struct TCheckfileRecord {
    std::string ExpectedSum;  // a checkfile's first 32 characters, as they stand
    std::string RelativePath; // as written, separators included, at most MaxRelativePathLength
    // md5sum's and BSD lines have '/' alone between folders and lower-case sums.
    TListFormat Format = TListFormat::Checkfile;
};

// Reads Line (without its line end) as a record into Record; false, with Record left
// alone, when it is none. With Format, the line must be a record of that format, as in
// a list whose format is known; without, it is read in the first format in which it is
// a record: the formats that demand hexadecimal sums first, so that a checkfile's loose
// rule never claims a tagged line whose path holds '|' at the checkfile's separator.
// Checkfile: the sum is the first 32 characters as they stand and RelativePath the rest
// after '|', at most MaxRelativePathLength characters; a line beginning with ';' is a
// comment. The others: the sum is the 32 hex digits in lower case, and RelativePath the
// name, where a backslash is part of the name; in a line that begins with '\', "\\",
// "\n" and "\r" stand for a backslash, a line feed and a carriage return, and any other
// backslash makes the line no record.
bool ParseListLine(std::string_view Line, std::optional<TListFormat> Format, TCheckfileRecord& Record);

// md5sum's line for Path, without the line end ("\n" in md5sum's lists): Sum, two
// spaces and Path. A path that holds a backslash, a line feed or a carriage return is
// written with "\\", "\n" and "\r" in their place, and the line begins with '\'.
std::string Md5sumLine(std::string_view Sum, std::string_view Path);
