#include "MakeOperation.h"

#include "CryptoAPI.h"
#include "FileErrorText.h"
#include "FileHasher.h"
#include "FolderWalk.h"
#include "OperationLines.h"

#include <string_view>
#include <utility>

namespace {

constexpr char UnreadableFolderPrefix[] = "Could not open folder: ";
constexpr char UncarriableNameText[] = "Left out: a checkfile cannot hold a name with a line break or a backslash";

// A record ends at a line break, and a reader takes '\' for a folder separator.
bool CheckfileCanHold(std::string_view Name)
{
    return Name.find_first_of("\r\n\\") == std::string_view::npos;
}

class TScan final : public TFolderWalk {
public:
    TScan(TMD5NodeArray& TheNodes, TOperationView& TheView, TFileHasher& TheHasher)
        : Nodes(TheNodes), View(TheView), Hasher(TheHasher)
    {
    }

private:
    bool OnFolder(const std::string& Path, std::string_view Name) override
    {
        View.AddLine(FolderPrefix + Path);
        if (CheckfileCanHold(Name))
            return true;
        View.AddLine(UncarriableNameText);
        return false;
    }

    void OnFile(const std::string& Path, std::string_view Name) override
    {
        View.AddLine(FilePrefix + std::string(Name));
        if (!CheckfileCanHold(Name)) {
            View.AddLine(UncarriableNameText);
            return;
        }
        std::string Sum;
        const int32_t Code = Hasher.Hash(Path, Sum);
        if (Code == HashErrNone) {
            Nodes.push_back({Path, std::move(Sum)});
            return;
        }
        // Hashing cut short by an abort gives no result; the abort shows after the entry.
        if (View.AbortRequested())
            return;
        std::string Text;
        HashErrorText(Code, Text);
        View.AddLine(Text);
    }

    void OnUnreadableFolder(int ErrorNumber) override
    {
        View.AddLine(UnreadableFolderPrefix + SystemErrorText(ErrorNumber));
    }

    bool AfterEntry(const std::string& Folder) override
    {
        View.SetStatus(std::to_string(Nodes.size()) + StatusFolderMark + Folder);
        View.ProcessEvents();
        if (!View.AbortRequested())
            return true;
        Nodes.clear();
        View.AddLine(AbortedText);
        return false;
    }

    bool WantsUpcoming() override { return Hasher.WantsMore(); }

    void OnUpcomingFile(const std::string& Path, std::string_view Name) override
    {
        if (CheckfileCanHold(Name))
            Hasher.Expect(Path);
    }

    TMD5NodeArray& Nodes;
    TOperationView& View;
    TFileHasher& Hasher;
};

} // namespace

void ScanFolder(const std::string& Folder, TMD5NodeArray& Nodes, TOperationView& View, TFileHasher& Hasher)
{
    TScan(Nodes, View, Hasher).Walk(Folder);
}

TMakeOutcome MakeCheckfile(std::string& Folder, const TMakeSettings& Settings, TOperationView& View)
{
    if (!Folder.empty() && Folder.back() == '/')
        Folder.pop_back();
    TMD5NodeArray Nodes;
    if (!Folder.empty()) {
        TFileHasher Hasher(View, Settings.Jobs);
        ScanFolder(Folder, Nodes, View, Hasher);
    }
    View.SetStatus("");
    if (View.AbortRequested())
        return {TMakeResult::Aborted, ""};
    if (Nodes.empty())
        return {TMakeResult::NoFiles, NoFilesText};
    View.SetStatus("Generating check file...");
    View.ProcessEvents();
    std::string ErrorText;
    if (!WriteCheckfile(Folder, Settings.VersionText, Settings.Clock(), Nodes, ErrorText,
                        [&View] { View.ProcessEvents(); }))
        return {TMakeResult::WriteFailed, ErrorText};
    return {TMakeResult::Written, "Operation complete.  Check file saved to " + Folder + "/" + CheckFileName};
}
