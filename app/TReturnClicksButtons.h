// Return and the keypad's Enter click a focused push button, as Space does: outside a
// dialog a push button takes neither by itself.
#pragma once

#include <QObject>

class TReturnClicksButtons final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
};
