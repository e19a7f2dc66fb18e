// The dialogs as the shell offers them: IFileOpenDialog picking folders, IFileOpenDialog
// for checkfiles, and message boxes captioned with the application's title.
#pragma once

#include "winapp/TDialogs.h"

#include <windows.h>

class TWin32Dialogs final : public TDialogs {
public:
    explicit TWin32Dialogs(HWND Owner) : FOwner(Owner) {}

    std::optional<std::string> ChooseFolder(const std::string& Title) override;
    std::optional<std::string> OpenCheckfile(const std::string& InitialFolder,
                                             const std::string& LastFileName) override;
    void ShowMessage(const std::string& Text) override;
    void ShowError(const std::string& Text) override;

private:
    HWND FOwner;
};
