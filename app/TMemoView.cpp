#include "app/TMemoView.h"

#include "app/LocalText.h"
#include "app/TLineView.h"
#include "app/VisibleText.h"

#include <QLabel>

namespace {

// Well above a screen's frame time, well below what a user notices as lag.
constexpr qint64 FlushIntervalMs = 30;

// A name as the status line shows it, with marks as the report draws them; the status
// line's own line break is then the only one it holds.
std::string MarkedName(std::string_view Name)
{
    return VisibleText(FromLocalBytes(std::string(Name))).toLocal8Bit().toStdString();
}

} // namespace

TMemoView::TMemoView(TLineView& Memo, QLabel& Status) : FMemo(Memo), FStatus(Status)
{
    FNextFlush.setSingleShot(true);
    QObject::connect(&FNextFlush, &QTimer::timeout, &FNextFlush, [this] { Flush(); });
}

void TMemoView::Show(const TOperationEvent& Event)
{
    // Only progress sets the status line, and it adds no report line.
    RenderWindowLines(Event, *this, std::holds_alternative<TProgress>(Event) ? MarkedName : nullptr);
    if (FHeldLines.isEmpty() && !FHeldStatus)
        return;
    if (!FSinceFlush.isValid() || FSinceFlush.hasExpired(FlushIntervalMs))
        Flush();
    else if (!FNextFlush.isActive())
        FNextFlush.start(static_cast<int>(FlushIntervalMs - FSinceFlush.elapsed()));
}

void TMemoView::AddLine(const std::string& Line)
{
    FHeldLines << FromLocalBytes(Line);
}

void TMemoView::SetStatus(const std::string& Text)
{
    FHeldStatus = Text;
}

void TMemoView::Flush()
{
    FNextFlush.stop();
    if (!FHeldLines.isEmpty())
        FMemo.appendLines(FHeldLines);
    FHeldLines.clear();
    if (FHeldStatus)
        FStatus.setText(FromLocalBytes(*FHeldStatus));
    FHeldStatus.reset();
    FSinceFlush.start();
}
