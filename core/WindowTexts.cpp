/*
 * Supplies the fixed texts of the windows and decides how the end of a make is presented.
 * MakeEnding maps the result to either a box or a new status with a closing report line, taking
 * the words from MakeFailureText, CheckfileSavedLine and IdleStatusText.
 */
#include "core/WindowTexts.h"

#include "core/MakeOperation.h"

std::string IdleStatusText(const std::string& Version)
{
    return VersionLabelText(Version) + "\n"
           + "\xc2\xa9 2026 Veriloom. Free to use, copy and share. Provided as is, without warranty of any kind.";
}

std::string VersionLabelText(const std::string& Version)
{
    return "Veriloom version " + Version;
}

// The header's extern declaration gives this constant external linkage; without it a const array
// at this level would be visible here only.
const char AboutText[] =
    "Veriloom tests whether the files of a folder are still intact.\n\n"
    "First make a checkfile. On the \"Make checkfile\" page, click the long button to select a folder, then click "
    "Go! Veriloom scans that folder and all of its subfolders.\n\n"
    "Veriloom computes an MD5 sum for every file it finds and saves the sums in a checkfile named VLOOM-sums.MD5 in "
    "the folder you selected. The more files the folder holds, the longer this takes.\n\n"
    "Leave the checkfile where Veriloom saved it. You may copy Veriloom itself into the same folder, so that "
    "whoever receives the files can test them.\n\n"
    "An example: you are preparing the master folder of a CD-ROM or DVD-ROM. Make a checkfile for that folder, copy "
    "Veriloom into it, and burn the folder so that the program and VLOOM-sums.MD5 sit in the root of the disc. "
    "Later, anyone can start Veriloom from the disc: it finds the checkfile beside itself and tests every file on "
    "the disc at once.\n\n"
    "To test files, go to the \"Check files\" page, click \"Open Checkfile...\" and choose a checkfile. Veriloom "
    "computes the sum of every file the checkfile lists and reports each file whose sum does not match or that "
    "could not be read.\n\n"
    "Veriloom needs no installation. It keeps no settings and writes no files other than the checkfiles you ask "
    "for.\n\n"
    "Terms of use: Veriloom is free to use, copy and share.\n\n"
    "No warranty: Veriloom is provided as is, without warranty of any kind, express or implied. You use it at your "
    "own risk.";

TMakeEnding MakeEnding(const TMakeOutcome& Outcome, const std::string& Version, TNameStyle Names)
{
    TMakeEnding Ending;
    switch (Outcome.Result) {
    case TMakeResult::NoFiles:
        Ending.Box = TMessageBox::Message;
        break;
    case TMakeResult::WriteFailed:
    case TMakeResult::InternalError:
        Ending.Box = TMessageBox::Error;
        break;
    // An aborted make leaves the defaults: no box, and status and report line unset.
    case TMakeResult::Aborted:
        break;
    case TMakeResult::Written:
        Ending.Status = IdleStatusText(Version);
        Ending.ReportLine = CheckfileSavedLine(Outcome.CheckfilePath, Names);
        break;
    }
    if (Ending.Box != TMessageBox::None) {
        // Works on a copy, so the caller's outcome keeps the real path while the box shows the
        // styled one.
        TMakeOutcome Shown = Outcome;
        if (Names)
            Shown.CheckfilePath = Names(Outcome.CheckfilePath);
        Ending.BoxText = MakeFailureText(Shown);
    }
    return Ending;
}
