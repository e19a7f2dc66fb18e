// Shows a running operation in the window, on the window's thread: its events as the
// window's lines in one of the text views, and its progress in the status line, whose
// names show control codes as marks (VisibleText.h); the lines keep them as they are,
// for the view draws them with marks.
//
// Lines and status are handed to the widgets in batches, at most every few tens of
// milliseconds: the user sees the same, while a walk of many small files does not pay
// for a text insertion and a repaint per entry. Flush shows whatever is still held.
#pragma once

#include "core/WindowLines.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <optional>
#include <string>

class QLabel;
class TLineView;

class TMemoView final : public TLineSink {
public:
    TMemoView(TLineView& Memo, QLabel& Status);

    // Shows Event's lines and status: at once when nothing was shown for a while,
    // else with the next batch.
    void Show(const TOperationEvent& Event);
    void Flush();

    void AddLine(const std::string& Line) override;
    void SetStatus(const std::string& Text) override;

private:
    TLineView& FMemo;
    QLabel& FStatus;
    QStringList FHeldLines;
    std::optional<std::string> FHeldStatus;
    QElapsedTimer FSinceFlush;
    QTimer FNextFlush;
};
