#include "winapp/Win32Dialogs.h"

#include "platform/windows/WidePath.h"

#include <shlobj.h>
#include <shobjidl.h>

namespace {

constexpr wchar_t ApplicationTitle[] = L"Veriloom";

// Releases a COM interface when it goes.
template <typename T>
class TComPtr {
public:
    ~TComPtr()
    {
        if (FPointer)
            FPointer->Release();
    }
    T** operator&() { return &FPointer; }
    T* operator->() const { return FPointer; }
    explicit operator bool() const { return FPointer != nullptr; }

private:
    T* FPointer = nullptr;
};

std::optional<std::string> ShownAndChosen(IFileOpenDialog& Dialog, HWND Owner)
{
    TComPtr<IShellItem> Chosen;
    if (FAILED(Dialog.Show(Owner)) || FAILED(Dialog.GetResult(&Chosen)))
        return std::nullopt;
    wchar_t* Path = nullptr;
    if (FAILED(Chosen->GetDisplayName(SIGDN_FILESYSPATH, &Path)))
        return std::string();
    std::string Text = Utf8Text(Path);
    CoTaskMemFree(Path);
    return Text;
}

// A new open dialog of the shell, its options changed by Add and Remove; false when the
// shell gives none.
bool NewOpenDialog(TComPtr<IFileOpenDialog>& Dialog, FILEOPENDIALOGOPTIONS Add, FILEOPENDIALOGOPTIONS Remove = 0)
{
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(&Dialog))))
        return false;
    FILEOPENDIALOGOPTIONS Options = 0;
    Dialog->GetOptions(&Options);
    Dialog->SetOptions((Options & ~Remove) | Add);
    return true;
}

void StartIn(IFileOpenDialog& Dialog, const std::wstring& Folder)
{
    TComPtr<IShellItem> Item;
    if (SUCCEEDED(
            SHCreateItemFromParsingName(Folder.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&Item))))
        Dialog.SetFolder(Item.operator->());
}

} // namespace

std::optional<std::string> TWin32Dialogs::ChooseFolder(const std::string& Title)
{
    TComPtr<IFileOpenDialog> Dialog;
    // Locations without a path (a library, the network neighbourhood) may be chosen too;
    // they give an empty path, and Go! then has no files to work with.
    if (!NewOpenDialog(Dialog, FOS_PICKFOLDERS))
        return std::nullopt;
    Dialog->SetTitle(WideText(Title).c_str());
    TComPtr<IShellItem> Desktop;
    if (SUCCEEDED(SHGetKnownFolderItem(FOLDERID_Desktop, KF_FLAG_DEFAULT, nullptr, IID_IShellItem,
                                       reinterpret_cast<void**>(&Desktop))))
        Dialog->SetFolder(Desktop.operator->());
    return ShownAndChosen(*Dialog.operator->(), FOwner);
}

std::optional<std::string> TWin32Dialogs::OpenCheckfile(const std::string& InitialFolder,
                                                        const std::string& LastFileName)
{
    TComPtr<IFileOpenDialog> Dialog;
    // A name that does not exist may be typed; reading it then reports the failure.
    if (!NewOpenDialog(Dialog, FOS_FORCEFILESYSTEM, FOS_FILEMUSTEXIST))
        return std::nullopt;
    const COMDLG_FILTERSPEC Filter[] = {{L"Veriloom checkfiles", L"*.MD5"}};
    Dialog->SetFileTypes(1, Filter);
    Dialog->SetDefaultExtension(L"txt");
    if (InitialFolder.empty()) {
        wchar_t Working[MAX_PATH * 4];
        if (GetCurrentDirectoryW(MAX_PATH * 4, Working) != 0)
            StartIn(*Dialog.operator->(), Working);
    } else {
        StartIn(*Dialog.operator->(), WideText(InitialFolder));
    }
    if (!LastFileName.empty())
        Dialog->SetFileName(WideText(LastFileName).c_str());
    return ShownAndChosen(*Dialog.operator->(), FOwner);
}

void TWin32Dialogs::ShowMessage(const std::string& Text)
{
    MessageBoxW(FOwner, WideText(Text).c_str(), ApplicationTitle, MB_OK);
}

void TWin32Dialogs::ShowError(const std::string& Text)
{
    MessageBoxW(FOwner, WideText(Text).c_str(), ApplicationTitle, MB_OK | MB_ICONERROR);
}
