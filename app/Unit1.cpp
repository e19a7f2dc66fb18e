#include "Unit1.h"

#include "TDialogs.h"
#include "FontFallbacks.h"
#include "IdleStatusText.h"
#include "LocalText.h"
#include "VersionInfo.h"
#include "CheckfileFormat.h"
#include "CheckOperation.h"
#include "MakeOperation.h"
#include "StorageKind.h"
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
    Label.resize(std::max(Label.width(), Needed.width()),
                 std::max(Label.height(), Needed.height()));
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

} // namespace

QString ProgramFolder()
{
    return WithTrailingSlash(QCoreApplication::applicationDirPath());
}

TForm1::TForm1(TDialogs& TheDialogs, const QString& OwnFolder, QWidget* Parent)
    : QWidget(Parent), ui(std::make_unique<Ui::TForm1>()), FDialogs(TheDialogs)
{
    InstallFontFallbacks();
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);

    connect(ui->ButtonScanFolder, &QPushButton::clicked, this, &TForm1::ButtonScanFolderClick);
    connect(ui->ButtonGo, &QPushButton::clicked, this, &TForm1::ButtonGoClick);
    connect(ui->ButtonFindCheckFile, &QPushButton::clicked, this,
            &TForm1::ButtonFindCheckFileClick);
    connect(ui->ButtonAbort, &QPushButton::clicked, this, &TForm1::ButtonAbortClick);
    setAcceptDrops(true);

    FormCreate(OwnFolder);

    for (QLabel* Label : findChildren<QLabel*>())
        if (Label != ui->LabelStatus)
            GrowToFitContent(*Label);
    for (QPushButton* Button : {ui->ButtonGo, ui->ButtonFindCheckFile, ui->ButtonAbort})
        GrowToFitCaption(*Button);
    move(screen()->availableGeometry().center() - rect().center());

    // The event loop gets to this once it has worked through what start-up queued
    // before it: the window's first idle moment.
    QTimer::singleShot(0, this, &TForm1::ApplicationEvents1Idle);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate(const QString& OwnFolder)
{
    // Open dialogs given no folder start in the working directory: QtDialogs sees to that.
    ui->LabelStatus->setText(IdleStatusText());
    ui->Label2->setText(ui->Label2->text() + QString::fromStdString(FileVersion()));
    SetFolder(WithTrailingSlash(OwnFolder));
    FAutoCheck = QFileInfo(WithTrailingSlash(OwnFolder) + QLatin1String(CheckFileName)).isFile();
}

void TForm1::SetFolder(const QString& Folder)
{
    FFolder = QFile::encodeName(Folder).toStdString();
    ui->ButtonScanFolder->setText(AsButtonCaption(Folder));
}

void TForm1::ButtonScanFolderClick()
{
    const std::optional<QString> Chosen = FDialogs.ChooseFolder(QStringLiteral("Browse for Folder"));
    if (Chosen)
        SetFolder(*Chosen);
}

template <typename TOperationCall> auto TForm1::ShownIn(TLineView& Memo, TOperationCall Operation)
{
    TMemoView View(Memo, *ui->LabelStatus, FAbort);
    auto Outcome = Operation(View);
    View.Flush();
    return Outcome;
}

void TForm1::ButtonGoClick()
{
    BeginOperation(TOperation::Make);
    ui->MemoMake->clear();
    const TMakeOutcome Outcome = ShownIn(*ui->MemoMake, [this](TOperationView& View) {
        return MakeCheckfile(FFolder, {.VersionText = FileVersion(), .Jobs = DefaultJobsFor(FFolder)}, View);
    });
    // The walked folder, normalised, stays chosen.
    FFolder = Outcome.Folder;
    switch (Outcome.Result) {
    case TMakeResult::NoFiles:
        FDialogs.ShowMessage(FromLocalBytes(Outcome.Text));
        break;
    case TMakeResult::WriteFailed:
    case TMakeResult::InternalError:
        FDialogs.ShowError(FromLocalBytes(Outcome.Text));
        break;
    case TMakeResult::Aborted:
    case TMakeResult::Written:
        break;
    }
    RestoreControls();
    if (Outcome.Result == TMakeResult::Written) {
        ui->LabelStatus->setText(IdleStatusText());
        ui->MemoMake->appendPlainText(FromLocalBytes(Outcome.Text));
    }
}

void TForm1::ButtonFindCheckFileClick()
{
    ui->MemoCheck->clear();
    const std::optional<std::string> Checkfile = ChooseCheckfile();
    if (!Checkfile)
        return;
    BeginOperation(TOperation::Check);
    const TCheckOutcome Outcome = ShownIn(*ui->MemoCheck, [&Checkfile](TOperationView& View) {
        return CheckFiles(*Checkfile, View, DefaultJobsFor(*Checkfile));
    });
    if (Outcome.Result == TCheckResult::CannotOpen || Outcome.Result == TCheckResult::InternalError)
        FDialogs.ShowError(FromLocalBytes(Outcome.ErrorText));
    ui->LabelStatus->setText(IdleStatusText());
    RestoreControls();
}

std::optional<std::string> TForm1::ChooseCheckfile()
{
    if (FAutoCheck) {
        FAutoCheck = false;
        const std::string Beside = FFolder + CheckFileName;
        FLastCheckfile = QFile::decodeName(QByteArray::fromStdString(Beside));
        ui->MemoCheck->appendPlainText(
            QStringLiteral("(Veriloom sums file found; initiating check automatically)"));
        return Beside;
    }
    if (FGivenCheckfile) {
        FLastCheckfile = QFile::decodeName(QByteArray::fromStdString(*FGivenCheckfile));
        return std::exchange(FGivenCheckfile, std::nullopt);
    }
    const std::optional<QString> Chosen =
        FDialogs.OpenCheckfile(QFile::decodeName(QByteArray::fromStdString(FFolder)), FLastCheckfile);
    if (!Chosen)
        return std::nullopt;
    FLastCheckfile = *Chosen;
    return QFile::encodeName(*Chosen).toStdString();
}

void TForm1::ButtonAbortClick()
{
    FAbort = true;
}

void TForm1::ApplicationEvents1Idle()
{
    if (!FAutoCheck && !FGivenCheckfile)
        return;
    ui->PageControl1->setCurrentWidget(ui->TabSheetCheck);
    ui->ButtonFindCheckFile->click();
    FAutoCheck = false;
    FGivenCheckfile.reset();
}

void TForm1::Open(const QString& Path)
{
    FAutoCheck = false;
    const QString Absolute = QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
    if (QFileInfo(Absolute).isDir()) {
        ui->PageControl1->setCurrentWidget(ui->TabSheetMake);
        SetFolder(Absolute);
        return;
    }
    FGivenCheckfile = QFile::encodeName(Absolute).toStdString();
    QTimer::singleShot(0, this, &TForm1::ApplicationEvents1Idle);
}

void TForm1::dragEnterEvent(QDragEnterEvent* Event)
{
    if (!FRunning && DraggedPath(*Event->mimeData()))
        Event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* Event)
{
    const std::optional<QString> Path = DraggedPath(*Event->mimeData());
    if (FRunning || !Path)
        return;
    Event->acceptProposedAction();
    Open(*Path);
}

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
    FRunning.reset();

    // A close asked for while the operation ran takes effect once control is back
    // in the event loop.
    if (FCloseRequested)
        QTimer::singleShot(0, this, &QWidget::close);
}

void TForm1::closeEvent(QCloseEvent* Event)
{
    if (FRunning) {
        FCloseRequested = true;
        Event->ignore();
        return;
    }
    QWidget::closeEvent(Event);
}
