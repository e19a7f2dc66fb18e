#include "TMemoView.h"

#include "LocalText.h"
#include "TLineView.h"

#include <QCoreApplication>
#include <QLabel>

namespace {

// Well above a screen's frame time, well below what a user notices as lag.
constexpr qint64 FlushIntervalMs = 30;

} // namespace

TMemoView::TMemoView(TLineView& Memo, QLabel& Status, const bool& AbortFlag)
    : FMemo(Memo), FStatus(Status), FAbortFlag(AbortFlag)
{
}

void TMemoView::AddLine(const std::string& Line)
{
    if (FHoldsLines)
        FHeldLines += '\n';
    FHeldLines += Line;
    FHoldsLines = true;
}

void TMemoView::SetStatus(const std::string& Text)
{
    FHeldStatus = Text;
}

void TMemoView::ProcessEvents()
{
    if (!FSinceFlush.isValid() || FSinceFlush.hasExpired(FlushIntervalMs))
        Flush();
    QCoreApplication::processEvents();
}

bool TMemoView::AbortRequested()
{
    return FAbortFlag;
}

void TMemoView::Flush()
{
    if (FHoldsLines)
        FMemo.appendPlainText(FromLocalBytes(FHeldLines));
    FHeldLines.clear();
    FHoldsLines = false;
    if (FHeldStatus)
        FStatus.setText(FromLocalBytes(*FHeldStatus));
    FHeldStatus.reset();
    FSinceFlush.start();
}
