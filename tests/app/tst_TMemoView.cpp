#include "app/TMemoView.h"

#include "app/TLineView.h"

#include <QLabel>
#include <QTest>

class tst_TMemoView : public QObject {
    Q_OBJECT

private slots:
    void showsLinesAndStatusAsTheLocaleDecodesThem()
    {
        TLineView Memo;
        QLabel Status;
        TMemoView View(Memo, Status);

        View.AddLine("File: plain.txt");
        View.AddLine("File: Gr\xC3\xB6\xC3\x9F"
                     "e.txt");
        View.SetStatus("3 files processed.\nWorking in /data/\xC3\xA9t\xC3\xA9");
        View.Flush();

        QCOMPARE(Memo.toPlainText(), QString::fromUtf8("File: plain.txt\nFile: Gr\u00f6\u00dfe.txt"));
        QCOMPARE(Status.text(), QString::fromUtf8("3 files processed.\nWorking in /data/\u00e9t\u00e9"));
    }

    // However lines are batched, every one arrives once, in order, empty ones included,
    // and what is held shows without waiting for a further event.
    void showsEveryLineInOrderWhateverTheBatches()
    {
        TLineView Memo;
        QLabel Status;
        TMemoView View(Memo, Status);

        View.Show(TFolderEntered{"/a"});
        View.Show(TFileListed{"/a/b", "b"});
        View.Show(TProgress{TStage::Walking, 0, "/a"});
        View.Show(TCheckSummary{});
        View.Show(TBytesHashed{1});
        View.Show(TProgress{TStage::Checking, 1, "/a/c"});

        const QString Expected = QStringLiteral("Folder: /a\nFile: b\nOperation complete.\n\nNo files were tested.");
        QTRY_COMPARE(Memo.toPlainText(), Expected);
        QCOMPARE(Status.text(), QStringLiteral("Files tested: 1; Testing: /a/c"));
        View.Flush();
        QCOMPARE(Memo.toPlainText(), Expected);
    }

    void theFirstEventShowsAtOnce()
    {
        TLineView Memo;
        QLabel Status;
        TMemoView View(Memo, Status);

        View.Show(TCheckStarted{"/a/VLOOM-sums.MD5"});
        QCOMPARE(Memo.toPlainText(), QStringLiteral("Testing MD5 sums in /a/VLOOM-sums.MD5"));
        View.Show(TProgress{TStage::Checking, 0, "/a/b"});
        View.Flush();
        QCOMPARE(Status.text(), QStringLiteral("Files tested: 0; Testing: /a/b"));
    }

    // A line holding a line break stays one line of the report, kept as it is for the
    // view to draw; the status line holds no control code but its own line break.
    void keepsEachReportedLineWholeAndMarksNamesInTheStatus()
    {
        TLineView Memo;
        QLabel Status;
        TMemoView View(Memo, Status);

        View.Show(TFileListed{"/a/x\nOK: y", "x\nOK: y"});
        View.Show(TProgress{TStage::Walking, 2, "/a/x\nOK: y\x1b[2J\xE2\x80\xAE"});
        View.Flush();
        QCOMPARE(Memo.lineCount(), 1);
        QCOMPARE(Memo.line(0), QStringLiteral("File: x\nOK: y"));
        QCOMPARE(Status.text(), QStringLiteral("2 files processed.\nWorking in /a/x\\x0aOK: y\\x1b[2J\\u202e"));
    }
};

QTEST_MAIN(tst_TMemoView)
#include "tst_TMemoView.moc"
