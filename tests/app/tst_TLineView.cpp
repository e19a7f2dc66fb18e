/*
 * Checks a TLineView from the outside: the text it keeps, what it paints, how far it scrolls and
 * what it puts on the clipboard. Tests of painting, scrolling and copying use a small shown view
 * from TShownView, while those of the text alone use a bare TLineView. Painting is checked in two
 * ways, by counting pixels and by recording the text items drawn. A method ending in _data
 * supplies the rows that Qt Test feeds, one by one, to the test of the same name.
 */
#include "app/TLineView.h"

#include "DrawnText.h"
#include "app/VisibleText.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QScrollBar>
#include <QTest>

namespace {

// A view of a few lines' height, shown, so that it scrolls and takes events.
struct TShownView {
    // The size is kept small so that a hundred lines overflow it by far and a long line is wider
    // than the viewport; the scrolling tests rely on both.
    TShownView()
    {
        View.setFont(QFont(QStringLiteral("Courier New"), 8));
        View.resize(200, 100);
        View.show();
    }
    QPoint PointOnLine(qsizetype Index) const
    {
        const int Row = static_cast<int>(Index - View.verticalScrollBar()->value());
        const int Height = View.fontMetrics().lineSpacing();
        return {10, 4 + Row * Height + Height / 2};
    }
    TLineView View;
};

QString Numbered(int Count)
{
    QStringList Lines;
    for (int Index = 0; Index < Count; ++Index)
        Lines << QStringLiteral("line %1").arg(Index);
    return Lines.join(u'\n');
}

} // namespace

class tst_TLineView : public QObject {
    Q_OBJECT

private slots:
    void keepsTheTextAsAppended_data()
    {
        QTest::addColumn<QStringList>("appends");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("lines");
        // A view without appends has no lines at all, which its text alone cannot tell from one
        // empty line.
        QTest::newRow("nothing") << QStringList{} << QString() << qsizetype(0);
        QTest::newRow("one line") << QStringList{"a"} << QStringLiteral("a") << qsizetype(1);
        QTest::newRow("several lines at once") << QStringList{"a\nb\nc"} << QStringLiteral("a\nb\nc") << qsizetype(3);
        // Each append starts a new line, even an empty one, and line feeds inside it split
        // further: "", "a", then "", then "b", "" make five lines.
        QTest::newRow("empty lines kept")
            << QStringList{"\na", "", "b\n"} << QStringLiteral("\na\n\nb\n") << qsizetype(5);
        QTest::newRow("non-ASCII") << QStringList{QString::fromUtf8("Gr\u00f6\u00dfe"),
                                                  QString::fromUtf8("\u65e5\u672c \U0001F600")}
                                   << QString::fromUtf8("Gr\u00f6\u00dfe\n\u65e5\u672c \U0001F600") << qsizetype(2);
    }
    // A name from the disk or a checkfile may hold control codes: they stay in the line
    // and are drawn as visible boxes, never acted upon or left invisible.
    void drawsControlCodesAsVisibleMarks()
    {
        // Escape, bell, carriage return, delete and another escape.
        const QString Controls = QString::fromLatin1("\x1b\x07\r\x7f\x1b");
        TShownView Shown;
        Shown.View.appendPlainText(QString(Controls.size(), u' '));
        Shown.View.appendPlainText(Controls);
        QCOMPARE(Shown.View.line(1), Controls);
        const QImage Image = Shown.View.viewport()->grab().toImage();
        // Two lines leave the bottom of the view empty, so the corner pixel has the plain
        // background colour.
        const QRgb Background = Image.pixel(Image.width() - 1, Image.height() - 1);
        const int Height = Shown.View.fontMetrics().lineSpacing();
        // Counts the pixels that differ from the background in one row of text, using the same 4
        // pixel top offset as PointOnLine.
        auto InkIn = [&](qsizetype Line) {
            int Ink = 0;
            for (int Y = 4 + static_cast<int>(Line) * Height; Y < 4 + static_cast<int>(Line + 1) * Height; ++Y)
                for (int X = 0; X < Image.width(); ++X)
                    Ink += Image.pixel(X, Y) != Background;
            return Ink;
        };
        QCOMPARE(InkIn(0), 0);
        QVERIFY(InkIn(1) > 0);
    }

    // A name may hold any character; what is drawn of it is the same whatever the fonts:
    // each line stays one line, and no control or bidirectional code is drawn as it is.
    void drawsControlsAsMarksOnTheLineTheyBelongTo_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("forged line") << QStringLiteral("File: x\nOK: y") << QStringLiteral("File: x\\x0aOK: y");
        QTest::newRow("line feed, return, escape, right-to-left override")
            << QString::fromUtf8("File: a\nb\r\x1b[2Kc\u202Etxt.exe")
            << QStringLiteral("File: a\\x0ab\\x0d\\x1b[2Kc\\u202etxt.exe");
        // The null is added as a QChar of its own, to show that it does not end the line.
        QTest::newRow("other C0 controls and delete") << QString::fromLatin1("\x01\x07\t\x1f\x7f", 5) + QChar(u'\0')
                                                      << QStringLiteral("\\x01\\x07\\x09\\x1f\\x7f\\x00");
        QTest::newRow("C1 controls") << QString::fromUtf8("a\u0085b\u009b") << QStringLiteral("a\\x85b\\x9b");
        QTest::newRow("bidirectional controls")
            << QString::fromUtf8("\u200E\u200F\u061C\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069")
            << QStringLiteral("\\u200e\\u200f\\u061c\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069");
        QTest::newRow("line and paragraph separators")
            << QString::fromUtf8("a\u2028b\u2029") << QStringLiteral("a\\u2028b\\u2029");
        // A backslash already in the name is not doubled, so a drawn \x0a can stand for a line
        // feed or for those four characters; the marks are for reading, not for decoding.
        QTest::newRow("everything else as it is") << QString::fromUtf8("OK: /d/Gr\u00f6\u00dfe \u00ff/\\x0a")
                                                  << QString::fromUtf8("OK: /d/Gr\u00f6\u00dfe \u00ff/\\x0a");
    }
    void drawsControlsAsMarksOnTheLineTheyBelongTo()
    {
        QFETCH(QString, line);
        QFETCH(QString, drawn);
        TShownView Shown;
        // Wide enough for the longest row, eleven marks of six characters, to fit without
        // scrolling.
        Shown.View.resize(2000, 100);
        // appendLines takes each string as one line, whereas appendPlainText would split the rows
        // that hold a line feed.
        Shown.View.appendLines({line});

        QCOMPARE(Shown.View.lineCount(), 1);
        QCOMPARE(Shown.View.line(0), line);
        QCOMPARE(Shown.View.toPlainText(), line);
        QCOMPARE(VisibleText(line), drawn);
        // The length is computed apart from the text, so the two must be kept in step.
        QCOMPARE(VisibleLength(line), drawn.size());
        // One line may be painted as several text items; joined without a separator, they must
        // give the whole line in order.
        QCOMPARE(DrawnTexts(*Shown.View.viewport()).join(QString()), drawn);
    }

    // The horizontal range reaches the end of the line as drawn, marks included.
    void scrollsToTheEndOfTheMarks()
    {
        TShownView Shown;
        // Forty escapes are drawn as 160 characters. At 7 pixels each in a viewport 190 wide, the
        // maximum is 1120 + 8 - 190 = 938; a range measured on the raw codes would miss that end.
        const QString Controls(40, QChar(0x1b));
        Shown.View.appendLines({Controls});
        QCOMPARE(Shown.View.horizontalScrollBar()->maximum(),
                 Shown.View.fontMetrics().horizontalAdvance(VisibleText(Controls)) + 8
                     - Shown.View.viewport()->width());
    }

    void keepsTheTextAsAppended()
    {
        QFETCH(QStringList, appends);
        QFETCH(QString, text);
        QFETCH(qsizetype, lines);
        TLineView View;
        for (const QString& Append : appends)
            View.appendPlainText(Append);

        QCOMPARE(View.toPlainText(), text);
        QCOMPARE(View.lineCount(), lines);
        const QStringList Split = text.split(u'\n');
        // The loop is bounded by the expected count, not by Split, because splitting an empty text
        // still gives one empty string while the view has no lines.
        for (qsizetype Index = 0; Index < lines; ++Index)
            QCOMPARE(View.line(Index), Split[Index]);
    }

    void setAndClearReplaceEverything()
    {
        TLineView View;
        View.appendPlainText(QStringLiteral("old\nlines"));
        View.setPlainText(QStringLiteral("designed\ntext"));
        QCOMPARE(View.toPlainText(), QStringLiteral("designed\ntext"));

        View.clear();
        QCOMPARE(View.toPlainText(), QString());
        // Clearing leaves no lines rather than one empty line; otherwise the next append would
        // come out as "\nfirst".
        QCOMPARE(View.lineCount(), 0);
        View.appendPlainText(QStringLiteral("first"));
        QCOMPARE(View.toPlainText(), QStringLiteral("first"));
    }

    void scrollRangesGrowWithTheLinesAndTheLongestLine()
    {
        TShownView Shown;
        QScrollBar* Vertical = Shown.View.verticalScrollBar();
        QScrollBar* Horizontal = Shown.View.horizontalScrollBar();
        Shown.View.appendPlainText(QStringLiteral("short"));
        QCOMPARE(Vertical->maximum(), 0);
        QCOMPARE(Horizontal->maximum(), 0);

        Shown.View.appendPlainText(Numbered(100));
        // The bar stops when the last line reaches the bottom: one line and a hundred more, less a
        // page. With a page of 7 lines the maximum is 94.
        QCOMPARE(Vertical->maximum(), 101 - Vertical->pageStep());
        QVERIFY(Vertical->pageStep() > 1);

        const QString Long(200, u'x');
        Shown.View.appendPlainText(Long);
        const int Wide = Horizontal->maximum();
        // A lower bound only, since the range also holds a margin beside the text.
        QVERIFY(Wide >= Shown.View.fontMetrics().horizontalAdvance(Long) - Shown.View.viewport()->width());
        Shown.View.appendPlainText(QStringLiteral("short again"));
        // The longest line sets the width, so a shorter one added later must not shrink the range.
        QCOMPARE(Horizontal->maximum(), Wide);

        Shown.View.clear();
        QCOMPARE(Vertical->maximum(), 0);
        // Clearing must also forget the longest width, or the view would scroll across nothing.
        QCOMPARE(Horizontal->maximum(), 0);
    }

    // Appending keeps the last line in sight, unless the user scrolled away from it.
    void followsTheEndOnlyWhenShowingIt()
    {
        TShownView Shown;
        QScrollBar* Vertical = Shown.View.verticalScrollBar();
        Shown.View.appendPlainText(Numbered(50));
        QCOMPARE(Vertical->value(), Vertical->maximum());
        Shown.View.appendPlainText(QStringLiteral("more"));
        QCOMPARE(Vertical->value(), Vertical->maximum());

        // Away from the end, the view must stay where the reader put it when the next line
        // arrives.
        QTest::keyClick(&Shown.View, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(Vertical->value(), 0);
        Shown.View.appendPlainText(QStringLiteral("still more"));
        QCOMPARE(Vertical->value(), 0);

        QTest::keyClick(&Shown.View, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(Vertical->value(), Vertical->maximum());
    }

    void keysScroll_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("byPage");
        QTest::newRow("down") << int(Qt::Key_Down) << 1 << false;
        QTest::newRow("up") << int(Qt::Key_Up) << -1 << false;
        QTest::newRow("page down") << int(Qt::Key_PageDown) << 1 << true;
        QTest::newRow("page up") << int(Qt::Key_PageUp) << -1 << true;
    }
    void keysScroll()
    {
        QFETCH(int, key);
        QFETCH(int, direction);
        QFETCH(bool, byPage);
        TShownView Shown;
        QScrollBar* Vertical = Shown.View.verticalScrollBar();
        Shown.View.appendPlainText(Numbered(100));
        // Starts in the middle, where a page either way stays inside the range; nearer an end the
        // bar would clamp the value and the sum below would not hold.
        Vertical->setValue(50);

        QTest::keyClick(&Shown.View, Qt::Key(key));
        QCOMPARE(Vertical->value(), 50 + direction * (byPage ? Vertical->pageStep() : 1));
    }

    void homeAndEndScrollAcross()
    {
        TShownView Shown;
        QScrollBar* Horizontal = Shown.View.horizontalScrollBar();
        Shown.View.appendPlainText(QString(300, u'x'));
        // Without Ctrl, Home and End move across the line; with it, they move through the lines,
        // as the test of following the end uses them.
        QTest::keyClick(&Shown.View, Qt::Key_End);
        QCOMPARE(Horizontal->value(), Horizontal->maximum());
        QVERIFY(Horizontal->maximum() > 0);
        QTest::keyClick(&Shown.View, Qt::Key_Left);
        QCOMPARE(Horizontal->value(), Horizontal->maximum() - Horizontal->singleStep());
        QTest::keyClick(&Shown.View, Qt::Key_Home);
        QCOMPARE(Horizontal->value(), 0);
    }

    void copiesTheLinesSelectedByDragging()
    {
        TShownView Shown;
        Shown.View.appendPlainText(QString::fromUtf8("zero\n\u00e9one\n\ntwo-and-a-bit\nfour"));
        QWidget* Viewport = Shown.View.viewport();

        QTest::mousePress(Viewport, Qt::LeftButton, {}, Shown.PointOnLine(3));
        QTest::mouseMove(Viewport, Shown.PointOnLine(1));
        QTest::mouseRelease(Viewport, Qt::LeftButton, {}, Shown.PointOnLine(1));
        QTest::keyClick(&Shown.View, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8("\u00e9one\n\ntwo-and-a-bit"));

        // Shift-click moves the far end of the selection; a plain click starts anew.
        QTest::mouseClick(Viewport, Qt::LeftButton, Qt::ShiftModifier, Shown.PointOnLine(4));
        QTest::keyClick(&Shown.View, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("two-and-a-bit\nfour"));
        QTest::mouseClick(Viewport, Qt::LeftButton, {}, Shown.PointOnLine(0));
        QTest::keyClick(&Shown.View, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("zero"));
    }

    void copiesEverythingAfterSelectAll()
    {
        TShownView Shown;
        // More lines than the view can show, so the copy must include those out of sight.
        const QString Text = Numbered(40);
        Shown.View.appendPlainText(Text);
        QTest::keyClick(&Shown.View, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&Shown.View, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), Text);
    }

    void copiesNothingWithoutASelection()
    {
        TShownView Shown;
        // The clipboard is shared by all tests of the program, so a known text is put there first;
        // a copy that wrote even an empty string would replace it.
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        Shown.View.appendPlainText(QStringLiteral("a\nb"));
        QTest::keyClick(&Shown.View, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));

        QTest::keyClick(&Shown.View, Qt::Key_A, Qt::ControlModifier);
        // Clearing must drop the selection too, as its line numbers would point at lines that are
        // gone.
        Shown.View.clear();
        QTest::keyClick(&Shown.View, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    }
};

// Supplies main with the application object that widgets and the clipboard need. The moc include
// after it is required because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(tst_TLineView)
#include "tst_TLineView.moc"
