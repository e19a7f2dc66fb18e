// What a running operation reports to whoever shows it, and how it learns of an abort.
// The window implements it over its text views and status line; tests and the
// command-line tool implement it over plain text.
#pragma once

#include <string>

class TOperationView {
public:
    virtual void AddLine(const std::string& Line) = 0;
    virtual void SetStatus(const std::string& Text) = 0;
    // Lets pending events run (repaint, an Abort click) between items.
    virtual void ProcessEvents() = 0;
    virtual bool AbortRequested() = 0;

protected:
    ~TOperationView() = default;
};
