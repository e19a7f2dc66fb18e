// The Windows window's logic (TForm1) without a window: what each page and control
// shows, which controls an operation disables, start-up with and without a checkfile
// beside the program, the paths given as arguments, and the dialogs' answers. Dialogs
// are answered by a fake, and operations run when a test says so, on its own thread, or
// on the window's worker thread (TThreadRunner).
#include "winapp/Unit1.h"
#include "CoreTestSupport.h"
#include "TestFiles.h"
#include "core/CheckfileFormat.h"
#include "core/WindowTexts.h"
#include "platform/windows/WidePath.h"
#include "winapp/TDialogs.h"
#include "winapp/TLineStore.h"
#include "winapp/TThreadRunner.h"
#include "winapp/WinSystem.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// Handed to each form, so that the expected texts can spell the version out.
constexpr char Version[] = "7.6.5";

// Tests queue their answers before the click that asks, then read back what was asked and shown.
// An empty optional in the queue cancels a dialog just as an empty queue does.
class TFakeDialogs final : public TDialogs {
public:
    std::deque<std::optional<std::string>> FolderAnswers;
    std::deque<std::optional<std::string>> CheckfileAnswers;
    std::vector<std::string> FolderTitles;
    std::vector<std::pair<std::string, std::string>> CheckfileQuestions; // folder, file name offered
    std::vector<std::string> Messages;
    std::vector<std::string> Errors;

    std::optional<std::string> ChooseFolder(const std::string& Title) override
    {
        FolderTitles.push_back(Title);
        return Take(FolderAnswers);
    }
    std::optional<std::string> OpenCheckfile(const std::string& InitialFolder, const std::string& LastFileName) override
    {
        CheckfileQuestions.emplace_back(InitialFolder, LastFileName);
        return Take(CheckfileAnswers);
    }
    void ShowMessage(const std::string& Text) override { Messages.push_back(Text); }
    void ShowError(const std::string& Text) override { Errors.push_back(Text); }

private:
    // Answers leave in the order they were pushed, so a test with several questions queues them in
    // the order it will be asked.
    static std::optional<std::string> Take(std::deque<std::optional<std::string>>& Answers)
    {
        if (Answers.empty())
            return std::nullopt; // an unplanned question is cancelled
        std::optional<std::string> Answer = std::move(Answers.front());
        Answers.pop_front();
        return Answer;
    }
};

// Holds the operation until RunOn lets it run to its end, as the window's thread would
// see it: every event shown, then the end.
class TDeferredRunner final : public TOperationRunner {
public:
    // Lets a test prove that a disabled button or a later idle moment started nothing.
    int Starts = 0;

    void Start(TWork Work) override
    {
        // Nothing has run when Start returns, which gives a test time to look at the form, or to
        // click Abort, in the middle of an operation.
        ++Starts;
        FWork = std::move(Work);
    }
    bool Waiting() const { return static_cast<bool>(FWork); }
    void RunOn(TForm1& Form)
    {
        // Passes events to the form directly on the calling thread, with no queue between them, so
        // the form is up to date as soon as RunOn returns.
        struct TView final : TOperationView {
            TForm1& Form;
            explicit TView(TForm1& F) : Form(F) {}
            void Report(const TOperationEvent& Event) override { Form.Show(Event); }
            bool AbortRequested() override { return Form.AbortRequested(); }
        } View(Form);
        // A failed assertion leaves only RunOn; the test that called it goes on.
        ASSERT_TRUE(FWork);
        // The exchange empties FWork before the work runs, so Waiting() is false afterwards and
        // the same work cannot be run twice.
        std::exchange(FWork, nullptr)(View);
        Form.OperationFinished();
    }

private:
    TWork FWork;
};

// Copies the lines out, so that one comparison covers a whole page and a failure prints all of it.
std::vector<std::string> Lines(const TLineStore& Store)
{
    std::vector<std::string> All;
    for (std::size_t Index = 0; Index < Store.Count(); ++Index)
        All.emplace_back(Store.Line(Index));
    return All;
}

// Windows' form of a path that the test support builds with '/'.
std::string Shown(const std::string& Path)
{
    return WindowsPath(Path);
}

class Unit1Test : public testing::Test {
protected:
    TTempFolder Own; // where the program lies
    TFakeDialogs Dialogs;
    TDeferredRunner Runner;

    // The form works with the fixture's Dialogs and Runner, which outlive it: a form local to a
    // test body is destroyed before the fixture's members.
    TForm1 Started() { return TForm1(Dialogs, Runner, Shown(Own.Path()), Version); }

    // A checkfile of a.txt and sub\b.txt in Folder, whose files hold "a" and "abc".
    static void MakeListedFiles(const TTempFolder& Folder, const std::string& Name = CheckFileName)
    {
        Folder.Make("a.txt", "a");
        Folder.Make("sub/b.txt", "abc");
        // Three lines starting with ';' come first, then one "sum|name" line for each file, with
        // CRLF ends and '\' between folders. The sums match the contents written above, so a check
        // succeeds until a test rewrites one of the files.
        Folder.Make(Name,
                    std::string("; Veriloom\r\n; x\r\n; y\r\n") + SumOfA + "|a.txt\r\n" + SumOfAbc + "|sub\\b.txt\r\n");
    }
};

// The default values of TEnabledControls, which tests expect both before an operation and after
// its end.
constexpr TEnabledControls Idle{};
// An operation disables the page control and the buttons of its own page; the other page's buttons
// stay enabled, as WhileChecking shows the other way round.
constexpr TEnabledControls WhileMaking{.PageControl1 = false,
                                       .ButtonScanFolder = false,
                                       .ButtonGo = false,
                                       .ButtonFindCheckFile = true,
                                       .ButtonAbort = true};
constexpr TEnabledControls WhileChecking{.PageControl1 = false,
                                         .ButtonScanFolder = true,
                                         .ButtonGo = true,
                                         .ButtonFindCheckFile = false,
                                         .ButtonAbort = true};

// Nothing is put into Own, so this covers the plain start: the idle call near the end must leave
// the page, the runner and the dialogs untouched.
TEST_F(Unit1Test, StartsOnTheAboutPageWithTheVersionAndTheProgramsFolderWhenNoCheckfileLiesBeside)
{
    TForm1 Form = Started();
    EXPECT_EQ(Form.Page(), TPage::About);
    EXPECT_EQ(Form.Enabled(), Idle);
    EXPECT_EQ(Form.Label2Text(), "Veriloom version 7.6.5");
    EXPECT_EQ(Form.StatusText(), IdleStatusText(Version));
    EXPECT_TRUE(Form.StatusText().starts_with("Veriloom version 7.6.5\n")) << Form.StatusText();
    // The start-up folder ends in a backslash. A folder that was chosen and then used for a make
    // loses it, as the test of the make shows.
    EXPECT_EQ(Form.Folder(), Shown(Own.Path()) + "\\");
    EXPECT_EQ(Form.ScanFolderCaption(), Form.Folder());
    EXPECT_FALSE(Form.AutoCheck());
    EXPECT_EQ(Lines(Form.MemoMake()),
              std::vector<std::string>{"Select a folder to make a Veriloom sums file, then click Go."});
    EXPECT_EQ(Lines(Form.MemoCheck()),
              (std::vector<std::string>{"Click \"Open Checkfile\" to begin testing files with an existing",
                                        "Veriloom sums file."}));

    Form.ApplicationEvents1Idle();
    EXPECT_EQ(Form.Page(), TPage::About);
    EXPECT_EQ(Runner.Starts, 0);
    EXPECT_TRUE(Dialogs.CheckfileQuestions.empty());
}

// The check is only noted at construction, where AutoCheck() is true, and begins with the first
// idle call, which also turns AutoCheck() false. A second idle call must leave Starts at 1.
TEST_F(Unit1Test, ChecksTheCheckfileBesideTheProgramOnceAtTheFirstIdleMoment)
{
    MakeListedFiles(Own);
    TForm1 Form = Started();
    EXPECT_TRUE(Form.AutoCheck());

    Form.ApplicationEvents1Idle();
    EXPECT_EQ(Form.Page(), TPage::Check);
    EXPECT_FALSE(Form.AutoCheck());
    // The runner still holds the work, so this is the state a user sees during a check: running,
    // and with the controls locked.
    EXPECT_TRUE(Form.Running());
    EXPECT_EQ(Form.Enabled(), WhileChecking);
    EXPECT_TRUE(Dialogs.CheckfileQuestions.empty());

    Runner.RunOn(Form);
    const std::string Folder = Shown(Own.Path());
    // The first line belongs to the automatic check alone; a check through the button begins with
    // "Testing MD5 sums in".
    EXPECT_EQ(Lines(Form.MemoCheck()),
              (std::vector<std::string>{"(Veriloom sums file found; initiating check automatically)",
                                        "Testing MD5 sums in " + Folder + "\\VLOOM-sums.MD5",
                                        "OK: " + Folder + "\\a.txt", "OK: " + Folder + "\\sub\\b.txt",
                                        "Operation complete.", "", "2 files tested.", "EVERY FILE APPEARS OK!"}));
    EXPECT_EQ(Form.Enabled(), Idle);
    EXPECT_EQ(Form.StatusText(), IdleStatusText(Version));
    EXPECT_FALSE(Form.Running());

    // Later checks ask, offering the checkfile the automatic check used.
    Form.ApplicationEvents1Idle();
    EXPECT_EQ(Runner.Starts, 1);
    // No answer is queued, so the question is recorded with what it offered and then cancelled.
    Form.ButtonFindCheckFileClick();
    ASSERT_EQ(Dialogs.CheckfileQuestions.size(), 1U);
    EXPECT_EQ(Dialogs.CheckfileQuestions[0].first, Folder + "\\");
    EXPECT_EQ(Dialogs.CheckfileQuestions[0].second, Folder + "\\VLOOM-sums.MD5");
    EXPECT_EQ(Form.MemoCheck().Count(), 0U) << "cancelling leaves the page cleared";
    EXPECT_FALSE(Form.Running());
}

// The contents would pass a check; it is the file's name alone that keeps the automatic check from
// starting.
TEST_F(Unit1Test, ACheckfileUnderAnotherNameBesideTheProgramStartsNothing)
{
    MakeListedFiles(Own, "Other.MD5");
    TForm1 Form = Started();
    EXPECT_FALSE(Form.AutoCheck());
    Form.ApplicationEvents1Idle();
    EXPECT_EQ(Runner.Starts, 0);
}

TEST_F(Unit1Test, ReportsEachMismatchAndListsThemAfterTheCounts)
{
    TTempFolder Files;
    MakeListedFiles(Files);
    // "abd" is as long as "abc", so the difference shows in the sum and not in the size.
    Files.Make("sub/b.txt", "abd");
    Dialogs.CheckfileAnswers.push_back(Shown(Files.Path(CheckFileName)));
    TForm1 Form = Started();
    Form.SelectPage(TPage::Check);
    Form.ButtonFindCheckFileClick();
    Runner.RunOn(Form);

    const std::string Changed = Shown(Files.Path("sub/b.txt"));
    const std::vector<std::string> Report = Lines(Form.MemoCheck());
    // The ten lines are the heading, OK for a.txt, ERROR for b.txt, "Operation complete." and the
    // six compared below. The assertion guards Report[2] and begin() + 4, which a shorter report
    // would put out of range.
    ASSERT_EQ(Report.size(), 10U);
    // The comparison stops before the calculated sum, so it holds whatever digits follow.
    EXPECT_TRUE(Report[2].starts_with("ERROR: MD5 sum does not match for " + Changed + ". Expected: " + SumOfAbc
                                      + " Calculated: "))
        << Report[2];
    EXPECT_EQ(std::vector<std::string>(Report.begin() + 4, Report.end()),
              (std::vector<std::string>{
                  "", "*** The following files failed matching test:", Changed, "***", "2 files tested.",
                  "1 files MD5 sums did not match! Either these files were damaged or they were modified."}));
}

TEST_F(Unit1Test, MakesTheCheckfileInTheChosenFolderAndKeepsItChosenWithoutItsTrailingBackslash)
{
    TTempFolder Chosen;
    Chosen.Make("a.txt", "a");
    // The answer ends in a backslash on purpose: the caption keeps it, while the checkfile's path
    // must not get two and Folder() has none after the make.
    Dialogs.FolderAnswers.push_back(Shown(Chosen.Path()) + "\\");
    TForm1 Form = Started();
    Form.SelectPage(TPage::Make);
    Form.ButtonScanFolderClick();
    EXPECT_EQ(Dialogs.FolderTitles, std::vector<std::string>{"Browse for Folder"});
    EXPECT_EQ(Form.ScanFolderCaption(), Shown(Chosen.Path()) + "\\");

    Form.ButtonGoClick();
    EXPECT_EQ(Form.Enabled(), WhileMaking);
    EXPECT_EQ(Form.MemoMake().Count(), 0U);
    // These calls go straight to the form, past any disabled control, so the form itself must
    // refuse them. Starts stays at 1 because the second click on Go! does nothing.
    Form.SelectPage(TPage::About);
    EXPECT_EQ(Form.Page(), TPage::Make) << "the pages are locked while an operation runs";
    Form.ButtonGoClick();
    EXPECT_EQ(Runner.Starts, 1) << "a disabled Go! starts nothing";

    Runner.RunOn(Form);
    const std::string Checkfile = Shown(Chosen.Path()) + "\\VLOOM-sums.MD5";
    EXPECT_EQ(Lines(Form.MemoMake()),
              (std::vector<std::string>{"File: a.txt", "Operation complete.  Check file saved to " + Checkfile}));
    EXPECT_EQ(Form.Folder(), Shown(Chosen.Path()));
    EXPECT_EQ(Form.Enabled(), Idle);
    EXPECT_EQ(Form.StatusText(), IdleStatusText(Version));
    // ReadBytes opens the file in binary mode, so the "\r\n" in the expectations is compared as it
    // lies on disk.
    const std::string Written = ReadBytes(Chosen.Path(CheckFileName));
    EXPECT_TRUE(Written.starts_with("; MD5 sums generated by Veriloom version 7.6.5\r\n")) << Written;
    EXPECT_NE(Written.find(std::string(SumOfA) + "|a.txt\r\n"), std::string::npos) << Written;
    EXPECT_TRUE(Dialogs.Messages.empty());
}

// With no answer queued the chooser is cancelled; the folder and its caption must both stay as
// they were at start-up.
TEST_F(Unit1Test, CancellingTheFolderChooserChangesNothing)
{
    TForm1 Form = Started();
    Form.ButtonScanFolderClick();
    EXPECT_EQ(Dialogs.FolderTitles.size(), 1U);
    EXPECT_EQ(Form.Folder(), Shown(Own.Path()) + "\\");
    EXPECT_EQ(Form.ScanFolderCaption(), Shown(Own.Path()) + "\\");
}

TEST_F(Unit1Test, AFolderWithoutFilesGivesTheMessageAndAnEmptyStatusLine)
{
    TTempFolder Empty;
    // A folder with nothing but an empty sub-folder: there is something to walk through, but no
    // file to sum.
    Empty.MakeFolder("nothing");
    Dialogs.FolderAnswers.push_back(Shown(Empty.Path()));
    TForm1 Form = Started();
    Form.ButtonScanFolderClick();
    Form.ButtonGoClick();
    Runner.RunOn(Form);
    EXPECT_EQ(Dialogs.Messages, std::vector<std::string>{"No files to work with!"});
    // A make that finds no files leaves the status line empty, where a completed one brings back
    // the idle text.
    EXPECT_EQ(Form.StatusText(), "");
    EXPECT_EQ(Form.Enabled(), Idle);
    EXPECT_FALSE(std::filesystem::exists(Empty.Path(CheckFileName)));
}

TEST_F(Unit1Test, AbortStopsEitherOperationAndPutsTheControlsBack)
{
    TTempFolder Files;
    MakeListedFiles(Files);
    // Text that no make would write, so finding it again proves that the checkfile was not
    // replaced.
    const std::string Old = "; the checkfile before\r\n";
    WriteBytes(Files.Path(CheckFileName), Old);
    Dialogs.FolderAnswers.push_back(Shown(Files.Path()));
    Dialogs.CheckfileAnswers.push_back(Shown(Own.Path()) + "\\none.MD5");
    TForm1 Form = Started();

    Form.ButtonScanFolderClick();
    Form.ButtonGoClick();
    // The click comes before the work runs, so the work finds the flag set the first time it asks
    // and the outcome does not depend on timing.
    Form.ButtonAbortClick();
    Runner.RunOn(Form);
    ASSERT_GE(Form.MemoMake().Count(), 1U);
    EXPECT_EQ(Form.MemoMake().Line(Form.MemoMake().Count() - 1), "OPERATION ABORTED BY USER.");
    EXPECT_EQ(ReadBytes(Files.Path(CheckFileName)), Old) << "an aborted make keeps the old checkfile";
    std::vector<std::string> Left = ListingOrder(Files.Path());
    // The file system decides the listing's order. Sorted by bytes, capitals come before small
    // letters, which puts VLOOM-sums.MD5 ahead of a.txt.
    std::sort(Left.begin(), Left.end());
    EXPECT_EQ(Left, (std::vector<std::string>{CheckFileName, "a.txt", "sub"})) << "and leaves nothing beside it";
    EXPECT_EQ(Form.Enabled(), Idle);
    // An aborted make leaves the status line empty, while an aborted check, at the end of this
    // test, brings back the idle text.
    EXPECT_EQ(Form.StatusText(), "");

    // Replaces the old text with a real list, so the check has two files it could test.
    MakeListedFiles(Files);
    // front() needs an answer in the queue: the make asked for no checkfile, so the one pushed at
    // the start is still there to be replaced.
    Dialogs.CheckfileAnswers.front() = Shown(Files.Path(CheckFileName));
    Form.ButtonFindCheckFileClick();
    EXPECT_FALSE(Form.AbortRequested()) << "each operation starts with the flag cleared";
    Form.ButtonAbortClick();
    Runner.RunOn(Form);
    // No "OK:" line stands between the two, so the abort took effect before the first file was
    // tested.
    EXPECT_EQ(Lines(Form.MemoCheck()),
              (std::vector<std::string>{"Testing MD5 sums in " + Shown(Files.Path(CheckFileName)),
                                        "OPERATION ABORTED BY USER."}));
    EXPECT_EQ(Form.Enabled(), Idle);
    EXPECT_EQ(Form.StatusText(), IdleStatusText(Version));
}

// Size bytes of zeros that take no room where the file system allows it: seconds of
// hashing, with next to nothing on disk.
void MakeSparseFile(const std::string& Path, int64_t Size)
{
    const HANDLE File =
        CreateFileW(WidePath(Path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // ASSERT returns from this function only, which is why the caller wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(File, INVALID_HANDLE_VALUE);
    // NTFS keeps the extent unallocated only for a file marked sparse; Wine's files are sparse anyway.
    DWORD Returned = 0;
    // The result is not checked: if the file cannot be marked sparse, it still gets its size below
    // and merely takes more room.
    DeviceIoControl(File, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &Returned, nullptr);
    LARGE_INTEGER End;
    End.QuadPart = Size;
    // Moving the pointer to Size and ending the file there sets its length without writing a byte.
    const bool Sized = SetFilePointerEx(File, End, nullptr, FILE_BEGIN) && SetEndOfFile(File);
    // The handle is closed before the assertion, which would otherwise return with the file still
    // open.
    CloseHandle(File);
    ASSERT_TRUE(Sized);
}

// Repeats the abort with a real worker thread and in the middle of a file, where the deferred
// runner can only abort before the work begins. The test's loop takes the part of the window's
// thread: it waits for a wake, takes the events and shows them.
TEST_F(Unit1Test, AbortWhileAMakeHashesOnItsThreadKeepsTheOldCheckfileAndPutsTheControlsBack)
{
    TTempFolder Files;
    Files.Make("a.txt", "a");
    // The type matters: 4 << 30 does not fit an int, whereas int64_t gives 4,294,967,296 bytes,
    // large enough for the abort to arrive while hashing goes on.
    ASSERT_NO_FATAL_FAILURE(MakeSparseFile(Files.Path("large.bin"), int64_t{4} << 30));
    const std::string Old = "; the checkfile before\r\n" + std::string(SumOfA) + "|a.txt\r\n";
    WriteBytes(Files.Path(CheckFileName), Old);
    Dialogs.FolderAnswers.push_back(Shown(Files.Path()));

    // The window's side of the real runner: woken from the worker, it takes what waits.
    std::mutex Lock;
    std::condition_variable Woken;
    // Keeps a wake that comes before the loop waits, which the condition variable alone would
    // lose. Lock guards it on both sides.
    bool Wake = false;
    std::optional<TForm1> Form; // goes after the worker, which joins its thread
    TThreadRunner Worker([&Form] { return Form->AbortRequested(); },
                         [&] {
                             const std::lock_guard Held(Lock);
                             Wake = true;
                             Woken.notify_all();
                         });
    // The form needs the runner and the runner's callback needs the form, so the optional is
    // filled only now. It has to be filled before Go! starts the work, because the callback
    // dereferences it.
    Form.emplace(Dialogs, Worker, Shown(Own.Path()), Version);
    Form->ButtonScanFolderClick();
    Form->ButtonGoClick();
    ASSERT_TRUE(Form->Running());

    // Abort once the worker tells of bytes hashed: the make is then inside the large file.
    bool Ended = false;
    bool AbortedWhileHashing = false;
    while (!Ended) {
        {
            std::unique_lock Held(Lock);
            // The time limit turns a worker that hangs into a failed test instead of a run without
            // end.
            ASSERT_TRUE(Woken.wait_for(Held, std::chrono::minutes(5), [&] { return Wake; }))
                << "the worker fell silent";
            // Cleared before the events are taken: one that arrives during the taking sets it
            // again, and the loop comes round once more.
            Wake = false;
        }
        // The call that sets Ended may also bring the last events, so the batch is shown in full
        // before the loop condition is tested again.
        for (const TOperationEvent& Event : Worker.TakeEvents(Ended)) {
            const auto* Hashed = std::get_if<TBytesHashed>(&Event);
            // More reports can arrive between the click and the moment the worker notices it;
            // AbortedWhileHashing keeps it to one click and one look at the controls.
            if (Hashed && Hashed->BytesHashed > 0 && !AbortedWhileHashing) {
                EXPECT_EQ(Form->Enabled(), WhileMaking);
                Form->ButtonAbortClick();
                AbortedWhileHashing = true;
            }
            Form->Show(Event);
        }
    }
    // Comes after the last event was shown, the same order that RunOn keeps for the deferred
    // runner.
    Form->OperationFinished();

    // Without this, a make that ended too early would show up only as puzzling failures further
    // down.
    ASSERT_TRUE(AbortedWhileHashing) << "the make ended before it told of any bytes hashed";
    ASSERT_GE(Form->MemoMake().Count(), 1U);
    EXPECT_EQ(Form->MemoMake().Line(Form->MemoMake().Count() - 1), "OPERATION ABORTED BY USER.");
    EXPECT_EQ(ReadBytes(Files.Path(CheckFileName)), Old) << "an aborted make keeps the old checkfile";
    std::vector<std::string> Left = ListingOrder(Files.Path());
    std::sort(Left.begin(), Left.end());
    EXPECT_EQ(Left, (std::vector<std::string>{CheckFileName, "a.txt", "large.bin"})) << "and leaves nothing beside it";
    EXPECT_EQ(Form->Enabled(), Idle);
    EXPECT_FALSE(Form->Running());
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_TRUE(Dialogs.Errors.empty());
}

TEST_F(Unit1Test, ACheckfileThatCannotBeOpenedGivesTheErrorBoxWithItsWindowsPath)
{
    const std::string Missing = Shown(Own.Path()) + "\\missing.MD5";
    Dialogs.CheckfileAnswers.push_back(Missing);
    TForm1 Form = Started();
    Form.ButtonFindCheckFileClick();
    Runner.RunOn(Form);
    // An assertion, because the next line reads Errors[0]. Only the start of the text is compared
    // there, so what follows the path may vary.
    ASSERT_EQ(Dialogs.Errors.size(), 1U);
    EXPECT_TRUE(Dialogs.Errors[0].starts_with("Cannot open file \"" + Missing + "\". ")) << Dialogs.Errors[0];
    EXPECT_EQ(Form.Enabled(), Idle);
    EXPECT_EQ(Form.StatusText(), IdleStatusText(Version));
}

TEST_F(Unit1Test, AClosingWindowWaitsForTheOperationToEnd)
{
    MakeListedFiles(Own);
    TForm1 Form = Started();
    EXPECT_TRUE(Form.RequestClose()) << "idle, it closes at once";
    Form.ApplicationEvents1Idle();
    // The refused request is remembered: CloseDue() is false while the work is held and true once
    // it has ended, with no second request in between.
    EXPECT_FALSE(Form.RequestClose());
    EXPECT_FALSE(Form.CloseDue());
    Runner.RunOn(Form);
    EXPECT_TRUE(Form.CloseDue());
    // A closing window that aborted the check would have left "OPERATION ABORTED BY USER." as the
    // last line.
    EXPECT_EQ(Form.MemoCheck().Line(Form.MemoCheck().Count() - 1), "EVERY FILE APPEARS OK!")
        << "the operation ran to its end";
}

// Each case opens its arguments before the first idle call. Folders lead to the "Make checkfile"
// page without starting anything; a checkfile, a missing path or too many paths lead to the "Check
// files" page.
TEST_F(Unit1Test, ArgumentsChooseAFolderOrCheckACheckfileOrAreReported)
{
    TTempFolder Given;
    MakeListedFiles(Given);
    MakeListedFiles(Own); // an automatic check that a given path replaces
    const std::string GivenFolder = Shown(Given.Path());
    struct TCase {
        std::vector<std::string> Arguments;
        TPage Page;
        std::string Folder;             // empty: the program's, unchanged
        std::vector<std::string> Check; // the lines on "Check files" after the first idle moment
    };
    // The first two cases name one folder, without and with a trailing backslash, and both must
    // give Folder() without it.
    const std::vector<TCase> Cases = {
        {{GivenFolder}, TPage::Make, GivenFolder, {}},
        {{GivenFolder + "\\"}, TPage::Make, GivenFolder, {}},
        {{GivenFolder + "\\VLOOM-sums.MD5"},
         TPage::Check,
         "",
         {"Testing MD5 sums in " + GivenFolder + "\\VLOOM-sums.MD5"}},
        {{GivenFolder + "\\nothing"},
         TPage::Check,
         "",
         {"Cannot open \"" + GivenFolder + "\\nothing\": there is no such file or folder."}},
        {{GivenFolder, GivenFolder + "\\a.txt"},
         TPage::Check,
         "",
         {"Veriloom opens one folder or checkfile at a time; 2 paths were given."}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Arguments.front());
        // A new runner and form for each case: Starts counts from zero, and the idle call is that
        // form's first.
        TDeferredRunner CaseRunner;
        TForm1 Form(Dialogs, CaseRunner, Shown(Own.Path()), Version);
        Form.OpenArguments(Case.Arguments);
        Form.ApplicationEvents1Idle();
        EXPECT_FALSE(Form.AutoCheck());
        EXPECT_EQ(Form.Page(), Case.Page);
        // An empty Folder in the table stands for the start-up folder, which ends in a backslash;
        // a given folder is compared as it stands.
        EXPECT_EQ(Form.Folder(), Case.Folder.empty() ? Shown(Own.Path()) + "\\" : Case.Folder);
        EXPECT_EQ(Form.ScanFolderCaption(), Form.Folder());
        // RunOn asserts that work is waiting, and the folder cases start none.
        if (CaseRunner.Waiting())
            CaseRunner.RunOn(Form);
        const std::vector<std::string> Check = Lines(Form.MemoCheck());
        if (Case.Check.empty()) {
            EXPECT_EQ(CaseRunner.Starts, 0);
        } else {
            ASSERT_FALSE(Check.empty());
            // Only the first line is compared, because a check that runs adds its results below
            // it.
            EXPECT_EQ(Check.front(), Case.Check.front());
        }
    }
    EXPECT_TRUE(Dialogs.CheckfileQuestions.empty()) << "a given checkfile is checked without asking";
}

TEST(WinappTextTest, PathsShowWithBackslashesAndButtonsShowAmpersands)
{
    EXPECT_EQ(WindowsPath("C:/a/b.txt"), "C:\\a\\b.txt");
    EXPECT_EQ(WindowsPath("C:\\a/b"), "C:\\a\\b");
    // Windows takes a single '&' in a caption as the mark of an access key and draws "&&" as one
    // '&'. Each is therefore doubled: the three here become six.
    EXPECT_EQ(ButtonCaption("C:\\R&D\\&&"), "C:\\R&&D\\&&&&");
    EXPECT_EQ(ButtonCaption("C:\\plain\\"), "C:\\plain\\");
}

TEST(WinappTextTest, AProgramWithoutAVersionResourceShowsValueNotAvailable)
{
    // This test program carries no version resource; veriloom.exe does.
    EXPECT_EQ(VersionText(), "Value Not Available");
    EXPECT_TRUE(ProgramFolder().ends_with('\\'));
}

TEST(TLineStoreTest, KeepsLinesInOrderThroughClearsAndHoldsAMillion)
{
    TLineStore Store;
    // An index past the end gives an empty line, also in a store that holds nothing yet.
    EXPECT_EQ(Store.Line(0), "");
    Store.Add("first");
    Store.Add("");
    Store.Add("the longest line");
    Store.Add("last");
    EXPECT_EQ(Store.Count(), 4U);
    EXPECT_EQ(Store.Line(1), "");
    EXPECT_EQ(Store.Line(3), "last");
    // LongestLine() gives an index counted from zero, not a length: "the longest line" was added
    // third.
    EXPECT_EQ(Store.LongestLine(), 2U);
    EXPECT_EQ(Store.Line(4), "") << "past the end";

    Store.Clear();
    EXPECT_EQ(Store.Count(), 0U);
    EXPECT_EQ(Store.Clears(), 1U);
    for (int Index = 0; Index < 1'000'000; ++Index)
        Store.Add("OK: C:\\disc\\file" + std::to_string(Index));
    EXPECT_EQ(Store.Count(), 1'000'000U);
    EXPECT_EQ(Store.Line(0), "OK: C:\\disc\\file0");
    EXPECT_EQ(Store.Line(999'999), "OK: C:\\disc\\file999999");
    // Index 100,000 is the first with six digits. The lines from there to 999,999 are equally
    // long, and a tie keeps the earliest.
    EXPECT_EQ(Store.LongestLine(), 100'000U) << "the first of the longest";
}

TEST(TThreadRunnerTest, DeliversEveryEventInOrderThenTheEndOnceAndAsksForAborts)
{
    std::mutex Lock;
    std::condition_variable Woken;
    int Wakes = 0;
    // Atomic, since the test sets it while the callback may read it on another thread.
    std::atomic<bool> Abort = false;
    TThreadRunner Runner([&Abort] { return Abort.load(); },
                         [&] {
                             const std::lock_guard Held(Lock);
                             ++Wakes;
                             Woken.notify_all();
                         });
    // One runner serves both rounds, so this also shows that Start works again after an end was
    // taken. Abort is set before Start, which makes all 1000 answers in a round the same.
    for (const bool Aborting : {false, true}) {
        Abort = Aborting;
        // Filled by the work and read by the test only after the end was told, so the two do not
        // touch it at the same time.
        std::vector<bool> AbortsSeen;
        Runner.Start([&AbortsSeen](TOperationView& View) {
            for (uint64_t Count = 0; Count < 1000; ++Count) {
                View.Report(TProgress{TStage::Checking, Count, "x"});
                // The work records the answer and carries on, so an abort does not shorten the
                // round: the runner passes the request on, and stopping is left to the work.
                AbortsSeen.push_back(View.AbortRequested());
            }
        });
        std::vector<uint64_t> Counts;
        bool Ended = false;
        int EndsSeen = 0;
        while (!Ended) {
            {
                std::unique_lock Held(Lock);
                Woken.wait(Held, [&] { return Wakes > 0; });
                Wakes = 0;
            }
            // std::get throws for another kind of event, so a stray one would fail the test.
            for (const TOperationEvent& Event : Runner.TakeEvents(Ended))
                Counts.push_back(std::get<TProgress>(Event).Count);
            EndsSeen += Ended ? 1 : 0;
        }
        // Starts as true, so TakeEvents has to write false itself; leaving the variable untouched
        // would fail.
        bool Again = true;
        EXPECT_TRUE(Runner.TakeEvents(Again).empty());
        EXPECT_FALSE(Again) << "the end is told once";
        ASSERT_EQ(Counts.size(), 1000U);
        // Each count must equal its position, which together with the size rules out lost, doubled
        // and swapped events.
        for (uint64_t Index = 0; Index < Counts.size(); ++Index)
            ASSERT_EQ(Counts[Index], Index);
        EXPECT_EQ(EndsSeen, 1);
        EXPECT_EQ(AbortsSeen, std::vector<bool>(1000, Aborting));
    }
}

} // namespace
