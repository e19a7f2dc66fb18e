// Shows a running operation in the window: its lines in one of the text views,
// its progress in the status line; pending events run on request, and the
// window's abort flag answers whether the user asked to stop.
#pragma once

#include "core/OperationView.h"

class QLabel;
class QPlainTextEdit;

class TMemoView final : public OperationView {
public:
    TMemoView(QPlainTextEdit& Memo, QLabel& Status, const bool& AbortFlag);

    void AddLine(const std::string& Line) override;
    void SetStatus(const std::string& Text) override;
    void ProcessEvents() override;
    bool AbortRequested() override;

private:
    QPlainTextEdit& FMemo;
    QLabel& FStatus;
    const bool& FAbortFlag;
};
