// Names and paths as vloom writes them to a terminal or a log: a name from the disk or
// from a checkfile may hold any byte, and control codes in it must not move the cursor,
// retitle or recolour the terminal, or draw a line that looks like a result; nor may
// bidirectional controls make "r<U+202E>txt.exe" read as "rexe.txt".
#pragma once

#include <string>
#include <string_view>

// Name with every backslash doubled, and written as "\x" and two lowercase hexadecimal
// digits: each byte 0x00-0x1F and 0x7F, each byte of the UTF-8 encodings of
// U+0080-U+009F (C2 80 to C2 9F), and each byte that is not part of valid UTF-8. The
// bidirectional controls (U+200E, U+200F, U+061C, U+202A-U+202E, U+2066-U+2069) are
// written as "\u{" and their code point in lowercase hexadecimal and "}", as "\u{202e}".
// All else is valid UTF-8 and stays as it is, so the text can be undone.
std::string TerminalSafe(std::string_view Name);

// The name that TerminalSafe turned into Text. A backslash that begins neither "\\",
// "\x" with two hexadecimal digits, nor "\u{" with a code point and "}" is kept as it
// stands.
std::string FromTerminalSafe(std::string_view Text);
