/*
 * Runs the main window: it picks a folder or checkfile, starts a make or check on FOperations and
 * shows the result. A click handler calls BeginOperation, which locks controls, then RunShownIn,
 * which sets up the view and starts the work. Events then reach FShown until OperationFinished
 * calls EndMake or EndCheck, which unlocks through RestoreControls. FRunning is set for that whole
 * span and holds off drops, Open and closing. Checkfiles found beside the program or given by path
 * go through the same button click as chosen ones.
 */
#include "app/Unit1.h"

#include "app/FontFallbacks.h"
#include "app/LocalText.h"
#include "app/TDialogs.h"
#include "app/TReturnClicksButtons.h"
#include "core/CheckOperation.h"
#include "core/CheckfileFormat.h"
#include "core/MakeOperation.h"
#include "core/StorageKind.h"
#include "core/WindowTexts.h"
#include "resources/VersionInfo.h"
#include "ui_Unit1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QScreen>
#include <QTimer>

#include <utility>

namespace {

// Adds a slash only where none is, so the root folder stays "/".
QString WithTrailingSlash(const QString& Folder)
{
    return Folder.endsWith(u'/') ? Folder : Folder + u'/';
}

// A button shows '&' as a shortcut mark; a path shows it as it is.
QString AsButtonCaption(QString Path)
{
    return Path.replace(u'&', QStringLiteral("&&"));
}

// Labels take the size of their text, since the designed sizes were measured in a
// font that may be missing here; the status line alone keeps its fixed size and wraps.
void GrowToFitContent(QLabel& Label)
{
    const QSize Needed = Label.sizeHint();
    Label.resize(std::max(Label.width(), Needed.width()), std::max(Label.height(), Needed.height()));
}

// The same for the buttons with designed captions, leaving room for the button's frame.
void GrowToFitCaption(QPushButton& Button)
{
    const int Needed = Button.fontMetrics().horizontalAdvance(Button.text()) + 12;
    Button.resize(std::max(Button.width(), Needed), Button.height());
}

// The local file or folder that a drag carries; of several, the first.
std::optional<QString> DraggedPath(const QMimeData& Data)
{
    const QList<QUrl> Urls = Data.urls();
    if (Urls.isEmpty() || !Urls.first().isLocalFile())
        return std::nullopt;
    return Urls.first().toLocalFile();
}

QString IdleStatus()
{
    return QString::fromStdString(IdleStatusText(FileVersion()));
}

} // namespace

QString ProgramFolder()
{
    return WithTrailingSlash(QCoreApplication::applicationDirPath());
}

TForm1::TForm1(TDialogs& TheDialogs, const QString& OwnFolder, QWidget* Parent)
    : QWidget(Parent), ui(std::make_unique<Ui::TForm1>()), FDialogs(TheDialogs)
{
    // Must come before setupUi, which builds the widgets with their fonts.
    InstallFontFallbacks();
    ui->setupUi(this);
    // Lists the wanted title bar parts one by one; maximising is not among them.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    connect(ui->ButtonScanFolder, &QPushButton::clicked, this, &TForm1::ButtonScanFolderClick);
    connect(ui->ButtonGo, &QPushButton::clicked, this, &TForm1::ButtonGoClick);
    connect(ui->ButtonFindCheckFile, &QPushButton::clicked, this, &TForm1::ButtonFindCheckFileClick);
    connect(ui->ButtonAbort, &QPushButton::clicked, this, &TForm1::ButtonAbortClick);
    // FShown exists from RunShownIn until OperationFinished, the span in which events arrive.
    connect(&FOperations, &TOperationThread::Reported, this,
            [this](const TOperationEvent& Event) { FShown->Show(Event); });
    connect(&FOperations, &TOperationThread::Finished, this, &TForm1::OperationFinished);
    setAcceptDrops(true);
    // Each filter is a child of its button and is deleted with it.
    for (QPushButton* Button : findChildren<QPushButton*>())
        Button->installEventFilter(new TReturnClicksButtons(Button));

    // Sets the label texts, so it has to run before the labels are measured below.
    FormCreate(OwnFolder);

    for (QLabel* Label : findChildren<QLabel*>())
        if (Label != ui->LabelStatus)
            GrowToFitContent(*Label);
    // ButtonScanFolder is left out because its caption is a path of any length.
    for (QPushButton* Button : {ui->ButtonGo, ui->ButtonFindCheckFile, ui->ButtonAbort})
        GrowToFitCaption(*Button);
    // Done after the sizes are settled. On a screen area of 1920 by 1040 a window of 600 by 400
    // goes to 959 - 299 = 660 and 519 - 199 = 320.
    move(screen()->availableGeometry().center() - rect().center());

    // The event loop gets to this once it has worked through what start-up queued
    // before it: the window's first idle moment.
    QTimer::singleShot(0, this, &TForm1::ApplicationEvents1Idle);
}

// Defined here, where Ui::TForm1 is a complete type, as its owning pointer needs in order to
// delete it.
TForm1::~TForm1() = default;

void TForm1::FormCreate(const QString& OwnFolder)
{
    // Open dialogs given no folder start in the working directory: QtDialogs sees to that.
    ui->LabelStatus->setText(IdleStatus());
    ui->MemoAbout->setPlainText(QString::fromStdString(AboutText));
    ui->Label2->setText(QString::fromStdString(VersionLabelText(FileVersion())));
    ui->Label3->setText(QString::fromUtf8(AboutCopyright));
    ui->Label4->setText(QString::fromUtf8(AboutTerms));
    ui->Label5->setText(QString::fromUtf8(AboutWarranty));
    ui->RzURLLabel1->setText(QString::fromUtf8(EmailLink.Text));
    ui->RzURLLabel1->setUrl(QString::fromUtf8(EmailLink.Url));
    ui->RzURLLabel2->setText(QString::fromUtf8(WebsiteLink.Text));
    ui->RzURLLabel2->setUrl(QString::fromUtf8(WebsiteLink.Url));
    SetFolder(WithTrailingSlash(OwnFolder));
    // Only notes that a checkfile lies beside the program; the check starts at the first idle
    // moment, when the window is ready. A folder of that name does not count.
    FAutoCheck = QFileInfo(WithTrailingSlash(OwnFolder) + QLatin1String(CheckFileName)).isFile();
}

void TForm1::SetFolder(const QString& Folder)
{
    // Core gets the path in the file system's encoding, the button gets it as text.
    FFolder = QFile::encodeName(Folder).toStdString();
    ui->ButtonScanFolder->setText(AsButtonCaption(Folder));
}

void TForm1::ButtonScanFolderClick()
{
    const std::optional<QString> Chosen = FDialogs.ChooseFolder(QStringLiteral("Browse for Folder"));
    if (Chosen)
        SetFolder(*Chosen);
}

// Both members must be set before Start, as events and the end may follow at once. Work runs on
// the other thread and must not touch the window; Finish runs on the window's thread.
void TForm1::RunShownIn(TLineView& Memo, TOperationThread::TWork Work, std::function<void()> Finish)
{
    FShown = std::make_unique<TMemoView>(Memo, *ui->LabelStatus);
    FFinish = std::move(Finish);
    FOperations.Start(std::move(Work));
}

void TForm1::OperationFinished()
{
    // Shows the held lines and status first, so that they come before the ending's line and cannot
    // overwrite its status later.
    FShown->Flush();
    FShown.reset();
    // Empties FFinish before the call, so the function may set a new one while it runs.
    std::exchange(FFinish, nullptr)();
}

void TForm1::ButtonGoClick()
{
    BeginOperation(TOperation::Make);
    ui->MemoMake->clear();
    // Shared by both functions: the work fills it on its thread, and the end reads it after
    // Finished, when nothing writes to it any more. Folder and version are copied into the work
    // for the same reason.
    auto Outcome = std::make_shared<TMakeOutcome>();
    RunShownIn(
        *ui->MemoMake,
        [Outcome, Folder = FFolder, Version = FileVersion()](TOperationView& View) {
            *Outcome = MakeCheckfile(Folder, {.VersionText = Version, .Jobs = DefaultJobsFor(Folder)}, View);
        },
        [this, Outcome] { EndMake(*Outcome); });
}

void TForm1::EndMake(const TMakeOutcome& Outcome)
{
    // The walked folder, normalised, stays chosen.
    FFolder = Outcome.Folder;
    // The box is modal and comes before RestoreControls, so FRunning still turns away drops and
    // closing while it is open.
    const TMakeEnding Ending = MakeEnding(Outcome, FileVersion());
    if (Ending.Box == TMessageBox::Message)
        FDialogs.ShowMessage(FromLocalBytes(Ending.BoxText));
    else if (Ending.Box == TMessageBox::Error)
        FDialogs.ShowError(FromLocalBytes(Ending.BoxText));
    RestoreControls();
    // Written after the flush in OperationFinished, so this replaces the last progress text.
    if (Ending.Status)
        ui->LabelStatus->setText(QString::fromStdString(*Ending.Status));
    if (Ending.ReportLine)
        ui->MemoMake->appendLines({FromLocalBytes(*Ending.ReportLine)});
}

void TForm1::ButtonFindCheckFileClick()
{
    // Cleared before the choice, because ChooseCheckfile may add a line that must stay above the
    // report. A cancelled dialog therefore leaves the page empty.
    ui->MemoCheck->clear();
    const std::optional<std::string> Checkfile = ChooseCheckfile();
    if (!Checkfile)
        return;
    BeginOperation(TOperation::Check);
    auto Outcome = std::make_shared<TCheckOutcome>();
    RunShownIn(
        *ui->MemoCheck,
        [Outcome, Checkfile = *Checkfile](TOperationView& View) {
            *Outcome = CheckFiles(Checkfile, View, DefaultJobsFor(Checkfile));
        },
        [this, Outcome] { EndCheck(*Outcome); });
}

void TForm1::EndCheck(const TCheckOutcome& Outcome)
{
    // These two results bring up an error box; after any result the idle text returns.
    if (Outcome.Result == TCheckResult::CannotOpen || Outcome.Result == TCheckResult::InternalError)
        FDialogs.ShowError(FromLocalBytes(Outcome.ErrorText));
    ui->LabelStatus->setText(IdleStatus());
    RestoreControls();
}

// Tries three sources in turn: the checkfile beside the program, a path given to Open, then the
// dialog. The first two are used up when taken, so the next click asks the user. FLastCheckfile
// remembers each choice as the name the dialog offers next.
std::optional<std::string> TForm1::ChooseCheckfile()
{
    if (FAutoCheck) {
        FAutoCheck = false;
        // Plain joining works because FormCreate stored the folder with its trailing slash.
        const std::string Beside = FFolder + CheckFileName;
        FLastCheckfile = QFile::decodeName(QByteArray::fromStdString(Beside));
        ui->MemoCheck->appendPlainText(QStringLiteral("(Veriloom sums file found; initiating check automatically)"));
        return Beside;
    }
    if (FGivenCheckfile) {
        FLastCheckfile = QFile::decodeName(QByteArray::fromStdString(*FGivenCheckfile));
        return std::exchange(FGivenCheckfile, std::nullopt);
    }
    const std::optional<QString> Chosen =
        FDialogs.OpenCheckfile(QFile::decodeName(QByteArray::fromStdString(FFolder)), FLastCheckfile);
    // A cancel keeps the earlier FLastCheckfile.
    if (!Chosen)
        return std::nullopt;
    FLastCheckfile = *Chosen;
    return QFile::encodeName(*Chosen).toStdString();
}

void TForm1::ButtonAbortClick()
{
    // Only raises the flag. The operation sees it the next time it asks and then ends through
    // Finished like any other.
    FAbort = true;
}

void TForm1::SetBeforeAbortQuestion(std::function<void()> Hook)
{
    FOperations.SetBeforeAbortQuestion(std::move(Hook));
}

void TForm1::ApplicationEvents1Idle()
{
    // Start-up and Open may both queue this call; the first one uses up the request and the second
    // stops here.
    if (!FAutoCheck && !FGivenCheckfile)
        return;
    ui->PageControl1->setCurrentWidget(ui->TabSheetCheck);
    // click runs the handler before it returns, so ChooseCheckfile has taken its source by the
    // next line. Clearing both afterwards drops a request that a disabled button did not take.
    ui->ButtonFindCheckFile->click();
    FAutoCheck = false;
    FGivenCheckfile.reset();
}

void TForm1::Open(const QString& Path)
{
    if (FRunning)
        return;
    // A path given by the user takes the place of the automatic check.
    FAutoCheck = false;
    // A relative path is resolved against the working directory.
    const QString Absolute = QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
    if (QFileInfo(Absolute).isDir()) {
        ui->PageControl1->setCurrentWidget(ui->TabSheetMake);
        SetFolder(Absolute);
        return;
    }
    FGivenCheckfile = QFile::encodeName(Absolute).toStdString();
    // Deferred so that a drop is fully handled before the check begins.
    QTimer::singleShot(0, this, &TForm1::ApplicationEvents1Idle);
}

void TForm1::OpenArguments(const QStringList& Paths)
{
    // With no arguments FAutoCheck stays as it is. The two message cases turn it off, since an
    // automatic check would clear the page and wipe out the message.
    if (Paths.size() > 1) {
        ShowOnCheckPage(
            QStringLiteral("Veriloom opens one folder or checkfile at a time; %1 paths were given.").arg(Paths.size()));
        FAutoCheck = false;
    } else if (Paths.size() == 1 && !QFileInfo::exists(Paths.first())) {
        ShowOnCheckPage(QStringLiteral("Cannot open \"%1\": there is no such file or folder.")
                            .arg(QDir::cleanPath(QFileInfo(Paths.first()).absoluteFilePath())));
        FAutoCheck = false;
    } else if (Paths.size() == 1) {
        Open(Paths.first());
    }
}

void TForm1::ShowOnCheckPage(const QString& Line)
{
    ui->PageControl1->setCurrentWidget(ui->TabSheetCheck);
    ui->MemoCheck->clear();
    // appendLines keeps a path with a line feed in it on one line.
    ui->MemoCheck->appendLines({Line});
}

void TForm1::dragEnterEvent(QDragEnterEvent* Event)
{
    // Qt sends the drop only if the drag was accepted here.
    if (!FRunning && DraggedPath(*Event->mimeData()))
        Event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* Event)
{
    const std::optional<QString> Path = DraggedPath(*Event->mimeData());
    // Tested again, as the answer at drag enter may be out of date.
    if (FRunning || !Path)
        return;
    Event->acceptProposedAction();
    Open(*Path);
}

// Used for both locking and unlocking, so the two always cover the same controls.
QList<QWidget*> TForm1::ControlsLockedBy(TOperation Operation) const
{
    switch (Operation) {
    case TOperation::Make:
        return {ui->ButtonGo, ui->ButtonScanFolder, ui->PageControl1};
    case TOperation::Check:
        return {ui->PageControl1, ui->ButtonFindCheckFile};
    }
    return {};
}

void TForm1::BeginOperation(TOperation Operation)
{
    // A flag left over from an earlier abort would stop the new operation at its first question.
    FAbort = false;
    FRunning = Operation;
    for (QWidget* Control : ControlsLockedBy(Operation))
        Control->setEnabled(false);
    ui->ButtonAbort->setEnabled(true);
}

void TForm1::RestoreControls()
{
    if (!FRunning)
        return;
    for (QWidget* Control : ControlsLockedBy(*FRunning))
        Control->setEnabled(true);
    ui->ButtonAbort->setEnabled(false);
    // Must be empty before the queued close arrives, or closeEvent would refuse it again.
    FRunning.reset();

    // A close asked for while the operation ran takes effect once control is back
    // in the event loop.
    if (FCloseRequested)
        QTimer::singleShot(0, this, &QWidget::close);
}

void TForm1::closeEvent(QCloseEvent* Event)
{
    // The window must outlive the operation, whose end still uses it. The wish is kept, and
    // RestoreControls closes the window later.
    if (FRunning) {
        FCloseRequested = true;
        Event->ignore();
        return;
    }
    QWidget::closeEvent(Event);
}
