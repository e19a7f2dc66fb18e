#include "platform/Console.h"

#include "platform/windows/ErrorNumber.h"
#include "platform/windows/WidePath.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <io.h>
#include <string>

namespace {

std::atomic<int> Caught{0};
// The thread inside ReadStream, whose read a stop request cancels; null between reads.
std::atomic<HANDLE> Reader{nullptr};

constexpr DWORD MostAtOnce = 1U << 30;

HANDLE HandleOf(int Descriptor)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(Descriptor));
}

// The calling thread's handle as another thread can use it: GetCurrentThread's pseudo
// handle would name the thread that uses it.
class TThisThread {
public:
    TThisThread()
    {
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &FHandle, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    }
    ~TThisThread()
    {
        if (FHandle)
            CloseHandle(FHandle);
    }
    TThisThread(const TThisThread&) = delete;
    TThisThread& operator=(const TThisThread&) = delete;
    HANDLE Handle() const { return FHandle; }

private:
    HANDLE FHandle = nullptr;
};

HANDLE ThisThread()
{
    thread_local const TThisThread Thread;
    return Thread.Handle();
}

int StopOfEvent(DWORD Event)
{
    switch (Event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        return StopInterrupt;
    // The console went away, as a terminal does when it hangs up.
    case CTRL_CLOSE_EVENT:
        return StopHangUp;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        return StopTermination;
    default:
        return 0;
    }
}

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI OnControlEvent(DWORD Event)
{
    const int Signal = StopOfEvent(Event);
    if (Signal == 0)
        return FALSE;
    RequestStop(Signal);
    // After the other events the system ends the process once this returns; until its
    // time is up, the run gets the chance to stop by itself and leave no list half written.
    if (Signal != StopInterrupt)
        Sleep(INFINITE);
    return TRUE;
}

bool IsConsole(HANDLE Handle)
{
    DWORD Mode = 0;
    return GetFileType(Handle) == FILE_TYPE_CHAR && GetConsoleMode(Handle, &Mode);
}

int ErrnoOfWrite()
{
    switch (GetLastError()) {
    case ERROR_NO_DATA:
    case ERROR_BROKEN_PIPE:
        return EPIPE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    default:
        return ErrnoFromLastError();
    }
}

int WriteBytes(HANDLE Handle, const char* Data, std::size_t Size)
{
    std::size_t Done = 0;
    while (Done < Size) {
        DWORD Written = 0;
        const auto Part = static_cast<DWORD>(std::min<std::size_t>(Size - Done, MostAtOnce));
        if (!WriteFile(Handle, Data + Done, Part, &Written, nullptr))
            return ErrnoOfWrite();
        if (Written == 0)
            return EIO;
        Done += Written;
    }
    return 0;
}

int WriteCharacters(HANDLE Handle, const std::wstring& Text)
{
    std::size_t Done = 0;
    while (Done < Text.size()) {
        DWORD Written = 0;
        const auto Part = static_cast<DWORD>(std::min<std::size_t>(Text.size() - Done, MostAtOnce));
        if (!WriteConsoleW(Handle, Text.data() + Done, Part, &Written, nullptr))
            return ErrnoOfWrite();
        if (Written == 0)
            return EIO;
        Done += Written;
    }
    return 0;
}

// Of at most INT_MAX bytes.
std::wstring WideOf(const char* Text, std::size_t Size)
{
    if (Size == 0)
        return {};
    const int Length = MultiByteToWideChar(CP_UTF8, 0, Text, static_cast<int>(Size), nullptr, 0);
    std::wstring Wide(static_cast<std::size_t>(std::max(Length, 0)), L'\0');
    if (Length > 0)
        MultiByteToWideChar(CP_UTF8, 0, Text, static_cast<int>(Size), Wide.data(), Length);
    return Wide;
}

} // namespace

void CatchInterrupts()
{
    // A process started in a group of its own ignores Ctrl-C until it asks for it again.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

int CaughtSignal()
{
    return Caught.load();
}

void RequestStop(int Signal)
{
    int None = 0;
    Caught.compare_exchange_strong(None, Signal);
    // A read that began before the flag was set would wait on: it is cancelled until its
    // thread has left ReadStream, which looks at the flag before each read.
    while (const HANDLE Thread = Reader.load()) {
        CancelSynchronousIo(Thread);
        Sleep(1);
    }
}

std::string StopName(int Signal)
{
    switch (Signal) {
    case StopHangUp:
        return "HUP";
    case StopInterrupt:
        return "INT";
    case StopTermination:
        return "TERM";
    default:
        return std::to_string(Signal);
    }
}

bool IsOpen(int Descriptor)
{
    const HANDLE Handle = HandleOf(Descriptor);
    if (Handle == INVALID_HANDLE_VALUE || Handle == nullptr)
        return false;
    return GetFileType(Handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

bool IsTerminal(int Descriptor)
{
    const HANDLE Handle = HandleOf(Descriptor);
    if (Handle == INVALID_HANDLE_VALUE || !IsConsole(Handle))
        return false;
    // Only a screen buffer has output modes; an input console is a terminal as it is.
    CONSOLE_SCREEN_BUFFER_INFO Info{};
    if (!GetConsoleScreenBufferInfo(Handle, &Info))
        return true;
    DWORD Mode = 0;
    GetConsoleMode(Handle, &Mode);
    return (Mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0
           || SetConsoleMode(Handle, Mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

unsigned TerminalColumns(int Descriptor)
{
    CONSOLE_SCREEN_BUFFER_INFO Info{};
    if (!GetConsoleScreenBufferInfo(HandleOf(Descriptor), &Info) || Info.srWindow.Right < Info.srWindow.Left)
        return 0;
    return static_cast<unsigned>(Info.srWindow.Right - Info.srWindow.Left + 1);
}

int64_t ReadStream(int Descriptor, void* Buffer, std::size_t Count, int& Error)
{
    const HANDLE Handle = HandleOf(Descriptor);
    if (Handle == INVALID_HANDLE_VALUE) {
        Error = EBADF;
        return -1;
    }
    Reader.store(ThisThread());
    DWORD Got = 0;
    BOOL Read = FALSE;
    DWORD Failure = ERROR_OPERATION_ABORTED;
    if (Caught.load() == 0) {
        Read = ReadFile(Handle, Buffer, static_cast<DWORD>(std::min<std::size_t>(Count, MostAtOnce)), &Got, nullptr);
        Failure = Read ? ERROR_SUCCESS : GetLastError();
    }
    Reader.store(nullptr);
    // A console read that Ctrl-C ends returns no bytes, as at the end.
    if ((!Read || Got == 0) && Caught.load() != 0) {
        Error = EINTR;
        return -1;
    }
    if (Read)
        return Got;
    switch (Failure) {
    case ERROR_BROKEN_PIPE:
    case ERROR_HANDLE_EOF:
        return 0;
    case ERROR_OPERATION_ABORTED:
        Error = EINTR;
        return -1;
    default:
        SetLastError(Failure);
        Error = ErrnoFromLastError();
        return -1;
    }
}

TConsoleOutput::TConsoleOutput(int Descriptor) : FDescriptor(Descriptor) {}

int TConsoleOutput::Write(const char* Data, std::size_t Size)
{
    const HANDLE Handle = HandleOf(FDescriptor);
    if (Handle == INVALID_HANDLE_VALUE)
        return EBADF;
    if (!IsConsole(Handle))
        return WriteBytes(Handle, Data, Size);
    FHeld.append(Data, Size);
    const std::size_t Whole = WholeUtf8Length(FHeld.data(), FHeld.size());
    if (Whole > static_cast<std::size_t>(INT_MAX)) {
        FHeld.clear();
        return EFBIG;
    }
    const std::wstring Text = WideOf(FHeld.data(), Whole);
    FHeld.erase(0, Whole);
    return WriteCharacters(Handle, Text);
}

std::vector<std::string> ProgramArguments(int, char**)
{
    int Count = 0;
    wchar_t** Wide = CommandLineToArgvW(GetCommandLineW(), &Count);
    std::vector<std::string> Arguments;
    for (int Index = 1; Wide && Index < Count; ++Index) {
        std::string Argument = Utf8Text(Wide[Index]);
        std::replace(Argument.begin(), Argument.end(), '\\', '/');
        Arguments.push_back(std::move(Argument));
    }
    LocalFree(Wide);
    return Arguments;
}
