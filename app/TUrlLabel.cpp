/*
 * Draws a label as a link and opens FUrl on a left click.
 */
#include "app/TUrlLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace {
const QColor VisitedColor(128, 0, 128); // purple
}

TUrlLabel::TUrlLabel(QWidget* Parent) : QLabel(Parent)
{
    QFont Underlined = font();
    Underlined.setUnderline(true);
    setFont(Underlined);
    setCursor(Qt::PointingHandCursor);
    SetTextColor(palette().color(QPalette::Highlight));
}

void TUrlLabel::mouseReleaseEvent(QMouseEvent* Event)
{
    // As with a button, releasing outside the label cancels the click. The colour changes only if
    // the desktop accepted the address.
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint())
        && QDesktopServices::openUrl(QUrl(FUrl)))
        SetTextColor(VisitedColor);
    QLabel::mouseReleaseEvent(Event);
}

void TUrlLabel::SetTextColor(const QColor& Color)
{
    // Works on a copy of the palette, so the other colours stay.
    QPalette Colors = palette();
    Colors.setColor(QPalette::WindowText, Color);
    setPalette(Colors);
}
