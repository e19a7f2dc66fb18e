// Shows a running operation in the window: its lines in one of the text views,
// its progress in the status line; pending events run on request, and the
// window's abort flag answers whether the user asked to stop.
//
// Lines and status are handed to the widgets in batches, at most every few tens of
// milliseconds, right before events run: only then does the window repaint, so the
// user sees the same, while a walk of many small files no longer pays for a text
// insertion and a repaint per entry. Flush shows whatever is still held.
#pragma once

#include "core/OperationView.h"

#include <QElapsedTimer>

#include <optional>
#include <string>

class QLabel;
class TLineView;

class TMemoView final : public TOperationView {
public:
    TMemoView(TLineView& Memo, QLabel& Status, const bool& AbortFlag);

    void AddLine(const std::string& Line) override;
    void SetStatus(const std::string& Text) override;
    void ProcessEvents() override;
    bool AbortRequested() override;

    void Flush();

private:
    TLineView& FMemo;
    QLabel& FStatus;
    const bool& FAbortFlag;
    std::string FHeldLines; // joined by line feeds
    bool FHoldsLines = false;
    std::optional<std::string> FHeldStatus;
    QElapsedTimer FSinceFlush;
};
