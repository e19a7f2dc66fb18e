#include "TMemoView.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

class tst_TMemoView : public QObject {
    Q_OBJECT

private slots:
    void showsLinesAndStatusAsTheLocaleDecodesThem()
    {
        QPlainTextEdit Memo;
        QLabel Status;
        bool Abort = false;
        TMemoView View(Memo, Status, Abort);

        View.AddLine("File: plain.txt");
        View.AddLine("File: Gr\xC3\xB6\xC3\x9F" "e.txt");
        View.SetStatus("3 files processed.\nWorking in /data/\xC3\xA9t\xC3\xA9");

        QCOMPARE(Memo.toPlainText(),
                 QString::fromUtf8("File: plain.txt\nFile: Gr\u00f6\u00dfe.txt"));
        QCOMPARE(Status.text(), QString::fromUtf8("3 files processed.\nWorking in /data/\u00e9t\u00e9"));
    }

    void answersAbortFromTheLiveFlag()
    {
        QPlainTextEdit Memo;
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
