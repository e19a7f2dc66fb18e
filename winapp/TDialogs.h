// The modal dialogs the window needs, behind one interface so that tests answer them
// without ever blocking. Paths and texts are UTF-8.
#pragma once

#include <optional>
#include <string>

class TDialogs {
public:
    virtual ~TDialogs() = default;

    // The chosen folder, or nothing when the user cancels.
    virtual std::optional<std::string> ChooseFolder(const std::string& Title) = 0;
    // Asks for a checkfile, starting in InitialFolder (the working folder when empty) and
    // offering LastFileName; the chosen path, or nothing when the user cancels.
    virtual std::optional<std::string> OpenCheckfile(const std::string& InitialFolder,
                                                     const std::string& LastFileName) = 0;
    virtual void ShowMessage(const std::string& Text) = 0;
    virtual void ShowError(const std::string& Text) = 0;
};
