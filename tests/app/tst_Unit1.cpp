/*
 * Drives the main window through its real widgets, looked up by object name, and checks what a
 * user would see and be able to click. Each test builds its own form, with FakeDialogs answering
 * in place of real dialogs and, except in the test of the default folder, a program folder handed
 * in. Tests about running operations play the operation themselves: BeginOperation, then RunItems
 * to let events through between items, then RestoreControls. Tests with a _data function run once
 * for each of its rows.
 */
#include "FakeDialogs.h"
#include "WindowTestSupport.h"
#include "app/Unit1.h"
#include "core/WindowTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using TOperation = TForm1::TOperation;

namespace {

const QString CheckFileName = QStringLiteral("VLOOM-sums.MD5");

// Gives the visible text of a control whatever its kind, so that one table can cover captions,
// labels, text views and tabs. The casts are tried in turn, and a widget that fits none of them is
// taken for a page of PageControl1.
QString TextOf(const TForm1& Form, const char* Name)
{
    QWidget* Widget = Control(Form, Name);
    if (auto* Label = qobject_cast<QLabel*>(Widget))
        return Label->text();
    if (auto* Button = qobject_cast<QAbstractButton*>(Widget))
        return Button->text();
    if (auto* Memo = qobject_cast<QPlainTextEdit*>(Widget))
        return Memo->toPlainText();
    if (auto* Lines = qobject_cast<TLineView*>(Widget))
        return Lines->toPlainText();
    auto* Pages = Control<QTabWidget>(Form, "PageControl1");
    // A tab's caption is kept by the tab widget and not by the page, so the page is first turned
    // into its index. For a widget that is not a page, indexOf gives -1 and the text comes back
    // empty.
    return Pages->tabText(Pages->indexOf(Widget));
}

// What the operations do between items: let events run, then look at the abort flag.
// Returns the number of items done before the abort was noticed.
int RunItems(TForm1& Form, int Items)
{
    for (int Done = 0; Done < Items; ++Done) {
        // Events must run before the flag is read, or a click already waiting in the queue would
        // be noticed one item late. With a click posted before the call, RunItems(Form, 5) returns
        // 0.
        QCoreApplication::processEvents();
        if (Form.AbortRequested())
            return Done;
    }
    return Items;
}

// Stands in for the desktop when a link is opened. QDesktopServices finds the slot by its name at
// run time, so it needs Q_OBJECT and a slot taking one QUrl, and renaming Open without changing
// the string passed to setUrlHandler would still compile.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    void Open(const QUrl& Url) { Opened << Url; }
};

} // namespace

class tst_Unit1 : public QObject {
    Q_OBJECT

private:
    // Shared by the tests as program folder. No test puts a checkfile into it, so forms built on
    // it have no reason to start the automatic check; tests that need a checkfile make a folder of
    // their own.
    QTemporaryDir FProgramFolder;
    // Shared by the tests that do not look at what the dialogs were asked. A test that sets an
    // answer or counts questions uses its own object, so nothing carries over to another test.
    FakeDialogs FAnswers;

private slots:
    void showsItsTextsAtStartUp_data()
    {
        // The names are byte arrays because Control takes a plain C string. The fetched copy lives
        // until the end of the test function, so the pointer from constData stays valid.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("make page") << QByteArray("TabSheetMake") << "Make checkfile";
        QTest::newRow("check page") << QByteArray("TabSheetCheck") << "Check files";
        QTest::newRow("about page") << QByteArray("TabSheet1") << "About";
        QTest::newRow("folder prompt") << QByteArray("Label1")
                                       << "Select folder to be recursively scanned by clicking the button below:";
        QTest::newRow("go") << QByteArray("ButtonGo") << "Go!";
        QTest::newRow("make view") << QByteArray("MemoMake")
                                   << "Select a folder to make a Veriloom sums file, then click Go.";
        QTest::newRow("open checkfile") << QByteArray("ButtonFindCheckFile") << "Open Checkfile...";
        QTest::newRow("check view") << QByteArray("MemoCheck")
                                    << "Click \"Open Checkfile\" to begin testing files with an existing\n"
                                       "Veriloom sums file.";
        // The version comes in as a string literal macro and is joined to the text by the
        // compiler, so a new version number needs no change here.
        QTest::newRow("version") << QByteArray("Label2") << "Veriloom version " EXPECTED_FILE_VERSION;
        QTest::newRow("abort") << QByteArray("ButtonAbort") << "Abort";
        QTest::newRow("copyright") << QByteArray("Label3") << QString::fromUtf8(AboutCopyright);
        QTest::newRow("terms") << QByteArray("Label4") << QString::fromUtf8(AboutTerms);
        QTest::newRow("warranty") << QByteArray("Label5") << QString::fromUtf8(AboutWarranty);
        QTest::newRow("mail link") << QByteArray("RzURLLabel1") << QString::fromUtf8(EmailLink.Text);
        QTest::newRow("web link") << QByteArray("RzURLLabel2") << QString::fromUtf8(WebsiteLink.Text);
        QTest::newRow("about view") << QByteArray("MemoAbout") << QString::fromUtf8(AboutText);
    }
    void showsItsTextsAtStartUp()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, text);
        TForm1 Form(FAnswers, FProgramFolder.path());
        QCOMPARE(TextOf(Form, name.constData()), text);
    }

    void opensAsAFixedWindowOnTheAboutPage()
    {
        TForm1 Form(FAnswers, FProgramFolder.path());

        QCOMPARE(Form.windowTitle(), QStringLiteral("Veriloom"));
        // Equal minimum and maximum sizes are what keeps the window from being resized. The
        // missing maximize button is checked separately, as it is a window flag and not a size.
        QCOMPARE(Form.minimumSize(), QSize(524, 371));
        QCOMPARE(Form.maximumSize(), QSize(524, 371));
        QVERIFY(!(Form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(Control<QTabWidget>(Form, "PageControl1")->currentWidget(), Control(Form, "TabSheet1"));
        QVERIFY(!Control(Form, "ButtonAbort")->isEnabled());

        const QString Status = TextOf(Form, "LabelStatus");
        const QString FirstLine = QStringLiteral("Veriloom version " EXPECTED_FILE_VERSION "\n");
        QVERIFY2(Status.startsWith(FirstLine), qPrintable(Status));
        // The first line is cut off before searching, so the word has to come from the text after
        // the version and cannot be satisfied by the first line itself.
        QVERIFY2(Status.mid(FirstLine.size()).contains(QStringLiteral("warranty")), qPrintable(Status));
    }

    void textViewsAreReadOnlyAndWrapOnlyOnTheAboutPage_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("make") << QByteArray("MemoMake") << false;
        QTest::newRow("check") << QByteArray("MemoCheck") << false;
        QTest::newRow("about") << QByteArray("MemoAbout") << true;
    }
    void textViewsAreReadOnlyAndWrapOnlyOnTheAboutPage()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, wraps);
        TForm1 Form(FAnswers, FProgramFolder.path());
        // The about page uses a different widget class from the other two pages. Their common base
        // is enough for the scroll bar checks below, and the branches cast to the particular
        // class.
        auto* Memo = Control<QAbstractScrollArea>(Form, name.constData());

        if (wraps) {
            auto* Text = qobject_cast<QPlainTextEdit*>(Memo);
            QVERIFY(Text != nullptr);
            QVERIFY(Text->isReadOnly());
            QCOMPARE(Text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        } else {
            // A line view has no editing and no wrapping to switch off.
            QVERIFY(qobject_cast<TLineView*>(Memo) != nullptr);
        }
        QCOMPARE(Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // Wrapped text fits the width of the view and has nothing to scroll sideways. Unwrapped
        // lines can be longer than the view, so there the horizontal bar is expected to stay
        // visible.
        QCOMPARE(Memo->horizontalScrollBarPolicy(), wraps ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    }

    // Whatever fonts stand in for the designed ones, no text is cut off and no
    // control covers another.
    void layoutHoldsEveryText_data()
    {
        QTest::addColumn<QByteArray>("container");
        QTest::newRow("window") << QByteArray("TForm1");
        QTest::newRow("make page") << QByteArray("TabSheetMake");
        QTest::newRow("check page") << QByteArray("TabSheetCheck");
        QTest::newRow("about page") << QByteArray("TabSheet1");
    }
    void layoutHoldsEveryText()
    {
        QFETCH(QByteArray, container);
        TForm1 Form(FAnswers, FProgramFolder.path());
        Form.show();
        // Sizes are measured after the window is on screen, when fonts and layout have been
        // applied to the children. Before that the geometry could still be provisional.
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        // The window is itself the container in the first row, so it cannot be looked up among its
        // own children like the pages.
        QWidget* Parent = container == "TForm1" ? &Form : Control(Form, container.constData());

        // A widget's geometry is given in its parent's coordinates. Staying with direct children
        // keeps the comparisons with the parent's rectangle and between siblings in one coordinate
        // system; deeper widgets are covered by the rows for the pages.
        const QList<QWidget*> Children = Parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* Child : Children) {
            const QString Name = Child->objectName();
            QVERIFY2(Parent->rect().contains(Child->geometry()), qPrintable(Name));
            if (auto* Label = qobject_cast<QLabel*>(Child)) {
                // The height a wrapping label needs depends on the width it was given, while an
                // unwrapped one has a fixed hint. Using the plain hint for both would judge a
                // wrapped label by a width it does not have.
                const int Needed =
                    Label->wordWrap() ? Label->heightForWidth(Label->width()) : Label->sizeHint().height();
                QVERIFY2(Label->sizeHint().width() <= Label->width() || Label->wordWrap(), qPrintable(Name));
                QVERIFY2(Needed <= Label->height(), qPrintable(Name));
            }
            // The text has to leave more than 8 pixels of the button's width for its frame. On a
            // button 75 pixels wide, 66 pixels of text pass and 67 fail.
            if (auto* Button = qobject_cast<QAbstractButton*>(Child))
                QVERIFY2(Button->fontMetrics().horizontalAdvance(Button->text()) < Button->width() - 8,
                         qPrintable(Name));
            // Rectangles that merely touch do not intersect, so controls may stand edge to edge.
            // The child itself is in the list and has to be left out, or it would be reported as
            // covering itself.
            for (QWidget* Other : Children)
                QVERIFY2(Other == Child || !Other->geometry().intersects(Child->geometry()),
                         qPrintable(Name + QStringLiteral(" and ") + Other->objectName()));
        }
    }

    void tabGoesThroughTheShownPageInOrder_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("make") << QByteArray("TabSheetMake") << QStringList{"ButtonScanFolder", "ButtonGo", "MemoMake"};
        QTest::newRow("check") << QByteArray("TabSheetCheck") << QStringList{"ButtonFindCheckFile", "MemoCheck"};
    }
    void tabGoesThroughTheShownPageInOrder()
    {
        QFETCH(QByteArray, page);
        QFETCH(QStringList, order);
        TForm1 Form(FAnswers, FProgramFolder.path());
        auto* Pages = Control<QTabWidget>(Form, "PageControl1");
        Pages->setCurrentWidget(Control(Form, page.constData()));
        Form.show();
        Form.activateWindow();
        // QApplication::focusWidget gives null unless a window of the program is active, and the
        // key clicks below need a widget to go to.
        QVERIFY(QTest::qWaitForWindowActive(&Form));
        // The tab widget passes its focus on to its tab bar. The first Tab therefore leads into
        // the shown page, and the last one is expected to come back to the bar.
        Pages->setFocus();

        QStringList Visited;
        for (qsizetype Step = 0; Step < order.size(); ++Step) {
            // The key goes to whichever widget has the focus at that moment, so each step goes on
            // from where the last one landed. The loop presses Tab as often as there are names in
            // the expected order.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            Visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(Visited, order);
        // Abort is disabled while idle, so the next stop is the page control again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Pages->tabBar());
    }

    void takesTheProgramFolderWithATrailingSlash_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QString>("caption");
        QTest::newRow("without slash") << "/media/disc" << QByteArray("/media/disc/") << "/media/disc/";
        QTest::newRow("with slash") << "/media/disc/" << QByteArray("/media/disc/") << "/media/disc/";
        // A single ampersand in a button's text marks a shortcut letter and is not drawn, so the
        // caption needs it doubled. The folder itself keeps the one ampersand, because it is used
        // as a path.
        QTest::newRow("ampersand shown as it is") << "/srv/R&D" << QByteArray("/srv/R&D/") << "/srv/R&&D/";
        QTest::newRow("non-ASCII name") << QString::fromUtf8("/home/j\u00fcrgen") << QByteArray("/home/j\xC3\xBCrgen/")
                                        << QString::fromUtf8("/home/j\u00fcrgen/");
    }
    void takesTheProgramFolderWithATrailingSlash()
    {
        QFETCH(QString, given);
        QFETCH(QByteArray, folder);
        QFETCH(QString, caption);
        TForm1 Form(FAnswers, given);
        QCOMPARE(QByteArray::fromStdString(Form.Folder()), folder);
        QCOMPARE(TextOf(Form, "ButtonScanFolder"), caption);
    }

    void startsInTheExecutablesFolder()
    {
        TForm1 Form(FAnswers);
        // applicationDirPath gives the folder without a final slash, so the comparison adds the
        // one that the form is expected to append.
        QCOMPARE(QString::fromStdString(Form.Folder()), QCoreApplication::applicationDirPath() + u'/');
    }

    void findsTheCheckfileOnlyBesideTheProgram_data()
    {
        QTest::addColumn<QString>("programFolderEntry");
        QTest::addColumn<bool>("entryIsFolder");
        QTest::addColumn<bool>("autoCheck");
        QTest::newRow("checkfile beside the program") << CheckFileName << false << true;
        // An empty entry means that nothing is put beside the program. The working directory holds
        // a checkfile in all four rows, so the rows expecting false also show that it is not
        // considered.
        QTest::newRow("only in the working directory") << QString() << false << false;
        // This row relies on a file system that tells upper and lower case apart, as is usual on
        // Linux. Elsewhere the two names would mean the same file.
        QTest::newRow("name in other letter case") << CheckFileName.toLower() << false << false;
        QTest::newRow("a folder of that name") << CheckFileName << true << false;
    }
    void findsTheCheckfileOnlyBesideTheProgram()
    {
        QFETCH(QString, programFolderEntry);
        QFETCH(bool, entryIsFolder);
        QFETCH(bool, autoCheck);
        QTemporaryDir Program, Working;
        QVERIFY(Program.isValid() && Working.isValid());
        QFile InWorkingDir(Working.filePath(CheckFileName));
        QVERIFY(InWorkingDir.open(QIODevice::WriteOnly));
        if (!programFolderEntry.isEmpty()) {
            QFile Entry(Program.filePath(programFolderEntry));
            // Opening for writing creates an empty file, and its presence alone is what the form
            // looks for here. The QFile object touches nothing on disk until it is opened, so the
            // folder can take the same name.
            QVERIFY(entryIsFolder ? QDir(Program.path()).mkdir(programFolderEntry) : Entry.open(QIODevice::WriteOnly));
        }
        const QString Previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(Working.path()));

        TForm1 Form(FAnswers, Program.path());
        // The current directory belongs to the whole process. It is put back before the comparison
        // because a failing QCOMPARE leaves the function at once, and later tests would then run
        // in a temporary folder that has been removed.
        QDir::setCurrent(Previous);
        QCOMPARE(Form.AutoCheck(), autoCheck);
    }

    void startsTheAutomaticCheckOnceWhenIdle_data()
    {
        QTest::addColumn<bool>("checkfileBeside");
        QTest::newRow("checkfile beside the program") << true;
        QTest::newRow("no checkfile") << false;
    }
    void startsTheAutomaticCheckOnceWhenIdle()
    {
        QFETCH(bool, checkfileBeside);
        QTemporaryDir Program;
        if (checkfileBeside) {
            QFile Checkfile(Program.filePath(CheckFileName));
            QVERIFY(Checkfile.open(QIODevice::WriteOnly));
        }
        TForm1 Form(FAnswers, Program.path());
        // The spy is attached before the window is shown, so an automatic click that comes with
        // showing is counted too.
        QSignalSpy Clicks(Control<QAbstractButton>(Form, "ButtonFindCheckFile"), &QAbstractButton::clicked);
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        QCoreApplication::processEvents();
        // A further round of events gives a repeated start the chance to happen, and the count
        // must still be exactly 1.
        QCoreApplication::processEvents();

        QCOMPARE(Clicks.count(), checkfileBeside ? 1 : 0);
        QCOMPARE(Control<QTabWidget>(Form, "PageControl1")->currentWidget(),
                 Control(Form, checkfileBeside ? "TabSheetCheck" : "TabSheet1"));
        QVERIFY(!Form.AutoCheck());
    }

    void choosesTheFolderToScan_data()
    {
        // An empty optional stands for a cancelled dialog, which keeps it apart from an answer
        // that holds a string.
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QString>("caption");
        const QString Own = FProgramFolder.path() + u'/';
        QTest::newRow("confirmed") << std::optional<QString>(QStringLiteral("/media/disc")) << QByteArray("/media/disc")
                                   << "/media/disc";
        // The byte string is split before the e because a hex escape takes as many hex digits as
        // follow, so \x9F and e would run together into one escape that does not fit a byte.
        QTest::newRow("confirmed, non-ASCII") << std::optional<QString>(QString::fromUtf8("/data/Gr\u00fc\u00dfe"))
                                              << QByteArray("/data/Gr\xC3\xBC\xC3\x9F"
                                                            "e")
                                              << QString::fromUtf8("/data/Gr\u00fc\u00dfe");
        // Cancelling must leave the starting folder as it was, with its final slash. A confirmed
        // folder is expected exactly as the dialog gave it, with no slash added.
        QTest::newRow("cancelled") << std::optional<QString>() << Own.toLocal8Bit() << Own;
    }
    void choosesTheFolderToScan()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QByteArray, folder);
        QFETCH(QString, caption);
        FakeDialogs Answers;
        Answers.FolderAnswer = answer;
        TForm1 Form(Answers, FProgramFolder.path());

        QTest::mouseClick(Control(Form, "ButtonScanFolder"), Qt::LeftButton);

        // Comparing the whole list also proves that one click opened the dialog once.
        QCOMPARE(Answers.FolderTitles, QStringList{QStringLiteral("Browse for Folder")});
        QCOMPARE(QByteArray::fromStdString(Form.Folder()), folder);
        QCOMPARE(TextOf(Form, "ButtonScanFolder"), caption);
    }

    void onlyAbortIsUsableWhileAnOperationRuns_data()
    {
        QTest::addColumn<TOperation>("operation");
        QTest::newRow("make") << TOperation::Make;
        QTest::newRow("check") << TOperation::Check;
    }
    void onlyAbortIsUsableWhileAnOperationRuns()
    {
        QFETCH(TOperation, operation);
        TForm1 Form(FAnswers, FProgramFolder.path());
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        // The usable buttons are recorded before the operation starts, so the check after
        // RestoreControls holds whichever buttons the page has and notices one that stays disabled
        // or becomes enabled by mistake.
        const QStringList IdleButtons = UsableButtons(Form);
        QVERIFY(!IdleButtons.contains(QStringLiteral("ButtonAbort")));

        Form.BeginOperation(operation);
        QCOMPARE(UsableButtons(Form), QStringList{QStringLiteral("ButtonAbort")});
        QVERIFY(!Control(Form, "PageControl1")->isEnabled());

        Form.RestoreControls();
        QCOMPARE(UsableButtons(Form), IdleButtons);
        QVERIFY(Control(Form, "PageControl1")->isEnabled());
    }

    void abortIsNoticedAfterTheCurrentItem()
    {
        TForm1 Form(FAnswers, FProgramFolder.path());
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        QWidget* Abort = Control(Form, "ButtonAbort");

        // Outside an operation the button is disabled and the click is lost.
        PostClick(Abort);
        // PostClick leaves the click in the event queue. It has to be delivered here, while the
        // button is disabled; otherwise it would reach the button after BeginOperation has enabled
        // it and count as a real abort.
        QCoreApplication::processEvents();
        QVERIFY(!Form.AbortRequested());

        Form.BeginOperation(TOperation::Make);
        QCOMPARE(RunItems(Form, 2), 2);
        PostClick(Abort);
        // The click is still queued, so the flag cannot have changed yet. The next RunItems
        // delivers it before its first item and returns 0 of 5.
        QVERIFY(!Form.AbortRequested());
        QCOMPARE(RunItems(Form, 5), 0);
        Form.RestoreControls();
        // RestoreControls keeps the flag, so code running after the operation can still tell that
        // it was aborted. The next BeginOperation clears it, as the check after it shows.
        QVERIFY(Form.AbortRequested());
        QVERIFY(!Abort->isEnabled());

        Form.BeginOperation(TOperation::Check);
        QVERIFY(!Form.AbortRequested());
        QCOMPARE(RunItems(Form, 3), 3);
        Form.RestoreControls();
    }

    void closingDuringAnOperationWaitsForItsEnd()
    {
        TForm1 Form(FAnswers, FProgramFolder.path());
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));

        Form.BeginOperation(TOperation::Check);
        QCOMPARE(RunItems(Form, 1), 1);
        // The close is refused while the operation runs. It must not count as an abort either: the
        // three items that follow run to their end and the window stays visible.
        QVERIFY(!Form.close());
        QCOMPARE(RunItems(Form, 3), 3);
        QVERIFY(Form.isVisible());
        QVERIFY(!Form.AbortRequested());

        Form.RestoreControls();
        // The earlier request to close is carried out once the controls are restored, with no
        // second call to close. The wait lets the event loop run in case the closing is queued.
        QTRY_VERIFY(!Form.isVisible());
    }

    void linkLabelsOpenThroughTheDesktop_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("address");
        QTest::newRow("mail") << QByteArray("RzURLLabel1") << "mailto"
                              << "veriloom@example.org";
        QTest::newRow("web page") << QByteArray("RzURLLabel2") << "https"
                                  << "https://veriloom.example.org/";
    }
    void linkLabelsOpenThroughTheDesktop()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, scheme);
        QFETCH(QString, address);
        TForm1 Form(FAnswers, FProgramFolder.path());
        auto* Link = Control<QLabel>(Form, name.constData());
        UrlRecorder Desktop;
        // The handler takes over this one scheme for the whole process, so the click reaches the
        // recorder and no mail program or browser is started.
        QDesktopServices::setUrlHandler(scheme, &Desktop, "Open");

        QVERIFY(Link->font().underline());
        QCOMPARE(Link->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(Link->palette().color(QPalette::WindowText), Form.palette().color(QPalette::Highlight));
        QVERIFY(Link->text().contains(address));

        QTest::mouseClick(Link, Qt::LeftButton);
        // The handler is removed before the comparisons, because a failing one returns at once and
        // would leave it pointing to a recorder that no longer exists.
        QDesktopServices::unsetUrlHandler(scheme);

        QCOMPARE(Desktop.Opened.size(), 1);
        const QUrl Opened = Desktop.Opened.constFirst();
        // A mail link carries its subject in the query, so the address is compared with the path
        // alone. For the web page the whole URL has to match.
        if (scheme == u"mailto") {
            QCOMPARE(Opened.path(), address);
            QVERIFY(QUrlQuery(Opened).queryItemValue(QStringLiteral("subject")).contains(QStringLiteral("Veriloom")));
        } else {
            QCOMPARE(Opened.toString(), address);
        }
        // The link starts in the palette's highlight colour and must have changed to this fixed
        // colour once it has been clicked.
        QCOMPARE(Link->palette().color(QPalette::WindowText), QColor(128, 0, 128));
    }
};

QTEST_MAIN(tst_Unit1)
#include "tst_Unit1.moc"
