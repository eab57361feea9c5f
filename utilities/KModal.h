#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QWidget;

// Everything that waits for the user or leaves the program goes through here:
// question and message boxes, file choosers, modal dialogs, opening a file on
// the desktop and the beep. The program uses the real thing; tests install a
// Handler whose answers are scripted, so nothing ever blocks or launches a
// desktop program.
namespace KModal {

// What a scripted question may answer besides a button's index: the key the
// user pressed. Enter chooses the question's default button, Escape its
// escape button, as the real box does; a question without such a button
// gives -1 (none chosen).
constexpr int PressEnter = -2;
constexpr int PressEscape = -3;

struct Handler {
    // Index of the chosen button in `buttons`, -1 when none was chosen, or
    // PressEnter / PressEscape.
    std::function<int(const QString& strTitle, const QString& strText, const QStringList& buttons)> question;
    std::function<void(QMessageBox::Icon icon, const QString& strTitle, const QString& strText)> message;
    // A path, or empty for a cancelled chooser. `bSave` tells a save chooser
    // from an open chooser; `bFolder` a folder chooser.
    std::function<QString(const QString& strCaption, const QString& strDir, const QString& strFilter, bool bSave, bool bFolder)> fileName;
    // The dialog's result (QDialog::Accepted / Rejected). The handler may set
    // the dialog's fields and call accept() or reject() on it.
    std::function<int(QDialog* pDialog)> exec;
    // The action chosen from a context menu, or null.
    std::function<QAction*(QMenu* pMenu)> menu;
    // Whether a program took the file or address.
    std::function<bool(const QUrl& url)> openUrl;
    std::function<void()> beep;
};

// Replaces the handler for this process; an empty Handler{} restores the
// real boxes. Members left empty in a test handler fall back to harmless
// defaults (no button, empty path, Rejected, not opened, no sound), never to
// a real box.
void SetHandler(const Handler& handler);
bool IsScripted();

// A question box with the given buttons in order; `iDefault` is the default
// button, `iEscape` the button Escape chooses (-1: no escape button).
int Question(QWidget* pParent, const QString& strTitle, const QString& strText,
             const QStringList& buttons, int iDefault = 0, int iEscape = -1,
             QMessageBox::Icon icon = QMessageBox::Question);
void Message(QWidget* pParent, QMessageBox::Icon icon, const QString& strTitle, const QString& strText);

QString OpenFileName(QWidget* pParent, const QString& strCaption, const QString& strDir, const QString& strFilter);
QString SaveFileName(QWidget* pParent, const QString& strCaption, const QString& strDir, const QString& strFilter);
QString ExistingDirectory(QWidget* pParent, const QString& strCaption, const QString& strDir);

// Runs a dialog modally and gives its result.
int Exec(QDialog* pDialog);
// Runs a context menu at a screen position; the chosen action or null.
QAction* ExecMenu(QMenu* pMenu, const QPoint& pos);
// Opens a file or address with the desktop's default application, without
// waiting for it; done, when given, hears later whether a program took it
// (a desktop without a program for the file's type says no).
void OpenUrl(const QUrl& url, const std::function<void(bool bOpened)>& done = {});
void Beep();

} // namespace KModal
