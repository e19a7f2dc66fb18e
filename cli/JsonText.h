// JSON text for --json: strings from the bytes names are made of, and one-line objects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Bytes as a JSON string, quotes included. Valid UTF-8 stands as it is, but for '"',
// '\', control characters (C0, DEL and C1) and bidirectional controls, which are
// escaped. Each byte that is
// not part of valid UTF-8 becomes "\udcXX" for the byte 0xXX (0x80 to 0xff): a lone
// low surrogate, which valid UTF-8 can never produce, so the bytes come back
// exactly (Python: .encode("utf-8", "surrogateescape")).
std::string JsonString(std::string_view Bytes);

// One JSON object, its fields in the order added; Text() has no line break.
class TJsonObject {
public:
    TJsonObject& AddText(std::string_view Name, std::string_view Bytes);
    TJsonObject& AddNumber(std::string_view Name, uint64_t Number);
    TJsonObject& AddObject(std::string_view Name, const TJsonObject& Object);
    std::string Text() const { return "{" + FFields + "}"; }

private:
    void AddName(std::string_view Name);

    std::string FFields;
};
