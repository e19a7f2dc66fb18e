// The window's state and handlers, apart from Win32: the page shown, which controls are
// enabled, their texts, the report lines of each page and the status line, the state
// kept between operations, and what Go!, Open Checkfile..., Abort and a given path do.
// TMainWindow draws this and calls the handlers; tests call them directly.
#pragma once

#include "core/OperationEvents.h"
#include "core/WindowLines.h"
#include "winapp/TLineStore.h"
#include "winapp/TOperationRunner.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TDialogs;
struct TCheckOutcome;
struct TMakeOutcome;

enum class TPage { Make, Check, About };

// The controls an operation may disable.
struct TEnabledControls {
    bool PageControl1 = true;
    bool ButtonScanFolder = true;
    bool ButtonGo = true;
    bool ButtonFindCheckFile = true;
    bool ButtonAbort = false;

    bool operator==(const TEnabledControls&) const = default;
};

// Core's paths use '/'; the window shows Windows' '\'.
std::string WindowsPath(std::string_view Path);
// A push button draws '&' as a shortcut mark; a path shows it as it is.
std::string ButtonCaption(const std::string& Text);

class TForm1 : private TLineSink {
public:
    // OwnFolder: where the program lies, the first folder to scan and where a checkfile
    // starts the automatic check. Version: the version text.
    TForm1(TDialogs& Dialogs, TOperationRunner& Runner, const std::string& OwnFolder, const std::string& Version);

    enum class TOperation { Make, Check };

    void ButtonScanFolderClick();
    void ButtonGoClick();
    void ButtonFindCheckFileClick();
    void ButtonAbortClick() { FAbort = true; }
    // The window's first idle moment, and the one after a checkfile was given: starts the
    // automatic check, or the check of the given checkfile.
    void ApplicationEvents1Idle();
    // The user picks a page; refused while an operation runs.
    void SelectPage(TPage Page);

    // A path given on the command line or dropped on the window: a folder is chosen on
    // the "Make checkfile" page; anything else is checked at the next idle moment, as
    // "Open Checkfile..." would check it, in place of the automatic check. Ignored while
    // an operation runs.
    void Open(const std::string& Path);
    // The command line's paths: one is opened; a path that does not exist, or more than
    // one, is only reported on the "Check files" page.
    void OpenArguments(const std::vector<std::string>& Paths);

    // From the runner, on the window's thread: what the operation reported, in order,
    // then its end.
    void Show(const TOperationEvent& Event);
    void OperationFinished();

    // A close asked for while an operation runs waits for its end: false then, and
    // CloseDue turns true once it is over.
    bool RequestClose();
    bool CloseDue() const { return FCloseRequested && !FRunning; }

    TPage Page() const { return FPage; }
    const TEnabledControls& Enabled() const { return FEnabled; }
    const std::string& ScanFolderCaption() const { return FScanFolderCaption; }
    const std::string& Label2Text() const { return FLabel2; }
    const std::string& StatusText() const { return FStatus; }
    const TLineStore& MemoMake() const { return FMemoMake; }
    const TLineStore& MemoCheck() const { return FMemoCheck; }
    // The operation that ran last, or runs: its page's lines are its report.
    std::optional<TOperation> LastOperation() const { return FLast; }

    const std::string& Folder() const { return FFolder; }
    bool AutoCheck() const { return FAutoCheck; }
    bool Running() const { return FRunning.has_value(); }
    bool AbortRequested() const { return FAbort; }
    const std::atomic<bool>& AbortFlag() const { return FAbort; }

private:
    void AddLine(const std::string& Line) override;
    void SetStatus(const std::string& Text) override;

    void SetFolder(const std::string& Folder);
    void BeginOperation(TOperation Operation);
    void RestoreControls();
    void EndMake(const TMakeOutcome& Outcome);
    void EndCheck(const TCheckOutcome& Outcome, const std::string& Checkfile);
    std::optional<std::string> ChooseCheckfile();
    void ShowOnCheckPage(const std::string& Line);

    TDialogs& FDialogs;
    TOperationRunner& FRunner;
    std::string FVersion;

    TPage FPage = TPage::About;
    TEnabledControls FEnabled;
    std::string FScanFolderCaption;
    std::string FLabel2;
    std::string FStatus;
    TLineStore FMemoMake;
    TLineStore FMemoCheck;
    TLineStore* FShownIn = nullptr;

    // The folder to scan, with '\' between folders; at start-up with a trailing '\'.
    std::string FFolder;
    std::atomic<bool> FAbort = false;
    bool FAutoCheck = false;
    // The checkfile Open gave, tested by the next check instead of asking for one.
    std::optional<std::string> FGivenCheckfile;
    // The open dialog's file name, offered again the next time it opens.
    std::string FLastCheckfile;
    std::optional<TOperation> FRunning;
    std::optional<TOperation> FLast;
    bool FCloseRequested = false;
    std::function<void()> FFinish;
};
