// The window's words for an operation's events: the lines of its report and the text
// of its status line, exactly as the window shows them.
#pragma once

#include "core/OperationView.h"

#include <string>
#include <string_view>

class TLineSink {
public:
    virtual void AddLine(const std::string& Line) = 0;
    virtual void SetStatus(const std::string& Text) = 0;

protected:
    ~TLineSink() = default;
};

// How names and paths appear in the lines; null shows them as they are.
using TNameStyle = std::string (*)(std::string_view Name);

void RenderWindowLines(const TOperationEvent& Event, TLineSink& Sink, TNameStyle Names = nullptr);

// The line that closes a successful make, added once the controls are back.
std::string CheckfileSavedLine(const std::string& CheckfilePath, TNameStyle Names = nullptr);

struct TMakeOutcome;

// Why a make wrote no list: for NoFiles the message box text, for WriteFailed and
// InternalError the error box text; empty for the other results.
std::string MakeFailureText(const TMakeOutcome& Outcome);

// A view that shows an operation as the window's lines.
class TReportTextView : public TOperationView, public TLineSink {
public:
    void Report(const TOperationEvent& Event) final { RenderWindowLines(Event, *this); }

protected:
    ~TReportTextView() = default;
};
