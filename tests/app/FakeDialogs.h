// TDialogs that answer from a script and record what the window asked or showed.
#pragma once

#include "app/TDialogs.h"

#include <QPair>
#include <QStringList>

class FakeDialogs final : public TDialogs {
public:
    std::optional<QString> FolderAnswer;
    std::optional<QString> CheckfileAnswer;

    QStringList FolderTitles;
    QList<QPair<QString, QString>> CheckfileRequests; // initial folder, offered file name
    QStringList Messages;
    QStringList Errors;

    std::optional<QString> ChooseFolder(const QString& Title) override
    {
        FolderTitles << Title;
        return FolderAnswer;
    }
    std::optional<QString> OpenCheckfile(const QString& InitialFolder, const QString& LastFileName) override
    {
        CheckfileRequests << qMakePair(InitialFolder, LastFileName);
        return CheckfileAnswer;
    }
    void ShowMessage(const QString& Text) override { Messages << Text; }
    void ShowError(const QString& Text) override { Errors << Text; }
};
