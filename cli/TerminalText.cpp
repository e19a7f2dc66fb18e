#include "TerminalText.h"

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

bool IsControl(unsigned char Byte)
{
    return Byte < 0x20 || Byte == 0x7F;
}

// The first byte of the two-byte UTF-8 encoding of a C1 control, U+0080-U+009F.
bool StartsC1Control(std::string_view Text, std::size_t At)
{
    return static_cast<unsigned char>(Text[At]) == 0xC2 && At + 1 < Text.size()
           && (static_cast<unsigned char>(Text[At + 1]) & 0xE0) == 0x80;
}

void AppendEscaped(std::string& Out, unsigned char Byte)
{
    Out += "\\x";
    Out += HexDigits[Byte >> 4];
    Out += HexDigits[Byte & 0x0F];
}

int HexValue(char Digit)
{
    if (Digit >= '0' && Digit <= '9')
        return Digit - '0';
    if (Digit >= 'a' && Digit <= 'f')
        return Digit - 'a' + 10;
    if (Digit >= 'A' && Digit <= 'F')
        return Digit - 'A' + 10;
    return -1;
}

} // namespace

std::string TerminalSafe(std::string_view Name)
{
    std::string Out;
    Out.reserve(Name.size());
    for (std::size_t At = 0; At < Name.size(); ++At) {
        const auto Byte = static_cast<unsigned char>(Name[At]);
        if (StartsC1Control(Name, At)) {
            AppendEscaped(Out, Byte);
            AppendEscaped(Out, static_cast<unsigned char>(Name[++At]));
        } else if (IsControl(Byte)) {
            AppendEscaped(Out, Byte);
        } else if (Byte == '\\') {
            Out += "\\\\";
        } else {
            Out += Name[At];
        }
    }
    return Out;
}

std::string FromTerminalSafe(std::string_view Text)
{
    std::string Name;
    Name.reserve(Text.size());
    for (std::size_t At = 0; At < Text.size(); ++At) {
        if (Text[At] == '\\' && At + 1 < Text.size() && Text[At + 1] == '\\') {
            Name += '\\';
            ++At;
        } else if (Text[At] == '\\' && At + 3 < Text.size() && Text[At + 1] == 'x' && HexValue(Text[At + 2]) >= 0
                   && HexValue(Text[At + 3]) >= 0) {
            Name += static_cast<char>(HexValue(Text[At + 2]) * 16 + HexValue(Text[At + 3]));
            At += 3;
        } else {
            Name += Text[At];
        }
    }
    return Name;
}
