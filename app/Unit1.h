// The main window: the three pages, the status line and the Abort button, the state
// kept between operations, and the control rules while an operation runs.
#pragma once

#include "TMemoView.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class TDialogs;
class TLineView;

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
    explicit TForm1(TDialogs& TheDialogs, const QString& OwnFolder = ProgramFolder(),
                    QWidget* Parent = nullptr);
    ~TForm1() override;

    enum class TOperation { Make, Check };

    // Operations run on the window's own thread, inside the click handler, and let
    // pending events run between items: the window repaints and Abort is heard without
    // sharing any state across threads. While one runs, the controls that could start
    // another are disabled, and a close waits for RestoreControls: nothing re-enters.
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

    const std::string& Folder() const { return FFolder; }
    bool AbortRequested() const { return FAbort; }
    bool AutoCheck() const { return FAutoCheck; }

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
    // Runs Operation(view) shown in Memo; all it showed is on screen when it returns.
    template <typename TOperationCall> auto ShownIn(TLineView& Memo, TOperationCall Operation);
    // The checkfile to test as the file system's bytes, or nothing when the user cancels.
    std::optional<std::string> ChooseCheckfile();

    std::unique_ptr<Ui::TForm1> ui;
    TDialogs& FDialogs;
    std::string FFolder;
    bool FAbort = false;
    bool FAutoCheck = false;
    // The checkfile that Open gave, tested by the next check instead of asking for one.
    std::optional<std::string> FGivenCheckfile;
    // The open dialog's file name, offered again the next time it opens.
    QString FLastCheckfile;
    std::optional<TOperation> FRunning;
    bool FCloseRequested = false;
};
