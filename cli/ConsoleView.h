// An operation's view on the console: result lines to standard output, the progress
// line on the terminal, and an abort when a signal was caught. Each command decides
// which of the operation's events it shows.
#pragma once

#include "cli/Console.h"
#include "cli/ProgressMeter.h"
#include "core/OperationView.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

// The window's words for an event, on one line.
std::string LineOf(const TOperationEvent& Event);

class TConsoleView : public TOperationView {
public:
    TConsoleView(TConsole& Console, TFileEnumeration FilesAhead);
    ~TConsoleView();

    // Asked between items and during long files: the moments to move the progress line on.
    bool AbortRequested() override;

    // Writes one result line, out of the progress line's way.
    void Print(const std::string& Line);
    // Writes one diagnostic line to standard error, out of the progress line's way.
    void PrintError(const std::string& Line);
    // Moves the progress line on with the operation's TBytesHashed.
    void BytesHashed(uint64_t Bytes);
    // Writes the lines the window shows for Event, with names made safe for a terminal.
    void PrintLines(const TOperationEvent& Event);
    // Tells once what stopped the operation.
    void PrintStopped();
    // What stopped it: the user's Ctrl-C, or the signal by name.
    std::string StoppedText() const;
    void FileDone();
    // Removes the progress line for good, before the final diagnostics.
    void EndProgress();

private:
    void DrawProgress();
    void EraseProgress();

    TConsole& FConsole;
    std::unique_ptr<TProgressMeter> FMeter; // only while the progress line is shown
    std::chrono::steady_clock::time_point FLastDrawn;
    bool FProgressShown = false;
    bool FStoppedShown = false;
};
