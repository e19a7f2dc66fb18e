// The main window: the three pages, the status line and the Abort button, the state
// kept between operations, and the control rules while an operation runs.
#pragma once

#include "app/TMemoView.h"
#include "app/TOperationThread.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TDialogs;
class TLineView;
struct TCheckOutcome;
struct TMakeOutcome;

namespace Ui {
class TForm1;
}

// The folder of the program's own executable, with a trailing '/'.
QString ProgramFolder();

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // OwnFolder is where the program lies: the first folder to scan, and the
    // place where a checkfile starts the automatic check.
    explicit TForm1(TDialogs& TheDialogs, const QString& OwnFolder = ProgramFolder(), QWidget* Parent = nullptr);
    ~TForm1() override;

    enum class TOperation { Make, Check };

    // Operations run on a thread of their own (TOperationThread) while the window's
    // thread stays free; what they report is shown as it arrives. While one runs, the
    // controls that could start another are disabled, drops and paths given are
    // ignored, and a close waits for RestoreControls.
    //
    // An operation starts by clearing the abort flag and disabling every control but
    // Abort that could start or disturb another one; RestoreControls puts them back
    // and must follow on every path out of the operation.
    void BeginOperation(TOperation Operation);
    void RestoreControls();

    // A path given on the command line or dropped on the window: a folder is chosen
    // on the "Make checkfile" page; anything else is checked as a checkfile at the next
    // idle moment, as "Open Checkfile..." would check it, in place of the automatic check.
    void Open(const QString& Path);
    // The paths given on the command line: one is opened; a path that does not exist,
    // or more than one, is only reported on the "Check files" page.
    void OpenArguments(const QStringList& Paths);

    const std::string& Folder() const { return FFolder; }
    bool AbortRequested() const { return FAbort; }
    bool AutoCheck() const { return FAutoCheck; }
    bool Running() const { return FRunning.has_value(); }

    // For tests: see TOperationThread::SetBeforeAbortQuestion.
    void SetBeforeAbortQuestion(std::function<void()> Hook);

protected:
    void closeEvent(QCloseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private slots:
    void ButtonScanFolderClick();
    void ButtonGoClick();
    void ButtonFindCheckFileClick();
    void ButtonAbortClick();
    void ApplicationEvents1Idle();

private:
    void FormCreate(const QString& OwnFolder);
    void SetFolder(const QString& Folder);
    QList<QWidget*> ControlsLockedBy(TOperation Operation) const;
    // Starts Work on the operation thread, its reports shown in Memo; once all it
    // reported is on screen, Finish runs on the window's thread.
    void RunShownIn(TLineView& Memo, TOperationThread::TWork Work, std::function<void()> Finish);
    void OperationFinished();
    void EndMake(const TMakeOutcome& Outcome);
    void EndCheck(const TCheckOutcome& Outcome);
    // The checkfile to test as the file system's bytes, or nothing when the user cancels.
    std::optional<std::string> ChooseCheckfile();
    void ShowOnCheckPage(const QString& Line);

    std::unique_ptr<Ui::TForm1> ui;
    TDialogs& FDialogs;
    std::string FFolder;
    std::atomic<bool> FAbort = false;
    bool FAutoCheck = false;
    // The checkfile that Open gave, tested by the next check instead of asking for one.
    std::optional<std::string> FGivenCheckfile;
    // The open dialog's file name, offered again the next time it opens.
    QString FLastCheckfile;
    std::optional<TOperation> FRunning;
    bool FCloseRequested = false;
    std::unique_ptr<TMemoView> FShown;
    std::function<void()> FFinish;
    // Last, so that it goes first: a running operation ends before what it reports to.
    // A child of the window, so that tests can follow what it reports.
    TOperationThread FOperations{FAbort, this};
};
