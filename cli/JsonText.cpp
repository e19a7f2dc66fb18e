#include "JsonText.h"

#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at the start of Bytes, or 0.
std::size_t SequenceLength(std::string_view Bytes)
{
    const auto Byte = [&](std::size_t At) { return static_cast<unsigned char>(Bytes[At]); };
    const unsigned char Lead = Byte(0);
    if (Lead < 0x80)
        return 1;
    std::size_t Length = 0;
    unsigned char Low = 0x80; // the range of the second byte, narrower after some leads
    unsigned char High = 0xbf;
    if (Lead >= 0xc2 && Lead <= 0xdf)
        Length = 2;
    else if (Lead >= 0xe0 && Lead <= 0xef) {
        Length = 3;
        Low = Lead == 0xe0 ? 0xa0 : 0x80; // no overlong forms
        High = Lead == 0xed ? 0x9f : 0xbf; // no surrogates
    } else if (Lead >= 0xf0 && Lead <= 0xf4) {
        Length = 4;
        Low = Lead == 0xf0 ? 0x90 : 0x80;
        High = Lead == 0xf4 ? 0x8f : 0xbf; // nothing above U+10FFFF
    }
    if (Length == 0 || Bytes.size() < Length || Byte(1) < Low || Byte(1) > High)
        return 0;
    for (std::size_t At = 2; At < Length; ++At)
        if (Byte(At) < 0x80 || Byte(At) > 0xbf)
            return 0;
    return Length;
}

void AppendEscape(std::string& Text, const char* Format, unsigned Value)
{
    char Escape[8];
    std::snprintf(Escape, sizeof Escape, Format, Value);
    Text += Escape;
}

} // namespace

std::string JsonString(std::string_view Bytes)
{
    std::string Text = "\"";
    while (!Bytes.empty()) {
        const std::size_t Length = SequenceLength(Bytes);
        const auto Lead = static_cast<unsigned char>(Bytes[0]);
        if (Length == 0)
            AppendEscape(Text, "\\udc%02x", Lead);
        else if (Lead == '"' || Lead == '\\')
            Text.append(1, '\\').append(1, static_cast<char>(Lead));
        else if (Lead == '\n')
            Text += "\\n";
        else if (Lead == '\r')
            Text += "\\r";
        else if (Lead == '\t')
            Text += "\\t";
        else if (Lead < 0x20 || Lead == 0x7f)
            AppendEscape(Text, "\\u%04x", Lead);
        else if (Lead == 0xc2 && static_cast<unsigned char>(Bytes[1]) < 0xa0) // C1 controls, U+0080 to U+009F
            AppendEscape(Text, "\\u%04x", static_cast<unsigned char>(Bytes[1]));
        else
            Text.append(Bytes.substr(0, Length));
        Bytes.remove_prefix(Length == 0 ? 1 : Length);
    }
    return Text + "\"";
}

void TJsonObject::AddName(std::string_view Name)
{
    if (!FFields.empty())
        FFields += ',';
    FFields += JsonString(Name);
    FFields += ':';
}

TJsonObject& TJsonObject::AddText(std::string_view Name, std::string_view Bytes)
{
    AddName(Name);
    FFields += JsonString(Bytes);
    return *this;
}

TJsonObject& TJsonObject::AddNumber(std::string_view Name, uint64_t Number)
{
    AddName(Name);
    FFields += std::to_string(Number);
    return *this;
}

TJsonObject& TJsonObject::AddObject(std::string_view Name, const TJsonObject& Object)
{
    AddName(Name);
    FFields += Object.Text();
    return *this;
}
