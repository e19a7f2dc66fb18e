// UTF-8 as the escaping of names needs it: which bytes form valid sequences, the code
// points they stand for, and the code points that reorder what a terminal shows.
#pragma once

#include <string>
#include <string_view>

// The length of the valid UTF-8 sequence at the start of Bytes (not empty), or 0 when
// it begins with a byte that no valid sequence can: overlong forms, surrogates and
// anything above U+10FFFF are not valid.
std::size_t Utf8SequenceLength(std::string_view Bytes);

// The code point of Sequence, one valid UTF-8 sequence.
char32_t Utf8CodePoint(std::string_view Sequence);

// CodePoint in UTF-8; CodePoint is at most U+10FFFF and no surrogate.
std::string Utf8Encoded(char32_t CodePoint);

// The bidirectional marks, embeddings, overrides and isolates (U+200E, U+200F, U+061C,
// U+202A-U+202E, U+2066-U+2069): shown plainly, they make "r<U+202E>txt.exe" read as
// "rexe.txt".
bool IsBidiControl(char32_t CodePoint);
