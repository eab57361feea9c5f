/*
 * Sends each blocking interaction either to the real Qt widget or to the scripted Handler. The
 * handler and the scripted flag live in function-local statics shared by every function here.
 * SetHandler recomputes the flag each time, so installing Handler{} returns to the real boxes. In
 * scripted mode a missing member gives a fixed default and never opens a real box.
 */
#include "KModal.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QProcess>
#include <QPushButton>

namespace {
KModal::Handler& Current()
{
    static KModal::Handler handler;
    return handler;
}
bool& Scripted()
{
    static bool bScripted = false;
    return bScripted;
}
} // namespace

namespace KModal {

void SetHandler(const Handler& handler)
{
    Current() = handler;
    Scripted() = handler.question || handler.message || handler.fileName || handler.exec
        || handler.menu || handler.openUrl || handler.beep;
}

bool IsScripted() { return Scripted(); }

int Question(QWidget* pParent, const QString& strTitle, const QString& strText,
             const QStringList& buttons, int iDefault, int iEscape, QMessageBox::Icon icon)
{
    // Any index outside buttons maps to -1: with three buttons, an answer of 5 gives -1.
    const auto button = [&buttons](int i) { return i >= 0 && i < buttons.size() ? i : -1; };
    if (Scripted()) {
        const int answer = Current().question ? Current().question(strTitle, strText, buttons) : -1;
        // Enter and Escape resolve through iDefault and iEscape, so -1 there gives -1.
        if (answer == PressEnter)
            return button(iDefault);
        if (answer == PressEscape)
            return button(iEscape);
        return button(answer);
    }
    QMessageBox box(icon, strTitle, strText, QMessageBox::NoButton, pParent);
    // Buttons added in our order with one role each, so the answer never
    // depends on the platform's button order.
    QVector<QAbstractButton*> added;
    // Every button gets AcceptRole; the result comes from which button was clicked, not from
    // exec's return value.
    for (const QString& text : buttons)
        added.push_back(box.addButton(text, QMessageBox::AcceptRole));
    // Out-of-range indices are skipped, so added is never indexed past its end.
    if (button(iDefault) >= 0)
        box.setDefaultButton(static_cast<QPushButton*>(added[iDefault]));
    if (button(iEscape) >= 0)
        box.setEscapeButton(added[iEscape]);
    box.exec();
    // When no button was clicked, clickedButton gives null and indexOf returns -1.
    return added.indexOf(box.clickedButton());
}

void Message(QWidget* pParent, QMessageBox::Icon icon, const QString& strTitle, const QString& strText)
{
    if (Scripted()) {
        if (Current().message)
            Current().message(icon, strTitle, strText);
        return;
    }
    QMessageBox box(icon, strTitle, strText, QMessageBox::Ok, pParent);
    box.exec();
}

static QString ChooseFile(QWidget* pParent, const QString& strCaption, const QString& strDir,
                          const QString& strFilter, bool bSave, bool bFolder)
{
    // A missing fileName member gives an empty string, which reads as a cancelled chooser.
    if (Scripted())
        return Current().fileName ? Current().fileName(strCaption, strDir, strFilter, bSave, bFolder) : QString();
    if (bFolder)
        return QFileDialog::getExistingDirectory(pParent, strCaption, strDir);
    return bSave ? QFileDialog::getSaveFileName(pParent, strCaption, strDir, strFilter)
                 : QFileDialog::getOpenFileName(pParent, strCaption, strDir, strFilter);
}

QString OpenFileName(QWidget* pParent, const QString& strCaption, const QString& strDir, const QString& strFilter)
{
    return ChooseFile(pParent, strCaption, strDir, strFilter, false, false);
}

QString SaveFileName(QWidget* pParent, const QString& strCaption, const QString& strDir, const QString& strFilter)
{
    return ChooseFile(pParent, strCaption, strDir, strFilter, true, false);
}

QString ExistingDirectory(QWidget* pParent, const QString& strCaption, const QString& strDir)
{
    return ChooseFile(pParent, strCaption, strDir, QString(), false, true);
}

int Exec(QDialog* pDialog)
{
    // A missing exec member gives Rejected.
    if (Scripted())
        return Current().exec ? Current().exec(pDialog) : int(QDialog::Rejected);
    return pDialog->exec();
}

QAction* ExecMenu(QMenu* pMenu, const QPoint& pos)
{
    if (Scripted())
        return Current().menu ? Current().menu(pMenu) : nullptr;
    return pMenu->exec(pos);
}

void OpenUrl(const QUrl& url, const std::function<void(bool bOpened)>& done)
{
    // tell holds its own copy of done and ignores an empty one, so it stays usable after the
    // caller has returned.
    const auto tell = [done](bool bOpened) {
        if (done)
            done(bOpened);
    };
    if (Scripted()) {
        tell(Current().openUrl ? Current().openUrl(url) : false);
        return;
    }
    if (!url.isLocalFile()) {
        tell(QDesktopServices::openUrl(url));
        return;
    }
    // A local file goes to xdg-open, whose answer says whether the desktop
    // has a program for it (Qt only says whether xdg-open started).
    auto* process = new QProcess;
    QObject::connect(process, &QProcess::errorOccurred, process, [process, tell](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        tell(false);
        process->deleteLater();
    });
    QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process,
                     [process, tell](int iCode, QProcess::ExitStatus status) {
                         // Only a normal exit with code 0 counts as opened.
                         tell(status == QProcess::NormalExit && iCode == 0);
                         process->deleteLater();
                     });
    // xdg-open's error output goes straight to this program's stderr.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With NotOpen, no read or write channel is opened on the process; only its exit status is
    // used.
    process->start(QStringLiteral("xdg-open"), {url.toLocalFile()}, QIODevice::NotOpen);
}

void Beep()
{
    if (Scripted()) {
        if (Current().beep)
            Current().beep();
        return;
    }
    // Not scripted: the real system beep.
    QApplication::beep();
}

} // namespace KModal
