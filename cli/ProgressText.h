// The words of the progress line: files and bytes done, the rate, and the time left
// once the files ahead have been counted, fitted to the terminal's width.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct TProgressFigures {
    uint64_t FilesDone = 0;
    uint64_t BytesDone = 0;             // also the bytes read so far of the files being hashed
    std::optional<uint64_t> FilesTotal; // known once every file ahead was counted
    std::optional<uint64_t> BytesTotal;
    double Seconds = 0;
};

inline constexpr unsigned DefaultTerminalWidth = 80;

// E.g. "120/2000 files, 1.5 GiB/20.0 GiB, 210.4 MiB/s, 1:27 left", at most Width - 1
// characters so that the cursor stays on the line. Where that is too narrow, the rate
// goes first, then the files (the bytes tell the progress too), then the time left;
// what still does not fit is cut.
std::string ProgressText(const TProgressFigures& Figures, unsigned Width = DefaultTerminalWidth);
