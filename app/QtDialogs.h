// The dialogs as the user sees them: Qt's file dialogs and message boxes.
#pragma once

#include "app/TDialogs.h"

class QtDialogs final : public TDialogs {
public:
    std::optional<QString> ChooseFolder(const QString& Title) override;
    std::optional<QString> OpenCheckfile(const QString& InitialFolder, const QString& LastFileName) override;
    void ShowMessage(const QString& Text) override;
    void ShowError(const QString& Text) override;
};
