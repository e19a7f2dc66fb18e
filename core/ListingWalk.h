// What the walks that make a list share: folders entered, folders that could not be read
// and entries left out are reported alike, progress counts the records held, and an abort
// or a result handed back for another file stops the walk.
#pragma once

#include "core/FolderWalk.h"
#include "core/MakeOperation.h"
#include "core/OperationView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TListingWalk : public TFolderWalk {
public:
    TListingWalk(const TWalkRules& Rules, TOperationView& View) : TFolderWalk(Rules), FView(View) {}

    // Set once a result came back for another file than the walk was at.
    const std::optional<TMisfiledResult>& Misfiled() const { return FMisfiled; }

protected:
    // How many records the walk holds so far.
    virtual uint64_t RecordCount() const = 0;

    bool OnFolder(const std::string& Path, std::string_view Name) override;
    void OnUnreadableFolder(const std::string& Path, int ErrorNumber) override;
    void OnLeftOut(const std::string& Path, std::string_view Name, TEntryKind Kind, int ErrorNumber) override;
    bool AfterEntry(const std::string& Folder) override;

    TOperationView& FView;
    std::optional<TMisfiledResult> FMisfiled;
};
