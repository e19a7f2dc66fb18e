// A read-only view of many lines of text, for the operations' reports.
//
// A report may run to millions of lines, so the lines are kept as UTF-8 bytes back
// to back with one offset each, and only the lines on screen are laid out and
// painted. Text does not wrap; whole lines are selected with the mouse or Ctrl+A and
// copied with Ctrl+C or the context menu. A line is kept as given and drawn as
// VisibleText shows it, so a name's control codes never break or forge a line.
#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QStringList>

#include <vector>

class TLineView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TLineView(QWidget* Parent = nullptr);

    // Text holds one line, or several separated by '\n'. Follows the end when the
    // view was showing it.
    void appendPlainText(const QString& Text);
    // Each of Lines is one line, whatever characters it holds.
    void appendLines(const QStringList& Lines);
    void setPlainText(const QString& Text);
    void clear();
    QString toPlainText() const;
    qsizetype lineCount() const;
    QString line(qsizetype Index) const;

    void selectAll();
    void copy() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;

private:
    QString Lines(qsizetype First, qsizetype Last) const;
    qsizetype LineAt(int ViewportY) const;
    int LineHeight() const;
    int VisibleLines() const;
    bool HasSelection() const;
    void SelectTo(qsizetype Index);
    void UpdateScrollBars();

    QByteArray FText;               // every line's UTF-8 bytes, back to back
    std::vector<qsizetype> FStarts; // where each line begins in FText
    qsizetype FLongestLine = -1;    // the line drawn with the most characters
    qsizetype FLongestLength = 0;   // in characters drawn
    int FLongestWidth = 0;          // its width in pixels, -1 when not yet measured
    qsizetype FAnchor = -1;         // the selected lines run from FAnchor to FCursor
    qsizetype FCursor = -1;
};
