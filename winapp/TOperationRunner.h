// Runs the window's operations, one at a time, away from the window's own code, which
// only learns of their events and their end through TForm1::Show and
// TForm1::OperationFinished. The window runs them on a worker thread
// (TThreadRunner); tests run them when they choose.
#pragma once

#include "core/OperationView.h"

#include <functional>

class TOperationRunner {
public:
    using TWork = std::function<void(TOperationView& View)>;

    virtual ~TOperationRunner() = default;
    virtual void Start(TWork Work) = 0;
};
