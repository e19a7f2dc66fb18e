// The console layer: stop requests, reads and writes of the standard streams, terminals;
// the same cases on each system, made each system's way where they must differ.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Console.h"

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
int MakePipe(int Ends[2])
{
    return _pipe(Ends, 64 * 1024, _O_BINARY);
}
int CloseEnd(int Descriptor)
{
    return _close(Descriptor);
}
int WriteEnd(int Descriptor, const char* Data, unsigned Size)
{
    return _write(Descriptor, Data, Size);
}
#else
int MakePipe(int Ends[2])
{
    return pipe(Ends);
}
int CloseEnd(int Descriptor)
{
    return close(Descriptor);
}
int WriteEnd(int Descriptor, const char* Data, unsigned Size)
{
    return static_cast<int>(write(Descriptor, Data, Size));
}
#endif

// Both ends closed when the test leaves them.
class TPipe {
public:
    TPipe()
    {
        int Ends[2] = {-1, -1};
        if (MakePipe(Ends) == 0) {
            FRead = Ends[0];
            FWrite = Ends[1];
        }
    }
    ~TPipe()
    {
        if (FRead >= 0)
            CloseEnd(FRead);
        CloseWriter();
    }
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;

    int Read() const { return FRead; }
    int Write() const { return FWrite; }
    void CloseWriter()
    {
        if (FWrite >= 0)
            CloseEnd(FWrite);
        FWrite = -1;
    }

private:
    int FRead = -1;
    int FWrite = -1;
};

// Everything the pipe holds until its writer is gone.
std::string ReadToTheEnd(int Descriptor)
{
    std::string Text;
    char Buffer[7];
    for (;;) {
        int Error = 0;
        const int64_t Got = ReadStream(Descriptor, Buffer, sizeof Buffer, Error);
        if (Got <= 0) {
            EXPECT_EQ(Got, 0) << "error " << Error;
            return Text;
        }
        Text.append(Buffer, static_cast<std::size_t>(Got));
    }
}

struct TUtf8Case {
    const char* Text;
    std::size_t Whole;
};

TEST(PlatformConsoleText, KeepsBackOnlyACharacterCutShort)
{
    const std::vector<TUtf8Case> Cases = {
        {"", 0},
        {"abc", 3},
        {"a\xC3", 1},
        {"a\xC3\xA9", 3},
        {"\xE2\x86", 0},
        {"x\xE2\x86\x92", 4},
        {"\xF0\x9F\x98", 0},
        {"\xF0\x9F\x98\x80", 4},
        {"z\xF0", 1},
        // Bytes that no character can start or go on from are passed on as they are.
        {"\xC3\xA9\xA9", 3},
        {"\x80\x80\x80\x80", 4},
        {"\xFF", 1},
        {"\xC0", 1},
        {"\xF8\x80", 2},
    };
    for (const TUtf8Case& Case : Cases) {
        const std::string Text = Case.Text;
        EXPECT_EQ(WholeUtf8Length(Text.data(), Text.size()), Case.Whole) << testing::PrintToString(Text);
    }
}

// A character split between two writes reaches a file or pipe as it was written: no byte
// held back, none changed, invalid ones too.
TEST(PlatformConsoleOutput, WritesBytesToAPipeUnchanged)
{
    TPipe Pipe;
    ASSERT_GE(Pipe.Read(), 0);
    const std::vector<std::string> Pieces = {"name: caf\xC3", "\xA9 \xF0\x9F", "\x98\x80 \xFF\n", "\xE2"};
    std::string Sent;
    {
        TConsoleOutput Output(Pipe.Write());
        for (const std::string& Piece : Pieces) {
            EXPECT_EQ(Output.Write(Piece.data(), Piece.size()), 0);
            Sent += Piece;
        }
    }
    Pipe.CloseWriter();

    EXPECT_EQ(ReadToTheEnd(Pipe.Read()), Sent);
}

TEST(PlatformConsoleOutput, TellsAWriteThatFails)
{
    int Ends[2];
    ASSERT_EQ(MakePipe(Ends), 0);
    CloseEnd(Ends[0]);
#ifndef _WIN32
    // The failure is to be told, not to end the process.
    struct sigaction Ignore {
    }, Old{};
    Ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &Ignore, &Old);
#endif
    const int Error = TConsoleOutput(Ends[1]).Write("abc\n", 4);
#ifndef _WIN32
    sigaction(SIGPIPE, &Old, nullptr);
#endif
    CloseEnd(Ends[1]);

    EXPECT_EQ(Error, EPIPE);
}

TEST(PlatformConsoleInput, ReadsAPipeAsItComesAndEndsWithItsWriter)
{
    TPipe Pipe;
    ASSERT_GE(Pipe.Read(), 0);
    ASSERT_EQ(WriteEnd(Pipe.Write(), "ab", 2), 2);
    char Buffer[16];
    int Error = 0;
    EXPECT_EQ(ReadStream(Pipe.Read(), Buffer, sizeof Buffer, Error), 2);
    ASSERT_EQ(WriteEnd(Pipe.Write(), "c", 1), 1);
    Pipe.CloseWriter();
    EXPECT_EQ(ReadStream(Pipe.Read(), Buffer, sizeof Buffer, Error), 1);
    EXPECT_EQ(Buffer[0], 'c');
    EXPECT_EQ(ReadStream(Pipe.Read(), Buffer, sizeof Buffer, Error), 0);
}

TEST(PlatformConsole, TellsOpenDescriptorsAndThatAPipeIsNoTerminal)
{
    int Closed = -1;
    {
        TPipe Pipe;
        ASSERT_GE(Pipe.Read(), 0);
        EXPECT_TRUE(IsOpen(Pipe.Read()));
        EXPECT_TRUE(IsOpen(Pipe.Write()));
        EXPECT_FALSE(IsTerminal(Pipe.Write()));
        EXPECT_EQ(TerminalColumns(Pipe.Write()), 0u);
        Closed = Pipe.Write();
    }
    EXPECT_FALSE(IsOpen(Closed));
}

#ifdef _WIN32
// A console screen buffer of this process, on a descriptor; Skip says why there is none.
class TConsoleBuffer {
public:
    TConsoleBuffer()
    {
        // Fails where the process has one already.
        AllocConsole();
        FHandle = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
        // Wine gives a console only to a program started from a terminal.
        if (FHandle == INVALID_HANDLE_VALUE) {
            Skip = "no console to make a screen buffer on: error " + std::to_string(GetLastError());
            return;
        }
        FDescriptor = _open_osfhandle(reinterpret_cast<intptr_t>(FHandle), _O_BINARY);
    }
    ~TConsoleBuffer()
    {
        if (FDescriptor >= 0)
            _close(FDescriptor);
        else if (FHandle != INVALID_HANDLE_VALUE)
            CloseHandle(FHandle);
    }
    TConsoleBuffer(const TConsoleBuffer&) = delete;
    TConsoleBuffer& operator=(const TConsoleBuffer&) = delete;

    HANDLE Handle() const { return FHandle; }
    int Descriptor() const { return FDescriptor; }
    std::string Skip;

private:
    HANDLE FHandle = INVALID_HANDLE_VALUE;
    int FDescriptor = -1;
};

// What the console shows from the top left corner on, Length characters.
std::wstring Shown(HANDLE Console, DWORD Length)
{
    std::wstring Text(Length, L'\0');
    DWORD Read = 0;
    if (!ReadConsoleOutputCharacterW(Console, Text.data(), Length, COORD{0, 0}, &Read))
        return L"(unreadable)";
    Text.resize(Read);
    return Text;
}

TEST(PlatformConsoleTerminal, ShowsUtf8AsItsCharactersThoughSplitBetweenWrites)
{
    const TConsoleBuffer Console;
    if (!Console.Skip.empty())
        GTEST_SKIP() << Console.Skip;
    ASSERT_GE(Console.Descriptor(), 0);
    TConsoleOutput Output(Console.Descriptor());
    for (const std::string Piece : {"caf\xC3", "\xA9 \xE2\x86", "\x92", " \xCE\xA9!"})
        ASSERT_EQ(Output.Write(Piece.data(), Piece.size()), 0);

    const std::wstring Expected = L"caf\u00E9 \u2192 \u03A9!";
    EXPECT_EQ(Shown(Console.Handle(), static_cast<DWORD>(Expected.size())), Expected);
}

TEST(PlatformConsoleTerminal, IsATerminalOfItsWindowsWidth)
{
    const TConsoleBuffer Console;
    if (!Console.Skip.empty())
        GTEST_SKIP() << Console.Skip;
    ASSERT_GE(Console.Descriptor(), 0);
    EXPECT_TRUE(IsTerminal(Console.Descriptor()));
    const SMALL_RECT Window{0, 0, 56, 9};
    if (!SetConsoleWindowInfo(Console.Handle(), TRUE, &Window))
        GTEST_SKIP() << "the console window's size cannot be set here: error " << GetLastError();
    EXPECT_EQ(TerminalColumns(Console.Descriptor()), 57u);
}
#else
// A pseudo-terminal's two ends.
class TTerminal {
public:
    TTerminal()
    {
        FController = posix_openpt(O_RDWR | O_NOCTTY);
        if (FController < 0 || grantpt(FController) != 0 || unlockpt(FController) != 0)
            return;
        FTerminal = open(ptsname(FController), O_RDWR | O_NOCTTY);
    }
    ~TTerminal()
    {
        if (FTerminal >= 0)
            close(FTerminal);
        if (FController >= 0)
            close(FController);
    }
    TTerminal(const TTerminal&) = delete;
    TTerminal& operator=(const TTerminal&) = delete;

    int Controller() const { return FController; }
    int Terminal() const { return FTerminal; }

private:
    int FController = -1;
    int FTerminal = -1;
};

TEST(PlatformConsoleTerminal, PassesUtf8OnUnchangedThoughSplitBetweenWrites)
{
    const TTerminal Terminal;
    ASSERT_GE(Terminal.Terminal(), 0);
    TConsoleOutput Output(Terminal.Terminal());
    const std::string Sent = "caf\xC3\xA9 \xE2\x86\x92 \xCE\xA9!";
    for (const std::string Piece : {"caf\xC3", "\xA9 \xE2\x86", "\x92", " \xCE\xA9!"})
        ASSERT_EQ(Output.Write(Piece.data(), Piece.size()), 0);
    std::string Received;
    char Buffer[64];
    while (Received.size() < Sent.size()) {
        const ssize_t Got = read(Terminal.Controller(), Buffer, sizeof Buffer);
        ASSERT_GT(Got, 0);
        Received.append(Buffer, static_cast<std::size_t>(Got));
    }

    EXPECT_EQ(Received, Sent);
}

TEST(PlatformConsoleTerminal, IsATerminalOfItsWindowsWidth)
{
    const TTerminal Terminal;
    ASSERT_GE(Terminal.Terminal(), 0);
    winsize Size{};
    Size.ws_row = 10;
    Size.ws_col = 57;
    ASSERT_EQ(ioctl(Terminal.Terminal(), TIOCSWINSZ, &Size), 0);

    EXPECT_TRUE(IsTerminal(Terminal.Terminal()));
    EXPECT_EQ(TerminalColumns(Terminal.Terminal()), 57u);
}
#endif

// Stop requests, each in a process of its own: only the first one caught is told. They come
// from the system (a signal, a console control event) or from RequestStop.
struct TStopCase {
    const char* Name;
    bool FromSystem;
#ifdef _WIN32
    DWORD Event;
#endif
    int Signal; // as the exit status tells it, less 128
};

void PrintTo(const TStopCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

#ifdef _WIN32
// The close, log-off and shutdown events cannot be sent by a program: only closing the
// console window or ending the session makes them.
const TStopCase StopCases[] = {{"CtrlC", true, CTRL_C_EVENT, StopInterrupt},
                               {"CtrlBreak", true, CTRL_BREAK_EVENT, StopInterrupt},
                               {"RequestedInterrupt", false, 0, StopInterrupt},
                               {"RequestedHangUp", false, 0, StopHangUp}};
#else
const TStopCase StopCases[] = {{"Interrupt", true, StopInterrupt},
                               {"Termination", true, StopTermination},
                               {"HangUp", true, StopHangUp},
                               {"RequestedTermination", false, StopTermination}};
#endif

// Exit statuses of the child other than a stop number.
constexpr int ReadEndedOtherwise = 90;
constexpr int ReadFailed = 91;
constexpr int NotSent = 92;
constexpr int NotCaught = 93;

#ifndef _WIN32
// Returns once thread Task of this process waits inside read.
void WaitUntilReading(pid_t Task)
{
    const std::string Blocked = std::to_string(SYS_read) + " ";
    for (;;) {
        std::ifstream Call("/proc/self/task/" + std::to_string(Task) + "/syscall");
        std::string Text;
        if (std::getline(Call, Text) && Text.starts_with(Blocked))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
#endif

int ThisThreadId()
{
#ifdef _WIN32
    return static_cast<int>(GetCurrentThreadId());
#else
    return static_cast<int>(gettid());
#endif
}

// Sends Case's stop request to this process from a thread other than Reader; on Linux
// once Reader waits in its read, as there the request can only end a wait begun.
bool SendStop(const TStopCase& Case, [[maybe_unused]] int Reader)
{
#ifdef _WIN32
    // Nothing tells here that Reader waits; mostly it does by then, and either way the read
    // must end.
    Sleep(100);
    if (Case.FromSystem)
        return GenerateConsoleCtrlEvent(Case.Event, 0) != 0;
#else
    WaitUntilReading(Reader);
    // To this thread, not the reading one: the handler has to pass it on.
    if (Case.FromSystem)
        return pthread_kill(pthread_self(), Case.Signal) == 0;
#endif
    RequestStop(Case.Signal);
    return true;
}

// What the child process exits with: the stop's number when it ended the read.
int StatusOfRead(int64_t Got, int Error)
{
    return Got >= 0 ? ReadEndedOtherwise : Error != EINTR ? ReadFailed : CaughtSignal();
}

// Reads Descriptor as standard input is read, a signal other than a stop read through.
// Should the read wait on, EndTheRead gives it a byte, so that the case fails instead of
// hanging; from a thread apart from the sender, which may wait as long as the read.
[[noreturn]] void ReadUntilStopped(const TStopCase& Case, int Descriptor, const std::function<void()>& EndTheRead)
{
    std::atomic<bool> Returned{false};
    const int Reader = ThisThreadId();
    std::thread Sender([&] {
        if (!SendStop(Case, Reader))
            std::_Exit(NotSent);
    });
    std::thread Rescuer([&] {
        for (int Wait = 0; Wait < 1000 && !Returned; ++Wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!Returned)
            EndTheRead();
    });
    char Byte = 0;
    int Error = 0;
    int64_t Got = -1;
    do
        Got = ReadStream(Descriptor, &Byte, 1, Error);
    while (Got < 0 && Error == EINTR && CaughtSignal() == 0);
    Returned = true;
    Sender.join();
    Rescuer.join();
    std::_Exit(StatusOfRead(Got, Error));
}

[[noreturn]] void ReadAPipeUntilStopped(const TStopCase& Case)
{
    CatchInterrupts();
    TPipe Pipe;
    ReadUntilStopped(Case, Pipe.Read(), [&] { WriteEnd(Pipe.Write(), "x", 1); });
}

#ifdef _WIN32
HANDLE OpenConsoleInput()
{
    return CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

// A key typed at the console.
INPUT_RECORD KeyPress(wchar_t Character, WORD Key)
{
    INPUT_RECORD Record{};
    Record.EventType = KEY_EVENT;
    Record.Event.KeyEvent.bKeyDown = TRUE;
    Record.Event.KeyEvent.wRepeatCount = 1;
    Record.Event.KeyEvent.wVirtualKeyCode = Key;
    Record.Event.KeyEvent.uChar.UnicodeChar = Character;
    return Record;
}

// Reads the console as standard input typed at it is read.
[[noreturn]] void ReadTheConsoleUntilStopped(const TStopCase& Case)
{
    CatchInterrupts();
    const HANDLE Input = OpenConsoleInput();
    const int Descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(Input), _O_BINARY);
    ReadUntilStopped(Case, Descriptor, [Input] {
        const INPUT_RECORD Line[] = {KeyPress(L'x', 'X'), KeyPress(L'\r', VK_RETURN)};
        DWORD Written = 0;
        WriteConsoleInputW(Input, Line, 2, &Written);
    });
}
#endif

#ifdef _WIN32
// An event reaches every process on the console, this test's own too, which must live on.
BOOL WINAPI IgnoreEvent(DWORD)
{
    return TRUE;
}
#endif

class PlatformConsoleStop : public testing::TestWithParam<TStopCase> {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
#ifdef _WIN32
        SetConsoleCtrlHandler(IgnoreEvent, TRUE);
        if (GetParam().FromSystem && !GenerateConsoleCtrlEvent(GetParam().Event, 0))
            GTEST_SKIP() << "this console control event cannot be sent here (Wine sends Ctrl-C alone, and "
                            "only where it gave the program a console, which it does from a terminal): error "
                         << GetLastError();
#endif
    }
    void TearDown() override
    {
#ifdef _WIN32
        SetConsoleCtrlHandler(IgnoreEvent, FALSE);
#endif
    }
};

TEST_P(PlatformConsoleStop, EndsAReadOfAnotherThreadAndIsTold)
{
    EXPECT_EXIT(ReadAPipeUntilStopped(GetParam()), testing::ExitedWithCode(GetParam().Signal), "");
}

#ifdef _WIN32
TEST_P(PlatformConsoleStop, EndsAReadOfTheConsole)
{
    const HANDLE Input = OpenConsoleInput();
    if (Input == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "no console to read (Wine gives one only to a program started from a terminal): error "
                     << GetLastError();
    CloseHandle(Input);
    EXPECT_EXIT(ReadTheConsoleUntilStopped(GetParam()), testing::ExitedWithCode(GetParam().Signal), "");
}
#endif

#ifdef _WIN32
// A stop that came before the read began, as one between the caller's look at the flag
// and the read may: the read is not begun, though it would wait.
[[noreturn]] void ReadAfterTheStop(const TStopCase& Case)
{
    CatchInterrupts();
    if (Case.FromSystem ? !GenerateConsoleCtrlEvent(Case.Event, 0) : (RequestStop(Case.Signal), false))
        std::_Exit(NotSent);
    // The system's handler runs on a thread of its own.
    for (int Wait = 0; Wait < 1000 && CaughtSignal() == 0; ++Wait)
        Sleep(10);
    if (CaughtSignal() == 0)
        std::_Exit(NotCaught);
    TPipe Pipe;
    std::thread Writer([&] {
        // Should the read wait, a byte ends it, so that the case fails instead of hanging.
        Sleep(10000);
        WriteEnd(Pipe.Write(), "x", 1);
    });
    Writer.detach();
    char Byte = 0;
    int Error = 0;
    const int64_t Got = ReadStream(Pipe.Read(), &Byte, 1, Error);
    std::_Exit(StatusOfRead(Got, Error));
}

TEST_P(PlatformConsoleStop, EndsAReadBegunAfterIt)
{
    EXPECT_EXIT(ReadAfterTheStop(GetParam()), testing::ExitedWithCode(GetParam().Signal), "");
}
#endif

INSTANTIATE_TEST_SUITE_P(Requests, PlatformConsoleStop, testing::ValuesIn(StopCases),
                         [](const testing::TestParamInfo<TStopCase>& Info) { return std::string(Info.param.Name); });

TEST(PlatformConsole, NamesTheStopRequests)
{
    EXPECT_EQ(StopName(StopInterrupt), "INT");
    EXPECT_EQ(StopName(StopTermination), "TERM");
    EXPECT_EQ(StopName(StopHangUp), "HUP");
}

} // namespace
