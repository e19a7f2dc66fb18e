/*
 * Keeps lines in one UTF-8 buffer with an offset per line and paints just those in the viewport.
 * The vertical scroll bar counts lines, so its value is the index of the top line, while the
 * horizontal one counts pixels. Changes to the text, the size or the font go through
 * UpdateScrollBars, which paintEvent and LineAt rely on. A selection is a pair of line indices,
 * FAnchor and FCursor, both -1 when there is none.
 */
#include "app/TLineView.h"

#include "app/VisibleText.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace {

// Space between the frame and the text, as a text edit leaves it.
constexpr int Margin = 4;

} // namespace

TLineView::TLineView(QWidget* Parent) : QAbstractScrollArea(Parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    UpdateScrollBars();
}

// The split keeps empty parts: "a\n" adds "a" and an empty line, and an empty text adds one empty
// line.
void TLineView::appendPlainText(const QString& Text)
{
    appendLines(Text.split(u'\n'));
}

void TLineView::appendLines(const QStringList& Lines)
{
    QScrollBar* Vertical = verticalScrollBar();
    // Must be read before the range grows; afterwards the old end would no longer equal the
    // maximum.
    const bool Following = Vertical->value() == Vertical->maximum();
    for (const QString& Line : Lines) {
        // The line feed goes in before every line but the first, so the buffer never ends in a
        // spare one. "ab" and "c" give the bytes "ab\nc" and the starts 0 and 3.
        if (!FStarts.empty())
            FText += '\n';
        FStarts.push_back(FText.size());
        FText += Line.toUtf8();
        const qsizetype Length = VisibleLength(Line);
        // The test for -1 lets an empty first line become the longest. Characters are counted here
        // because measuring pixels for each line would be slow in a long report.
        if (FLongestLine < 0 || Length > FLongestLength) {
            FLongestLine = lineCount() - 1;
            FLongestLength = Length;
            // Defers the measuring to UpdateScrollBars, which does it once per batch however often
            // the longest line changed.
            FLongestWidth = -1;
        }
    }
    UpdateScrollBars();
    if (Following)
        Vertical->setValue(Vertical->maximum());
    viewport()->update();
}

void TLineView::setPlainText(const QString& Text)
{
    clear();
    appendPlainText(Text);
}

void TLineView::clear()
{
    FText = QByteArray();
    FStarts = {};
    FLongestLine = -1;
    FLongestLength = 0;
    FLongestWidth = 0;
    // The indices refer to lines that are gone; left in place they would make copy read past
    // FStarts.
    FAnchor = FCursor = -1;
    UpdateScrollBars();
    viewport()->update();
}

QString TLineView::toPlainText() const
{
    return QString::fromUtf8(FText);
}

qsizetype TLineView::lineCount() const
{
    return static_cast<qsizetype>(FStarts.size());
}

void TLineView::selectAll()
{
    // With no lines FCursor would become -1 while FAnchor said that a selection exists.
    if (FStarts.empty())
        return;
    FAnchor = 0;
    FCursor = lineCount() - 1;
    viewport()->update();
}

void TLineView::copy() const
{
    // A selection made upwards has FCursor before FAnchor, so the two are put in order.
    if (HasSelection())
        QGuiApplication::clipboard()->setText(Lines(std::min(FAnchor, FCursor), std::max(FAnchor, FCursor)));
}

// Index must lie between 0 and lineCount() - 1; it is not checked.
QString TLineView::line(qsizetype Index) const
{
    return Lines(Index, Index);
}

// The stored text keeps the line feeds between lines, so a run of lines is one slice.
QString TLineView::Lines(qsizetype First, qsizetype Last) const
{
    const qsizetype Begin = FStarts[First];
    const qsizetype End = Last + 1 < lineCount() ? FStarts[Last + 1] - 1 : FText.size();
    return QString::fromUtf8(FText.constData() + Begin, End - Begin);
}

int TLineView::LineHeight() const
{
    // At least 1, since VisibleLines and LineAt divide by it.
    return std::max(1, fontMetrics().lineSpacing());
}

int TLineView::VisibleLines() const
{
    // Counts whole lines only: a height of 100 with lines of 15 gives (100 - 8) / 15 = 6. It stays
    // at 1 in a tiny viewport so that a page step still moves.
    return std::max(1, (viewport()->height() - 2 * Margin) / LineHeight());
}

// The line under a point of the viewport, within the lines there are.
qsizetype TLineView::LineAt(int ViewportY) const
{
    const int Offset = ViewportY - Margin;
    // C++ division rounds towards zero, so offsets above the text are shifted to round down. With
    // lines of 15, an offset of -1 gives -15 / 15 = -1, the line above, where plain division would
    // give 0.
    const int Rows = Offset < 0 ? (Offset - LineHeight() + 1) / LineHeight() : Offset / LineHeight();
    // The clamp needs at least one line; the mouse handlers make sure of that before they call.
    return std::clamp<qsizetype>(verticalScrollBar()->value() + Rows, 0, lineCount() - 1);
}

bool TLineView::HasSelection() const
{
    return FAnchor >= 0;
}

// Moves only the free end; FAnchor stays where the selection began.
void TLineView::SelectTo(qsizetype Index)
{
    FCursor = Index;
    viewport()->update();
}

void TLineView::UpdateScrollBars()
{
    const int Visible = VisibleLines();
    QScrollBar* Vertical = verticalScrollBar();
    Vertical->setSingleStep(1);
    Vertical->setPageStep(Visible);
    // The last position shows the final line at the bottom: 10 lines with 6 visible give a range
    // of 0 to 4.
    Vertical->setRange(0, static_cast<int>(std::clamp<qsizetype>(lineCount() - Visible, 0, INT_MAX)));

    // The width is kept until the longest line or the font changes, so a resize measures nothing.
    if (FLongestWidth < 0)
        FLongestWidth = FLongestLine < 0 ? 0 : fontMetrics().horizontalAdvance(VisibleText(line(FLongestLine)));
    const int Width = viewport()->width();
    QScrollBar* Horizontal = horizontalScrollBar();
    Horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
    Horizontal->setPageStep(Width);
    // A longest line of 500 pixels in a viewport of 300 gives 500 + 8 - 300 = 208 pixels to
    // scroll.
    Horizontal->setRange(0, std::max(0, FLongestWidth + 2 * Margin - Width));
}

void TLineView::paintEvent(QPaintEvent*)
{
    QPainter Painter(viewport());
    const QFontMetrics Metrics = fontMetrics();
    const int Height = LineHeight();
    const int Left = Margin - horizontalScrollBar()->value();
    const qsizetype SelectedFirst = std::min(FAnchor, FCursor);
    const qsizetype SelectedLast = std::max(FAnchor, FCursor);
    int Top = Margin;
    // Starts at the top visible line and stops below the viewport, so the cost does not depend on
    // how long the report is.
    for (qsizetype Index = verticalScrollBar()->value(); Index < lineCount() && Top < viewport()->height();
         ++Index, Top += Height) {
        const bool Selected = HasSelection() && Index >= SelectedFirst && Index <= SelectedLast;
        if (Selected)
            Painter.fillRect(0, Top, viewport()->width(), Height, palette().brush(QPalette::Highlight));
        Painter.setPen(palette().color(Selected ? QPalette::HighlightedText : QPalette::Text));
        // drawText takes the baseline, which lies the font's ascent below the top of the row.
        Painter.drawText(Left, Top + Metrics.ascent(), VisibleText(line(Index)));
    }
}

void TLineView::resizeEvent(QResizeEvent* Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    UpdateScrollBars();
}

void TLineView::changeEvent(QEvent* Event)
{
    QAbstractScrollArea::changeEvent(Event);
    if (Event->type() == QEvent::FontChange) {
        // The longest line stays the same, as it is chosen by characters, but its pixel width must
        // be measured anew.
        FLongestWidth = -1;
        UpdateScrollBars();
    }
}

void TLineView::keyPressEvent(QKeyEvent* Event)
{
    if (Event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (Event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    const bool Control = Event->modifiers() & Qt::ControlModifier;
    QScrollBar* Vertical = verticalScrollBar();
    QScrollBar* Horizontal = horizontalScrollBar();
    switch (Event->key()) {
    case Qt::Key_Up:
        Vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        Vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        Vertical->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        Vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Left:
        Horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        Horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    // Home and End move sideways, or with Ctrl to the first or last line.
    case Qt::Key_Home:
        (Control ? Vertical : Horizontal)->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        (Control ? Vertical : Horizontal)->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(Event);
    }
}

void TLineView::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton || FStarts.empty())
        return;
    const qsizetype Index = LineAt(Event->position().toPoint().y());
    // Shift extends the present selection from its old anchor; without Shift, or with nothing
    // selected, a new one starts here.
    if (!(Event->modifiers() & Qt::ShiftModifier) || !HasSelection())
        FAnchor = Index;
    SelectTo(Index);
}

// Dragging past the top or bottom edge scrolls, so that a selection can reach any line.
void TLineView::mouseMoveEvent(QMouseEvent* Event)
{
    // Without a selection there is no anchor to drag from, as when the button went down on an
    // empty view.
    if (!(Event->buttons() & Qt::LeftButton) || !HasSelection())
        return;
    const int Y = Event->position().toPoint().y();
    if (Y < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (Y >= viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Comes after the scrolling, so that LineAt works from the new top line.
    SelectTo(LineAt(Y));
}

void TLineView::contextMenuEvent(QContextMenuEvent* Event)
{
    QMenu Menu(this);
    QAction* Copy = Menu.addAction(tr("&Copy"), this, &TLineView::copy);
    // Shows the key in the menu; while the menu is closed, keyPressEvent handles it.
    Copy->setShortcut(QKeySequence::Copy);
    Copy->setEnabled(HasSelection());
    QAction* All = Menu.addAction(tr("Select All"), this, &TLineView::selectAll);
    All->setShortcut(QKeySequence::SelectAll);
    All->setEnabled(!FStarts.empty());
    Menu.exec(Event->globalPos());
}
