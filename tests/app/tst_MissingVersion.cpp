// This test is linked without the embedded version information.
#include "FakeDialogs.h"
#include "app/Unit1.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

class tst_MissingVersion : public QObject {
    Q_OBJECT

private slots:
    void showsValueNotAvailableWhereTheVersionStands()
    {
        // Declared before the form, the folder and the answers are destroyed after it.
        QTemporaryDir Folder;
        FakeDialogs Answers;
        TForm1 Form(Answers, Folder.path());

        QCOMPARE(Form.findChild<QLabel*>("Label2")->text(), QStringLiteral("Veriloom version Value Not Available"));
        // FileVersion falls back to this text when the weak symbol is null. Only the first line of
        // the status is compared, its line feed included.
        QVERIFY(Form.findChild<QLabel*>("LabelStatus")
                    ->text()
                    .startsWith(QStringLiteral("Veriloom version Value Not Available\n")));
    }
};

QTEST_MAIN(tst_MissingVersion)
#include "tst_MissingVersion.moc"
