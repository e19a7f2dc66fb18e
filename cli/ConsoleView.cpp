#include "ConsoleView.h"

#include <utility>

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(200);
constexpr char EraseLine[] = "\r\033[K";

} // namespace

TConsoleView::TConsoleView(TConsole& TheConsole, TFileEnumeration FilesAhead) : Console(TheConsole)
{
    if (Console.Progress)
        Meter = std::make_unique<TProgressMeter>(std::move(FilesAhead));
}

TConsoleView::~TConsoleView()
{
    EndProgress();
}

void TConsoleView::ProcessEvents()
{
    if (!Meter)
        return;
    const auto Now = std::chrono::steady_clock::now();
    if (Now - LastDrawn < RedrawInterval)
        return;
    LastDrawn = Now;
    *Console.Progress << EraseLine << ProgressText(Meter->Figures()) << std::flush;
    ProgressShown = true;
}

void TConsoleView::Print(const std::string& Line)
{
    if (Console.OutSharesTerminal)
        EraseProgress();
    Console.Out << Line << '\n';
}

void TConsoleView::FileDone()
{
    if (Meter)
        Meter->FileDone();
}

void TConsoleView::EndProgress()
{
    EraseProgress();
    Meter.reset();
}

void TConsoleView::EraseProgress()
{
    if (!ProgressShown)
        return;
    Console.Out << std::flush;
    *Console.Progress << EraseLine << std::flush;
    ProgressShown = false;
}
