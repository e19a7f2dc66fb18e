/*
 * Implements TDialogs with modal Qt dialogs parented to the active window. Both file choosers set
 * up a QFileDialog and pass it to one helper that runs it, and both kinds of message go through
 * another that differs only in the icon.
 */
#include "app/QtDialogs.h"

#include "app/ApplicationTitle.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

// Blocks until the dialog closes. An accepted dialog with an empty selection counts as a cancel,
// so constFirst never meets an empty list.
std::optional<QString> FirstSelected(QFileDialog& Dialog)
{
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return Dialog.selectedFiles().constFirst();
}

void ShowBox(QMessageBox::Icon Icon, const QString& Text)
{
    QMessageBox Box(Icon, QString::fromUtf8(ApplicationTitle), Text, QMessageBox::Ok, QApplication::activeWindow());
    Box.exec();
}

} // namespace

std::optional<QString> QtDialogs::ChooseFolder(const QString& Title)
{
    // The folder tree starts at the desktop, or at home where there is none.
    QString Start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Qt may name a desktop folder that does not exist on disk, hence the test.
    if (!QDir(Start).exists())
        Start = QDir::homePath();

    QFileDialog Dialog(QApplication::activeWindow(), Title, Start);
    Dialog.setFileMode(QFileDialog::Directory);
    Dialog.setOption(QFileDialog::ShowDirsOnly);
    return FirstSelected(Dialog);
}

std::optional<QString> QtDialogs::OpenCheckfile(const QString& InitialFolder, const QString& LastFileName)
{
    QFileDialog Dialog(QApplication::activeWindow(), QFileDialog::tr("Open"),
                       InitialFolder.isEmpty() ? QDir::currentPath() : InitialFolder);
    Dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A name that does not exist may be typed; reading it then reports the failure.
    Dialog.setFileMode(QFileDialog::AnyFile);
    Dialog.setNameFilter(QStringLiteral("Veriloom checkfiles (*.MD5)"));
    Dialog.setDefaultSuffix(QStringLiteral("txt"));
    // LastFileName is empty until a first checkfile has been used; nothing is preselected then.
    if (!LastFileName.isEmpty())
        Dialog.selectFile(LastFileName);
    return FirstSelected(Dialog);
}

void QtDialogs::ShowMessage(const QString& Text)
{
    ShowBox(QMessageBox::NoIcon, Text);
}

void QtDialogs::ShowError(const QString& Text)
{
    ShowBox(QMessageBox::Critical, Text);
}
