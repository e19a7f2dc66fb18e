// The native window over TForm1: the pages and controls at their designed places,
// scaled to the monitor's DPI, the reports as virtual list views over TForm1's line
// stores, and the operation on a worker thread (TThreadRunner) whose events arrive as
// posted messages. Every change of TForm1 is drawn by Sync.
#pragma once

#include "winapp/TThreadRunner.h"
#include "winapp/Unit1.h"
#include "winapp/Win32Dialogs.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMainWindow {
public:
    // ReportFile: when not empty, the report of the first operation is written there
    // (UTF-8, one line each) once it ends, and the window then closes (for the smoke test).
    TMainWindow(const std::vector<std::string>& Arguments, std::wstring ReportFile);
    ~TMainWindow();

    // Runs the message loop until the window is gone; the process's exit code.
    int Run();

private:
    static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L);
    static LRESULT CALLBACK PageProc(HWND Window, UINT Message, WPARAM W, LPARAM L);
    LRESULT Handle(UINT Message, WPARAM W, LPARAM L);

    void CreateControls();
    void Layout();
    void MakeFonts();
    int Scaled(int Pixels) const;
    void Command(int Id);
    LRESULT Notify(const NMHDR& Header);
    void TakeEvents();
    void Sync();
    // What a list view shows of its store, so that Sync only tells it what is new.
    struct TMemoShown {
        std::size_t Count = 0;
        std::size_t Clears = 0;
        std::size_t Longest = SIZE_MAX;
    };
    void SyncMemo(HWND View, const TLineStore& Lines, TMemoShown& Shown);
    void WriteReport();
    // Ctrl+C in a report: the selected lines to the clipboard.
    void CopySelectedLines(HWND View);

    HWND FWindow = nullptr;
    std::unique_ptr<TWin32Dialogs> FDialogs;
    std::unique_ptr<TForm1> FForm;
    std::unique_ptr<TThreadRunner> FRunner;
    std::wstring FReportFile;
    bool FReported = false;
    std::vector<std::string> FArguments;

    UINT FDpi = 96;
    HFONT FFont = nullptr;
    HFONT FMemoFont = nullptr;
    HICON FIcon = nullptr;
    HICON FSmallIcon = nullptr;
    HBITMAP FLogo = nullptr;

    HWND FPageControl = nullptr;
    HWND FPages[3] = {};
    HWND FLabel1 = nullptr, FButtonScanFolder = nullptr, FButtonGo = nullptr, FMemoMake = nullptr;
    HWND FButtonFindCheckFile = nullptr, FMemoCheck = nullptr;
    HWND FLabel2 = nullptr, FLabel3 = nullptr, FLabel4 = nullptr, FLabel5 = nullptr;
    HWND FUrl1 = nullptr, FUrl2 = nullptr, FMemoAbout = nullptr;
    HWND FLabelStatus = nullptr, FButtonAbort = nullptr, FImage1 = nullptr;

    TMemoShown FShownMake, FShownCheck;
    std::wstring FDisplayed; // the text a list view asked for last
    std::string FShownStatus, FShownCaption;
    int FShownPage = -1;
};
