/*
 * Splits output at newlines and writes each finished line, or on a flush the line begun, in a
 * single call; the first error is kept and stops later output.
 */
#include "cli/WholeLineBuffer.h"

#include <cstring>

bool TWholeLineBuffer::WritePending()
{
    if (FError == 0 && !FPending.empty())
        FError = FOutput.Write(FPending.data(), FPending.size());
    // Cleared after a failure too, so unwritable text neither piles up nor gets retried.
    FPending.clear();
    return FError == 0;
}

TWholeLineBuffer::int_type TWholeLineBuffer::overflow(int_type Character)
{
    if (traits_type::eq_int_type(Character, traits_type::eof()))
        return traits_type::not_eof(Character);
    const char Byte = traits_type::to_char_type(Character);
    return xsputn(&Byte, 1) == 1 ? Character : traits_type::eof();
}

std::streamsize TWholeLineBuffer::xsputn(const char* Data, std::streamsize Size)
{
    const char* Next = Data;
    const char* const End = Data + Size;
    // "ab\ncd" writes "ab\n" and leaves "cd" pending.
    while (FError == 0 && Next < End) {
        const auto* LineEnd = static_cast<const char*>(std::memchr(Next, '\n', static_cast<std::size_t>(End - Next)));
        const char* Stop = LineEnd ? LineEnd + 1 : End;
        FPending.append(Next, Stop);
        Next = Stop;
        if (LineEnd)
            WritePending();
    }
    return FError == 0 ? Size : 0;
}

int TWholeLineBuffer::sync()
{
    return WritePending() ? 0 : -1;
}
