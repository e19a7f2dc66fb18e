#include "TMemoView.h"

#include "TLineView.h"

#include <QLabel>
#include <QTest>

class tst_TMemoView : public QObject {
    Q_OBJECT

private slots:
    void showsLinesAndStatusAsTheLocaleDecodesThem()
    {
        TLineView Memo;
        QLabel Status;
        bool Abort = false;
        TMemoView View(Memo, Status, Abort);

        View.AddLine("File: plain.txt");
        View.AddLine("File: Gr\xC3\xB6\xC3\x9F" "e.txt");
        View.SetStatus("3 files processed.\nWorking in /data/\xC3\xA9t\xC3\xA9");
        View.Flush();

        QCOMPARE(Memo.toPlainText(),
                 QString::fromUtf8("File: plain.txt\nFile: Gr\u00f6\u00dfe.txt"));
        QCOMPARE(Status.text(), QString::fromUtf8("3 files processed.\nWorking in /data/\u00e9t\u00e9"));
    }

    // However lines are batched, every one arrives once, in order, empty ones included.
    void showsEveryLineInOrderWhenFlushedBetweenEvents()
    {
        TLineView Memo;
        QLabel Status;
        bool Abort = false;
        TMemoView View(Memo, Status, Abort);

        View.AddLine("");
        View.AddLine("Folder: /a");
        View.ProcessEvents();
        View.AddLine("File: b");
        View.AddLine("");
        for (int Event = 0; Event < 3; ++Event)
            View.ProcessEvents();
        View.AddLine("File: c");
        View.SetStatus("first");
        View.SetStatus("latest");
        View.Flush();
        View.Flush();

        QCOMPARE(Memo.toPlainText(), QStringLiteral("\nFolder: /a\nFile: b\n\nFile: c"));
        QCOMPARE(Status.text(), QStringLiteral("latest"));
    }

    void theFirstEventsSeeWhatCameBefore()
    {
        TLineView Memo;
        QLabel Status;
        bool Abort = false;
        TMemoView View(Memo, Status, Abort);

        View.AddLine("Testing MD5 sums in /a/VLOOM-sums.MD5");
        View.SetStatus("Files tested: 0; Testing: /a/b");
        View.ProcessEvents();

        QCOMPARE(Memo.toPlainText(), QStringLiteral("Testing MD5 sums in /a/VLOOM-sums.MD5"));
        QCOMPARE(Status.text(), QStringLiteral("Files tested: 0; Testing: /a/b"));
    }

    void answersAbortFromTheLiveFlag()
    {
        TLineView Memo;
        QLabel Status;
        bool Abort = false;
        TMemoView View(Memo, Status, Abort);

        QVERIFY(!View.AbortRequested());
        Abort = true;
        QVERIFY(View.AbortRequested());
    }
};

QTEST_MAIN(tst_TMemoView)
#include "tst_TMemoView.moc"
