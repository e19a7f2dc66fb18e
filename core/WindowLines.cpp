/*
 * Turns the events of an operation into the English lines and status texts of a report window.
 * RenderWindowLines chooses a branch by the event's type and hands finished text to the sink,
 * appended as a line or set as the status. The helpers before it build strings, except AddSummary,
 * which writes its run of lines to the sink itself. Nothing is kept between calls, so the report's
 * order is the order in which events arrive.
 */
#include "core/WindowLines.h"

#include "core/FileErrorText.h"
#include "core/FileHasher.h"
#include "core/MakeOperation.h"
#include "hash/CryptoAPI.h"

#include <type_traits>

namespace {

// A null style copies the name as it is, so callers pass Names on without testing it themselves.
std::string Shown(std::string_view Name, TNameStyle Names)
{
    return Names ? Names(Name) : std::string(Name);
}

// Wraps HashErrorText, which fills a string by reference, so that the text can stand inside a
// larger expression.
std::string HashErrorLine(int32_t Code)
{
    std::string Text;
    HashErrorText(Code, Text);
    return Text;
}

// Shared by the left-out and the unsearched-folder events, so that both word the failure alike.
std::string UnopenedFolderLine(int ErrorNumber)
{
    return "Could not open folder: " + SystemErrorText(ErrorNumber);
}

// Builds one line per tested record. The outcomes that refuse a path show RelativePath, the others
// Path.
std::string RecordLine(const TRecordChecked& Record, TNameStyle Names)
{
    switch (Record.Outcome) {
    case TRecordOutcome::Match:
        return "OK: " + Shown(Record.Path, Names);
    case TRecordOutcome::Mismatch:
        // Expected goes through the name style just as the path does; Calculated is appended
        // unchanged.
        return "ERROR: MD5 sum does not match for " + Shown(Record.Path, Names)
               + ". Expected: " + Shown(Record.Expected, Names) + " Calculated: " + Record.Calculated;
    case TRecordOutcome::NotTestable:
        return "ERROR: " + HashErrorLine(Record.Code) + " (" + Shown(Record.Path, Names) + ")";
    case TRecordOutcome::OutsideFolder:
        return "ERROR: Path leads outside the checkfile's folder (" + Shown(Record.RelativePath, Names) + ")";
    case TRecordOutcome::NameNotAllowed:
        return "ERROR: Name not allowed on this system (" + Shown(Record.RelativePath, Names) + ")";
    }
    // Reached when the outcome matches no case; RenderWindowLines then adds an empty line.
    return {};
}

void AddSummary(const TCheckSummary& Summary, TLineSink& Sink, TNameStyle Names)
{
    Sink.AddLine("Operation complete.");
    Sink.AddLine("");
    // The Mismatched count decides whether this block appears, not whether Failed holds anything,
    // so the two must agree.
    if (Summary.Mismatched > 0) {
        Sink.AddLine("*** The following files failed matching test:");
        for (const std::string& Path : Summary.Failed)
            Sink.AddLine(Shown(Path, Names));
        Sink.AddLine("***");
    }
    // With Tested 0 and Unreadable 3 the report says "No files were tested." and then "3 files
    // could not be tested...", since the counts are looked at independently.
    if (Summary.Tested > 0)
        Sink.AddLine(std::to_string(Summary.Tested) + " files tested.");
    else
        Sink.AddLine("No files were tested.");
    if (Summary.Unreadable > 0)
        Sink.AddLine(std::to_string(Summary.Unreadable)
                     + " files could not be tested. Either they could not be opened or were not there.");
    if (Summary.Mismatched > 0)
        Sink.AddLine(std::to_string(Summary.Mismatched)
                     + " files MD5 sums did not match! Either these files were damaged or they were modified.");
    if (Summary.UnreadableLines > 0)
        Sink.AddLine(std::to_string(Summary.UnreadableLines) + " lines of the checkfile could not be read as records.");
    if (Summary.UnsearchedFolders > 0)
        Sink.AddLine(std::to_string(Summary.UnsearchedFolders) + " folders could not be searched for new files.");
    // Tests for presence, not for a number above zero: a count of 0 still gives its line, and only
    // an absent count gives none.
    if (Summary.Unlisted)
        Sink.AddLine(std::to_string(*Summary.Unlisted) + " files are not listed in the checkfile.");
    // The verdict is taken from the summary as given; it is not worked out from the counts above.
    if (Summary.AllMatched)
        Sink.AddLine("EVERY FILE APPEARS OK!");
}

// The status replaces the previous one instead of joining the report. While walking it has two
// lines: Count 12 and Path "docs" give "12 files processed." above "Working in docs".
std::string StatusText(const TProgress& Progress, TNameStyle Names)
{
    switch (Progress.Stage) {
    case TStage::Walking:
        return std::to_string(Progress.Count) + " files processed.\nWorking in " + Shown(Progress.Path, Names);
    case TStage::Checking:
        return "Files tested: " + std::to_string(Progress.Count) + "; Testing: " + Shown(Progress.Path, Names);
    case TStage::Writing:
        return "Generating check file...";
    case TStage::Idle:
        return "";
    }
    return {};
}

} // namespace

void RenderWindowLines(const TOperationEvent& Event, TLineSink& Sink, TNameStyle Names)
{
    // The lambda is compiled once for each event type, and if constexpr drops the branches whose
    // members that type lacks. A type without a branch compiles to nothing, so a new event stays
    // unshown, without an error, until it gets one.
    std::visit(
        [&](const auto& E) {
            using TEvent = std::decay_t<decltype(E)>;
            if constexpr (std::is_same_v<TEvent, TFolderEntered>)
                Sink.AddLine("Folder: " + Shown(E.Path, Names));
            else if constexpr (std::is_same_v<TEvent, TFileListed>)
                Sink.AddLine("File: " + Shown(E.Name, Names));
            else if constexpr (std::is_same_v<TEvent, TFileHashed>) {
                // Only a failure adds a line, and it holds the error text without the file's name.
                if (E.Code != HashErrNone)
                    Sink.AddLine(HashErrorLine(E.Code));
            } else if constexpr (std::is_same_v<TEvent, TLeftOut>) {
                // The last branch takes every remaining reason for a folder that could not be
                // opened, so a new reason needs a branch of its own.
                if (E.Why == TLeftOutReason::NameNotCarriable)
                    Sink.AddLine("Left out: a checkfile cannot hold a name with a line break or a backslash");
                else if (E.Why == TLeftOutReason::BrokenLink)
                    Sink.AddLine("Left out: a link that cannot be followed: " + SystemErrorText(E.ErrorNumber));
                else
                    Sink.AddLine(UnopenedFolderLine(E.ErrorNumber));
            } else if constexpr (std::is_same_v<TEvent, TCheckStarted>)
                Sink.AddLine("Testing MD5 sums in " + Shown(E.CheckfilePath, Names));
            else if constexpr (std::is_same_v<TEvent, TRecordChecked>)
                Sink.AddLine(RecordLine(E, Names));
            else if constexpr (std::is_same_v<TEvent, TUnlisted>)
                Sink.AddLine("NEW: " + Shown(E.Path, Names));
            else if constexpr (std::is_same_v<TEvent, TUnsearchedFolder>) {
                // Uses the same heading as an entered folder, so the failure below it can be
                // matched to its path.
                Sink.AddLine("Folder: " + Shown(E.Path, Names));
                Sink.AddLine(UnopenedFolderLine(E.ErrorNumber));
            } else if constexpr (std::is_same_v<TEvent, TCheckSummary>)
                AddSummary(E, Sink, Names);
            else if constexpr (std::is_same_v<TEvent, TProgress>)
                Sink.SetStatus(StatusText(E, Names));
            else if constexpr (std::is_same_v<TEvent, TAborted>)
                Sink.AddLine("OPERATION ABORTED BY USER.");
            // An unreadable line shows only in the summary's count, and the window never
            // limits a check to paths; the window's status line does not follow bytes.
        },
        Event);
}

std::string CheckfileSavedLine(const std::string& CheckfilePath, TNameStyle Names)
{
    return "Operation complete.  Check file saved to " + Shown(CheckfilePath, Names);
}

// Inserts CheckfilePath as it stands and takes no name style; MakeEnding therefore styles the path
// before it calls this.
std::string MakeFailureText(const TMakeOutcome& Outcome)
{
    switch (Outcome.Result) {
    case TMakeResult::NoFiles:
        return "No files to work with!";
    case TMakeResult::WriteFailed:
        return CannotCreateFileText(Outcome.CheckfilePath, Outcome.WriteError);
    case TMakeResult::InternalError:
        return MisfiledResultText(Outcome.Misfiled.WalkedFile, Outcome.Misfiled.ResultFile);
    case TMakeResult::Aborted:
    case TMakeResult::Written:
        break;
    }
    return {};
}
