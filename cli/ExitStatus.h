// vloom's exit statuses, as --help and the manual page document them.
#pragma once

inline constexpr int ExitSuccess = 0;
// A mismatch, a file that could not be hashed, nothing tested, or a file not listed.
inline constexpr int ExitFailed = 1;
// A usage error, or a checkfile that cannot be read or written.
inline constexpr int ExitTrouble = 2;
// An internal fault: a digest came back for another file than the one it was taken for.
// Nothing is recorded or written then (EX_SOFTWARE).
inline constexpr int ExitInternalError = 70;

// The shell's status for a process ended by Signal.
inline constexpr int ExitInterrupted(int Signal)
{
    return 128 + Signal;
}
