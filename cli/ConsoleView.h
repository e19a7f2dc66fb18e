// An operation's view on the console: lines to standard output, the progress line on
// the terminal, and an abort when a signal was caught.
#pragma once

#include "Console.h"
#include "OperationView.h"
#include "ProgressMeter.h"

#include <chrono>
#include <memory>
#include <string>

class TConsoleView : public TOperationView {
public:
    TConsoleView(TConsole& TheConsole, TFileEnumeration FilesAhead);
    ~TConsoleView();

    void SetStatus(const std::string& Text) override { Status = Text; }
    void ProcessEvents() override;
    bool AbortRequested() override { return Console.CaughtSignal() != 0; }

    // Writes one result line, out of the progress line's way.
    void Print(const std::string& Line);
    void FileDone();
    // Removes the progress line for good, before the final diagnostics.
    void EndProgress();

protected:
    const std::string& LastStatus() const { return Status; }

private:
    void EraseProgress();

    TConsole& Console;
    std::unique_ptr<TProgressMeter> Meter; // only while the progress line is shown
    std::chrono::steady_clock::time_point LastDrawn;
    bool ProgressShown = false;
    std::string Status;
};
