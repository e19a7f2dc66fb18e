// Names and paths as vloom writes them to a terminal: a name from the disk or from a
// checkfile may hold any byte, and control codes in it must not move the cursor,
// retitle or recolour the terminal, or draw a line that looks like a result.
#pragma once

#include <string>
#include <string_view>

// Name with every byte 0x00-0x1F and 0x7F, and each byte of the UTF-8 encodings of
// U+0080-U+009F (C2 80 to C2 9F), written as "\x" and two lowercase hexadecimal
// digits, and every backslash doubled. All other bytes, valid UTF-8 or not, stay as
// they are, so the text can be undone.
std::string TerminalSafe(std::string_view Name);

// The name that TerminalSafe turned into Text. A backslash that begins neither "\\"
// nor "\x" with two hexadecimal digits is kept as it stands.
std::string FromTerminalSafe(std::string_view Text);
