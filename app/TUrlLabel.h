// A label that stands for a link: underlined in the highlight colour with a hand
// cursor; a click opens its address through the desktop and marks it visited.
#pragma once

#include <QLabel>

class TUrlLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl)

public:
    explicit TUrlLabel(QWidget* Parent = nullptr);

    QString url() const { return FUrl; }
    void setUrl(const QString& Url) { FUrl = Url; }

protected:
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    void SetTextColor(const QColor& Color);

    QString FUrl;
};
