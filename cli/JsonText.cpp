/*
 * Builds JSON by appending to strings. Names and text values pass through JsonString, which quotes
 * and escapes them, while numbers and nested objects are appended as they are. Between calls
 * FFields holds complete members joined by commas, so Text() has only the braces to add.
 */
#include "cli/JsonText.h"

#include "cli/Utf8Text.h"

#include <cstdio>

namespace {

void AppendEscape(std::string& Text, const char* Format, unsigned Value)
{
    // Room for a backslash, "u", four hex digits and the closing null. C1 and bidirectional
    // controls all lie below 0x10000, so four digits are enough.
    char Escape[8];
    std::snprintf(Escape, sizeof Escape, Format, Value);
    Text += Escape;
}

} // namespace

std::string JsonString(std::string_view Bytes)
{
    std::string Text = "\"";
    while (!Bytes.empty()) {
        const std::size_t Length = Utf8SequenceLength(Bytes);
        const auto Lead = static_cast<unsigned char>(Bytes[0]);
        const char32_t CodePoint = Length == 0 ? 0 : Utf8CodePoint(Bytes.substr(0, Length));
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
        else if ((CodePoint >= 0x80 && CodePoint <= 0x9f) || IsBidiControl(CodePoint)) // C1 controls, reordering
            AppendEscape(Text, "\\u%04x", CodePoint);
        else
            Text.append(Bytes.substr(0, Length));
        // An invalid byte is skipped alone, so the loop always advances and the byte after it is
        // tried afresh as the start of a sequence.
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
