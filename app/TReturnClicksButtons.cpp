/*
 * Turns an unmodified Return or Enter press on a push button into a click. The keypad modifier is
 * ignored, since the keypad's Enter carries it.
 */
#include "app/TReturnClicksButtons.h"

#include <QKeyEvent>
#include <QPushButton>

bool TReturnClicksButtons::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() != QEvent::KeyPress)
        return false;
    const auto* Key = static_cast<QKeyEvent*>(Event);
    auto* Button = qobject_cast<QPushButton*>(Watched);
    if (Button == nullptr || (Key->key() != Qt::Key_Return && Key->key() != Qt::Key_Enter)
        || (Key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // A held key clicks once; its repeats are still swallowed.
    if (!Key->isAutoRepeat())
        Button->click();
    return true;
}
