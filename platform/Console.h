// The console as vloom meets it: its standard streams, the terminal, and the requests to
// stop that come from outside (signals on Linux, console control events on Windows). One
// implementation per system (linux/, windows/). Descriptors are those of Files.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int StandardInput = 0;
inline constexpr int StandardOutput = 1;
inline constexpr int StandardError = 2;

// Stop requests by their signal numbers, which the exit status tells as 128 + number on
// every system. On Windows Ctrl-C and Ctrl-Break are an interrupt, the console closing a
// hang-up, and logging off or shutting down a termination.
inline constexpr int StopHangUp = 1;
inline constexpr int StopInterrupt = 2;
inline constexpr int StopTermination = 15;

// The program's arguments after its name, as UTF-8: on Linux as given; on Windows from the
// wide command line, with '\\' between folders turned into '/', the one separator the
// layers above work with (Windows takes either, and no name holds '\\').
std::vector<std::string> ProgramArguments(int Count, char** Arguments);

// Starts catching the stop requests: from then on they set the number CaughtSignal tells
// instead of ending the process, and end a wait of this layer's ReadStream, on whichever
// thread the request arrives.
void CatchInterrupts();
// The number of the first stop request caught, or 0.
int CaughtSignal();
// Once CatchInterrupts has run, asks for a stop from within, as from outside: Signal is
// caught, and it ends the wait of a read on whichever thread.
void RequestStop(int Signal);
// The short name of a stop request: "INT", "TERM", "HUP".
std::string StopName(int Signal);

// Whether Descriptor is open.
bool IsOpen(int Descriptor);
// Whether Descriptor is a terminal that takes the control sequences of the progress line
// (on Windows a console, switched to take them).
bool IsTerminal(int Descriptor);
// The columns of the terminal on Descriptor; 0 when it is none or does not tell.
unsigned TerminalColumns(int Descriptor);

// Reads up to Count bytes of the stream on Descriptor as they come: the bytes read, 0 at its
// end (a pipe whose writer is gone too), or -1 with Error set to an errno value: EINTR when a
// signal ended the wait (on Windows only a stop request, which also ends a read begun after
// it). One thread reads at a time.
int64_t ReadStream(int Descriptor, void* Buffer, std::size_t Count, int& Error);

// Output on a descriptor: each Write hands its bytes to the system in one call, as far as
// the system takes them at once. On a Windows console the UTF-8 text is shown as the
// characters it encodes, and a character whose bytes are split between two writes is kept
// until the second; elsewhere the bytes go unchanged.
class TConsoleOutput {
public:
    explicit TConsoleOutput(int Descriptor);
    TConsoleOutput(const TConsoleOutput&) = delete;
    TConsoleOutput& operator=(const TConsoleOutput&) = delete;

    // Writes all Size bytes: 0, or the errno value of the failure.
    int Write(const char* Data, std::size_t Size);

private:
    const int FDescriptor;
    std::string FHeld; // the start of a character the next write ends
};

// The length of the start of Text (Size bytes) that ends with a whole UTF-8 character: the
// bytes after it begin one that is cut short. Bytes that can never become one count as whole.
inline std::size_t WholeUtf8Length(const char* Text, std::size_t Size)
{
    std::size_t Lead = Size;
    std::size_t Following = 0;
    while (Lead > 0 && Following < 3 && (static_cast<unsigned char>(Text[Lead - 1]) & 0xC0) == 0x80) {
        --Lead;
        ++Following;
    }
    if (Lead == 0)
        return Size;
    const auto Byte = static_cast<unsigned char>(Text[Lead - 1]);
    const std::size_t Length = Byte >= 0xC2 && Byte <= 0xDF   ? 2
                               : Byte >= 0xE0 && Byte <= 0xEF ? 3
                               : Byte >= 0xF0 && Byte <= 0xF4 ? 4
                                                              : 1;
    return Following + 1 < Length ? Lead - 1 : Size;
}
