/*
 * Tests the files listed in a checkfile against their MD5 sums and shows the results as text lines
 * in a view. CheckFiles reads one record at a time, builds the path below the checkfile's folder,
 * hashes the file and compares, so a record's outcome is shown before the next is read. It counts
 * in TCheckOutcome as it goes and collects the mismatched paths in Failed, from which AddSummary
 * makes the closing text. A read failure or an abort returns early without that text.
 */
#include "CheckFiles.h"

#include "Checkfile.h"
#include "LocaleOrder.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

constexpr char OutsideFolderText[] = "Path leads outside the checkfile's folder";
constexpr char AbortedText[] = "OPERATION ABORTED BY USER.";

// '\\' counts as well because FullPath turns it into '/': "..\x" would otherwise pass as one name
// and then lead out.
bool IsSeparator(char C)
{
    return C == '/' || C == '\\';
}

// The checkfile's folder with its trailing '/', or empty for a bare file name.
std::string BaseFolder(const std::string& CheckfilePath)
{
    // Without a '/', find_last_of gives npos, and npos + 1 wraps to 0, which yields the empty
    // string; "sums/x.MD5" yields "sums/".
    return CheckfilePath.substr(0, CheckfilePath.find_last_of('/') + 1);
}

std::string FullPath(const std::string& Base, std::string RelativePath)
{
    std::replace(RelativePath.begin(), RelativePath.end(), '\\', '/');
    return Base + RelativePath;
}

bool LeavesFolder(std::string_view RelativePath)
{
    if (IsSeparator(RelativePath.front()))
        return true;
    for (;;) {
        std::size_t Stop = RelativePath.find_first_of("/\\");
        // Only a whole component counts: "a/..b" passes, while "a/../b" is refused even though it
        // ends inside the folder.
        if (RelativePath.substr(0, Stop) == "..")
            return true;
        if (Stop == std::string_view::npos)
            return false;
        RelativePath.remove_prefix(Stop + 1);
    }
}

void AddSummary(const TCheckOutcome& Outcome, std::vector<std::string>& Failed, OperationView& View)
{
    View.AddLine("Operation complete.");
    View.AddLine("");
    if (Outcome.Mismatched > 0) {
        SortIgnoringCase(Failed);
        View.AddLine("*** The following files failed matching test:");
        for (const std::string& Path : Failed)
            View.AddLine(Path);
        View.AddLine("***");
    }
    if (Outcome.Tested > 0)
        View.AddLine(std::to_string(Outcome.Tested) + " files tested.");
    else
        View.AddLine("No files were tested.");
    if (Outcome.Unreadable > 0)
        View.AddLine(std::to_string(Outcome.Unreadable)
                     + " files could not be tested. Either they could not be opened or were not there.");
    if (Outcome.Mismatched > 0)
        View.AddLine(std::to_string(Outcome.Mismatched)
                     + " files MD5 sums did not match! Either these files were damaged or they were modified.");
    // Tested must be above 0, or an empty list would be called fully intact.
    if (Outcome.Mismatched == 0 && Outcome.Unreadable == 0 && Outcome.Tested > 0)
        View.AddLine("EVERY FILE APPEARS OK!");
}

} // namespace

TCheckOutcome CheckFiles(const std::string& CheckfilePath, OperationView& View, const FileHashFunction& HashOneFile)
{
    TCheckOutcome Outcome{TCheckResult::Completed, ""};
    TCheckfileReader Reader;
    if (!Reader.Open(CheckfilePath, Outcome.ErrorText)) {
        Outcome.Result = TCheckResult::CannotOpen;
        return Outcome;
    }
    const std::string Base = BaseFolder(CheckfilePath);
    View.AddLine("Testing MD5 sums in " + CheckfilePath);
    std::vector<std::string> Failed;
    TCheckfileRecord Record;
    for (;;) {
        TCheckfileReader::TStep Step = Reader.Next(Record, Outcome.ErrorText);
        if (Step == TCheckfileReader::TStep::Failed) {
            Outcome.Result = TCheckResult::CannotOpen;
            return Outcome;
        }
        if (Step == TCheckfileReader::TStep::End)
            break;
        const std::string Path = FullPath(Base, Record.RelativePath);
        View.SetStatus("Files tested: " + std::to_string(Outcome.Tested) + "; Testing: " + Path);
        View.ProcessEvents();
        // Asked after ProcessEvents, so that an abort made while events are handled takes effect
        // before this file is read.
        if (View.AbortRequested()) {
            View.AddLine(AbortedText);
            Outcome.Result = TCheckResult::Aborted;
            return Outcome;
        }
        // Refused before any hashing, and counted with the files that could not be tested.
        if (LeavesFolder(Record.RelativePath)) {
            ++Outcome.Unreadable;
            View.AddLine(std::string("ERROR: ") + OutsideFolderText + " (" + Record.RelativePath + ")");
            continue;
        }
        std::string Sum;
        int32_t Code = HashOneFile(Path, Sum);
        if (Code != HashErrNone) {
            ++Outcome.Unreadable;
            std::string Text;
            HashErrorText(Code, Text);
            View.AddLine("ERROR: " + Text + " (" + Path + ")");
            continue;
        }
        // Counts mismatches as well; only files that gave no digest are left out.
        ++Outcome.Tested;
        if (Sum != Record.ExpectedSum) {
            View.AddLine("ERROR: MD5 sum does not match for " + Path + ". Expected: " + Record.ExpectedSum
                         + " Calculated: " + Sum);
            Failed.push_back(Path);
            ++Outcome.Mismatched;
        } else {
            View.AddLine("OK: " + Path);
        }
    }
    AddSummary(Outcome, Failed, View);
    return Outcome;
}
