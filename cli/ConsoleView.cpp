/*
 * Keeps result lines, diagnostics and a self-erasing progress line from mixing on one terminal.
 * The operation's regular calls to AbortRequested drive the drawing; printing erases the line
 * first where needed, and a later poll draws it again. EndProgress ends this for good by dropping
 * the meter.
 */
#include "cli/ConsoleView.h"

#include "cli/TerminalText.h"
#include "cli/TerminalWidth.h"
#include "core/WindowLines.h"
#include "platform/Console.h"

#include <utility>

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(200);
// Returns to the first column, then clears to the end of the line.
constexpr char EraseLine[] = "\r\033[K";

class TPrintedLines final : public TLineSink {
public:
    explicit TPrintedLines(TConsoleView& View) : FView(View) {}

    void AddLine(const std::string& Line) override { FView.Print(Line); }
    void SetStatus(const std::string&) override {}

private:
    TConsoleView& FView;
};

} // namespace

std::string LineOf(const TOperationEvent& Event)
{
    class TJoined final : public TLineSink {
    public:
        // Lines "A" and "B" become "A B".
        void AddLine(const std::string& Line) override { Text += Text.empty() ? Line : " " + Line; }
        void SetStatus(const std::string&) override {}
        std::string Text;
    } Joined;
    RenderWindowLines(Event, Joined);
    return Joined.Text;
}

TConsoleView::TConsoleView(TConsole& Console, TFileEnumeration FilesAhead) : FConsole(Console)
{
    // Without a progress stream the meter stays null, which each use of it checks.
    if (FConsole.Progress)
        FMeter = std::make_unique<TProgressMeter>(std::move(FilesAhead));
}

TConsoleView::~TConsoleView()
{
    EndProgress();
}

bool TConsoleView::AbortRequested()
{
    DrawProgress();
    return FConsole.CaughtSignal() != 0;
}

void TConsoleView::DrawProgress()
{
    if (!FMeter)
        return;
    const auto Now = std::chrono::steady_clock::now();
    // After a draw at 0 ms, a poll at 150 ms draws nothing and one at 200 ms does.
    if (Now - FLastDrawn < RedrawInterval)
        return;
    FLastDrawn = Now;
    *FConsole.Progress << EraseLine << ProgressText(FMeter->Figures(), TerminalWidth(StandardError)) << std::flush;
    FProgressShown = true;
}

void TConsoleView::Print(const std::string& Line)
{
    // Redirected results cannot collide with the progress line, so it stays.
    if (FConsole.OutSharesTerminal)
        EraseProgress();
    FConsole.Out << Line << '\n';
}

void TConsoleView::PrintError(const std::string& Line)
{
    // Unconditional, since the progress line is on standard error's terminal.
    EraseProgress();
    FConsole.Err << Line << '\n';
}

void TConsoleView::BytesHashed(uint64_t Bytes)
{
    if (FMeter)
        FMeter->BytesHashed(Bytes);
}

void TConsoleView::PrintLines(const TOperationEvent& Event)
{
    TPrintedLines Lines(*this);
    RenderWindowLines(Event, Lines, TerminalSafe);
}

void TConsoleView::PrintStopped()
{
    if (FStoppedShown)
        return;
    FStoppedShown = true;
    Print(StoppedText());
}

std::string TConsoleView::StoppedText() const
{
    const int Signal = FConsole.CaughtSignal();
    // Only Ctrl-C comes from the user at the keyboard; other signals name themselves.
    if (Signal == StopInterrupt || Signal == 0)
        return LineOf(TAborted{});
    return "OPERATION STOPPED BY SIG" + StopName(Signal) + ".";
}

void TConsoleView::FileDone()
{
    if (FMeter)
        FMeter->FileDone();
}

void TConsoleView::EndProgress()
{
    // Erase first; with the meter gone, DrawProgress returns early and the line cannot come back.
    // A second call does nothing.
    EraseProgress();
    FMeter.reset();
}

void TConsoleView::EraseProgress()
{
    // FProgressShown is set only after a draw, so Progress is not null below.
    if (!FProgressShown)
        return;
    FConsole.Out << std::flush;
    *FConsole.Progress << EraseLine << std::flush;
    FProgressShown = false;
}
