// Output on a file descriptor that hands the system every line whole, in one write, as
// soon as it ends: runs that share a pipe then interleave by lines and never mix within
// one, whatever the lines' lengths.
#pragma once

#include "platform/Console.h"

#include <streambuf>
#include <string>

class TWholeLineBuffer final : public std::streambuf {
public:
    explicit TWholeLineBuffer(int Fd) : FOutput(Fd) {}
    TWholeLineBuffer(const TWholeLineBuffer&) = delete;
    TWholeLineBuffer& operator=(const TWholeLineBuffer&) = delete;
    ~TWholeLineBuffer() override { sync(); }

    // The error number of the first write that failed, or 0; from then on nothing more
    // is written.
    int Error() const { return FError; }

protected:
    int_type overflow(int_type Character) override;
    std::streamsize xsputn(const char* Data, std::streamsize Size) override;
    // A flush also writes the start of a line, in one piece: the progress line.
    int sync() override;

private:
    bool WritePending();

    TConsoleOutput FOutput;
    std::string FPending; // the line begun
    int FError = 0;
};
