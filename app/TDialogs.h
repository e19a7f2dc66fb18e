// The modal dialogs the window needs, behind one interface so that tests can
// answer them without ever blocking.
#pragma once

#include <QString>

#include <optional>

class TDialogs {
public:
    virtual ~TDialogs() = default;

    // The chosen folder, or nothing when the user cancels.
    virtual std::optional<QString> ChooseFolder(const QString& Title) = 0;
    // Asks for a checkfile, starting in InitialFolder (the working directory when empty)
    // and offering LastFileName; the chosen path, or nothing when the user cancels.
    virtual std::optional<QString> OpenCheckfile(const QString& InitialFolder, const QString& LastFileName) = 0;
    virtual void ShowMessage(const QString& Text) = 0;
    virtual void ShowError(const QString& Text) = 0;
};
