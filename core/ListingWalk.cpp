/*
 * Turns the callbacks of a folder walk into reports to the view, and decides after an entry
 * whether the walk goes on.
 */
#include "core/ListingWalk.h"

#include "core/OperationEvents.h"

bool TListingWalk::OnFolder(const std::string& Path, std::string_view)
{
    FView.Report(TFolderEntered{Path});
    return true;
}

void TListingWalk::OnUnreadableFolder(const std::string& Path, int ErrorNumber)
{
    FView.Report(TLeftOut{Path, TLeftOutReason::FolderUnreadable, ErrorNumber});
}

void TListingWalk::OnLeftOut(const std::string& Path, std::string_view Name, TEntryKind Kind, int ErrorNumber)
{
    // The entry is announced first, so the reason for leaving it out follows the name it belongs
    // to.
    if (Kind == TEntryKind::UnholdableFolder)
        FView.Report(TFolderEntered{Path});
    else
        FView.Report(TFileListed{Path, std::string(Name)});
    const TLeftOutReason Why =
        Kind == TEntryKind::BrokenLink ? TLeftOutReason::BrokenLink : TLeftOutReason::NameNotCarriable;
    FView.Report(TLeftOut{Path, Why, ErrorNumber});
}

bool TListingWalk::AfterEntry(const std::string& Folder)
{
    // A misfiled result stops the walk before progress or an abort is reported; the caller learns
    // of it from Misfiled().
    if (FMisfiled)
        return false;
    FView.Report(TProgress{TStage::Walking, RecordCount(), Folder});
    if (!FView.AbortRequested())
        return true;
    FView.Report(TAborted{});
    return false;
}
