#include "TMemoView.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

// Lines carry file names as the file system's bytes; show them as the locale decodes them.
QString Decoded(const std::string& Bytes)
{
    return QString::fromLocal8Bit(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
}

} // namespace

TMemoView::TMemoView(QPlainTextEdit& Memo, QLabel& Status, const bool& AbortFlag)
    : FMemo(Memo), FStatus(Status), FAbortFlag(AbortFlag)
{
}

void TMemoView::AddLine(const std::string& Line)
{
    FMemo.appendPlainText(Decoded(Line));
}

void TMemoView::SetStatus(const std::string& Text)
{
    FStatus.setText(Decoded(Text));
}

void TMemoView::ProcessEvents()
{
    QCoreApplication::processEvents();
}

bool TMemoView::AbortRequested()
{
    return FAbortFlag;
}
