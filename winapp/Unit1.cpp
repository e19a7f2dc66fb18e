/*
 * Runs the window's two operations, making a checkfile and checking one, and keeps the state that
 * the window shows. A button handler calls BeginOperation, points FShownIn at its page's lines,
 * stores the closing step in FFinish and then hands the work to FRunner. While it runs, Show turns
 * reported events into lines and status text. OperationFinished then runs FFinish, which leads
 * through EndMake or EndCheck to RestoreControls. FRunning is set throughout and refuses a second
 * operation, a newly given path and an immediate close.
 */
#include "winapp/Unit1.h"

#include "core/CheckOperation.h"
#include "core/CheckfileFormat.h"
#include "core/MakeOperation.h"
#include "core/StorageKind.h"
#include "core/WindowTexts.h"
#include "winapp/TDialogs.h"
#include "winapp/WinSystem.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// What core is given: '/' between folders, as its paths are joined.
std::string CorePath(std::string Path)
{
    std::replace(Path.begin(), Path.end(), '\\', '/');
    return Path;
}

std::string WithTrailingBackslash(const std::string& Folder)
{
    return Folder.ends_with('\\') ? Folder : Folder + '\\';
}

std::string ShownName(std::string_view Name)
{
    return WindowsPath(Name);
}

} // namespace

std::string WindowsPath(std::string_view Path)
{
    std::string Shown(Path);
    std::replace(Shown.begin(), Shown.end(), '/', '\\');
    return Shown;
}

// Doubles each '&', so "R&D" becomes "R&&D" and is drawn with a single '&'.
std::string ButtonCaption(const std::string& Text)
{
    std::string Caption;
    for (const char Character : Text) {
        Caption += Character;
        if (Character == '&')
            Caption += '&';
    }
    return Caption;
}

TForm1::TForm1(TDialogs& Dialogs, TOperationRunner& Runner, const std::string& OwnFolder, const std::string& Version)
    : FDialogs(Dialogs), FRunner(Runner), FVersion(Version)
{
    // FormCreate. Open dialogs given no folder start in the working folder: the dialogs
    // see to that.
    FStatus = IdleStatusText(FVersion);
    FLabel2 = VersionLabelText(FVersion);
    SetFolder(WithTrailingBackslash(OwnFolder));
    // Needs SetFolder first: the name is appended straight to FFolder, whose trailing '\'
    // separates the two.
    FAutoCheck = IsFile(FFolder + CheckFileName);
    FMemoMake.Add("Select a folder to make a Veriloom sums file, then click Go.");
    FMemoCheck.Add("Click \"Open Checkfile\" to begin testing files with an existing");
    FMemoCheck.Add("Veriloom sums file.");
}

void TForm1::SetFolder(const std::string& Folder)
{
    FFolder = Folder;
    FScanFolderCaption = Folder;
}

void TForm1::SelectPage(TPage Page)
{
    if (FEnabled.PageControl1)
        FPage = Page;
}

void TForm1::ButtonScanFolderClick()
{
    if (!FEnabled.ButtonScanFolder)
        return;
    // A cancelled dialog gives no value and keeps the present folder, while an empty path counts
    // as a choice and replaces it.
    if (const std::optional<std::string> Chosen = FDialogs.ChooseFolder("Browse for Folder"))
        SetFolder(*Chosen);
}

void TForm1::ButtonGoClick()
{
    if (!FEnabled.ButtonGo || FRunning)
        return;
    BeginOperation(TOperation::Make);
    FMemoMake.Clear();
    FShownIn = &FMemoMake;
    // The work and FFinish share this result, so it lives until both are done with it. The work
    // gets its own copies of the folder and version and touches no member of the form.
    auto Outcome = std::make_shared<TMakeOutcome>();
    // Set before Start, so that the end of the operation finds its closing step however soon it
    // comes.
    FFinish = [this, Outcome] { EndMake(*Outcome); };
    FRunner.Start([Outcome, Folder = CorePath(FFolder), Version = FVersion](TOperationView& View) {
        *Outcome = MakeCheckfile(Folder, {.VersionText = Version, .Jobs = DefaultJobsFor(Folder)}, View);
    });
}

void TForm1::EndMake(const TMakeOutcome& Outcome)
{
    // The walked folder, normalised, stays chosen.
    FFolder = WindowsPath(Outcome.Folder);
    const TMakeEnding Ending = MakeEnding(Outcome, FVersion, ShownName);
    // The box comes before RestoreControls: while it is open, FRunning still holds off another
    // operation.
    if (Ending.Box == TMessageBox::Message)
        FDialogs.ShowMessage(Ending.BoxText);
    else if (Ending.Box == TMessageBox::Error)
        FDialogs.ShowError(Ending.BoxText);
    RestoreControls();
    if (Ending.Status)
        FStatus = *Ending.Status;
    if (Ending.ReportLine)
        FMemoMake.Add(*Ending.ReportLine);
}

void TForm1::ButtonFindCheckFileClick()
{
    // BeginOperation leaves this button enabled during a Make, so it is FRunning that refuses the
    // click then.
    if (!FEnabled.ButtonFindCheckFile || FRunning)
        return;
    // Cleared before the choice, because ChooseCheckfile may add a line that has to stay above the
    // report.
    FMemoCheck.Clear();
    const std::optional<std::string> Checkfile = ChooseCheckfile();
    if (!Checkfile)
        return;
    BeginOperation(TOperation::Check);
    FShownIn = &FMemoCheck;
    auto Outcome = std::make_shared<TCheckOutcome>();
    const std::string Path = CorePath(*Checkfile);
    FFinish = [this, Outcome, Path] { EndCheck(*Outcome, Path); };
    FRunner.Start([Outcome, Path](TOperationView& View) { *Outcome = CheckFiles(Path, View, DefaultJobsFor(Path)); });
}

void TForm1::EndCheck(const TCheckOutcome& Outcome, const std::string& Checkfile)
{
    if (Outcome.Result == TCheckResult::CannotOpen || Outcome.Result == TCheckResult::InternalError) {
        std::string Text = Outcome.ErrorText;
        // The error text may name the checkfile with '/', as it was passed to core:
        // "C:/Data/a.md5" is shown as "C:\Data\a.md5". Only the first occurrence is changed, and a
        // text without the path stays as it is.
        if (const std::size_t At = Text.find(Checkfile); At != std::string::npos)
            Text.replace(At, Checkfile.size(), WindowsPath(Checkfile));
        FDialogs.ShowError(Text);
    }
    FStatus = IdleStatusText(FVersion);
    RestoreControls();
}

// Takes the first source that applies: the automatic check, then the path from Open, then the
// dialog. The first two are used up by being taken, so the next click asks the user. A cancelled
// dialog leaves FLastCheckfile unchanged.
std::optional<std::string> TForm1::ChooseCheckfile()
{
    if (FAutoCheck) {
        FAutoCheck = false;
        FLastCheckfile = FFolder + CheckFileName;
        FMemoCheck.Add("(Veriloom sums file found; initiating check automatically)");
        return FLastCheckfile;
    }
    if (FGivenCheckfile) {
        FLastCheckfile = *FGivenCheckfile;
        return std::exchange(FGivenCheckfile, std::nullopt);
    }
    const std::optional<std::string> Chosen = FDialogs.OpenCheckfile(FFolder, FLastCheckfile);
    if (Chosen)
        FLastCheckfile = *Chosen;
    return Chosen;
}

void TForm1::ApplicationEvents1Idle()
{
    if ((!FAutoCheck && !FGivenCheckfile) || FRunning)
        return;
    FPage = TPage::Check;
    ButtonFindCheckFileClick();
    // Both requests are dropped whatever the click led to, so a later idle moment cannot start the
    // same check again.
    FAutoCheck = false;
    FGivenCheckfile.reset();
}

void TForm1::Open(const std::string& Path)
{
    if (FRunning)
        return;
    FAutoCheck = false;
    const std::string Absolute = AbsolutePath(Path);
    if (IsFolder(Absolute)) {
        FPage = TPage::Make;
        SetFolder(Absolute);
        return;
    }
    FGivenCheckfile = Absolute;
}

// Without arguments nothing changes, and a pending automatic check still goes ahead.
void TForm1::OpenArguments(const std::vector<std::string>& Paths)
{
    if (Paths.size() > 1) {
        ShowOnCheckPage("Veriloom opens one folder or checkfile at a time; " + std::to_string(Paths.size())
                        + " paths were given.");
        // Otherwise the automatic check at the next idle moment would clear the message just
        // shown.
        FAutoCheck = false;
    } else if (Paths.size() == 1 && !IsFolder(Paths.front()) && !IsFile(Paths.front())) {
        ShowOnCheckPage("Cannot open \"" + AbsolutePath(Paths.front()) + "\": there is no such file or folder.");
        FAutoCheck = false;
    } else if (Paths.size() == 1) {
        Open(Paths.front());
    }
}

void TForm1::ShowOnCheckPage(const std::string& Line)
{
    FPage = TPage::Check;
    FMemoCheck.Clear();
    FMemoCheck.Add(Line);
}

void TForm1::Show(const TOperationEvent& Event)
{
    RenderWindowLines(Event, *this, ShownName);
}

void TForm1::AddLine(const std::string& Line)
{
    // Outside an operation FShownIn is null and the line is dropped.
    if (FShownIn)
        FShownIn->Add(Line);
}

void TForm1::SetStatus(const std::string& Text)
{
    FStatus = Text;
}

void TForm1::OperationFinished()
{
    if (!FRunning)
        return;
    if (FFinish)
        std::exchange(FFinish, nullptr)();
    FShownIn = nullptr;
}

void TForm1::BeginOperation(TOperation Operation)
{
    // An abort left from earlier would otherwise apply to the new operation.
    FAbort = false;
    FRunning = Operation;
    FLast = Operation;
    FEnabled.PageControl1 = false;
    if (Operation == TOperation::Make) {
        FEnabled.ButtonGo = false;
        FEnabled.ButtonScanFolder = false;
    } else {
        FEnabled.ButtonFindCheckFile = false;
    }
    FEnabled.ButtonAbort = true;
}

void TForm1::RestoreControls()
{
    // The defaults enable everything except Abort. Clearing FRunning also lets CloseDue turn true
    // if a close was asked for.
    FEnabled = TEnabledControls{};
    FRunning.reset();
}

bool TForm1::RequestClose()
{
    if (!FRunning)
        return true;
    // The request is never withdrawn, and it does not set FAbort: the operation goes on until it
    // ends or the user aborts it.
    FCloseRequested = true;
    return false;
}
