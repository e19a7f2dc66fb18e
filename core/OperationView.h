// Whoever shows a running operation: it receives the operation's events, and tells of
// an abort. The window shows them through WindowLines.h; vloom writes its own output.
#pragma once

#include "core/OperationEvents.h"

class TOperationView {
public:
    virtual void Report(const TOperationEvent& Event) = 0;
    // Asked between items, and while a long file is hashed.
    virtual bool AbortRequested() = 0;

protected:
    ~TOperationView() = default;
};
