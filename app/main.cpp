#include <QApplication>
#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStyleFactory>

#include <cstdio>

#include "KAppFolder.h"
#include "KCef.h"
#include "KQuitSignals.h"
#include "KFonts.h"
#include "KQtTranslation.h"
#include "QtKLog.h"
#include "ORPEX.h"

namespace {

// The record file named on the command line is opened later, after the
// working folder has become the application folder: a relative path is made
// absolute against the folder the program was started from. Qt has taken its
// own options out of argv by now, so the file is the one argument left.
// The window reads the arguments when it is built; the new path's bytes must
// live as long as the application object.
void AnchorRecordFileArgument(int argc, char* argv[], const QString& strStartFolder, QByteArray& absolute)
{
    if (argc != 2)
        return;
    const QString strPath = QFile::decodeName(argv[1]);
    if (strPath.isEmpty() || !QFileInfo(strPath).isRelative())
        return;
    absolute = QFile::encodeName(QDir(strStartFolder).absoluteFilePath(strPath));
    argv[1] = absolute.data();
}

} // namespace

int main(int argc, char* argv[])
{
    const QString strStartFolder = QDir::currentPath();

    // The executable's folder becomes the working directory.
    if (argc > 0) {
        const QString exe = QString::fromLocal8Bit(argv[0]);
        const int cut = exe.lastIndexOf(QRegularExpression(QStringLiteral("[/\\\\]")));
        if (cut >= 0) {
            const QString folder = exe.left(cut + 1);
            qDebug() << folder;
            QDir::setCurrent(folder);
        }
    }

    KCef* cef = KCef::GetInstance();
    const int code = cef->Init(true);
    if (code >= 0)
        return code;

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QByteArray recordFileArgument;
    QApplication app(argc, argv);
    AnchorRecordFileArgument(argc, argv, strStartFolder, recordFileArgument);
    // Started through PATH, argv[0] names no folder: the working folder is
    // the application folder all the same (the executable's, or the one a
    // test names), so every file "beside the executable" is found.
    QDir::setCurrent(KAppFolder::Path());
    KFonts::InstallSimSunSubstitute();

    // From here on every diagnostic goes to the run's log file. A log that
    // cannot be made (a read-only application folder) must not hold the start
    // up at a box before the window and the web server are there: the window
    // shows the problem instead, in its status bar and on the pages.
    QtKLog::SetNotifier([](const QString& strTitle, const QString& strText) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(strTitle), qPrintable(strText));
    });
    const bool bLogOpen = QtKLog::GetInstance()->CreateLog();
    QtKLog::InstallHandler();
    qInfo() << "software start";
    // The window starts in Chinese, Qt's own buttons and file choosers too;
    // the language switch takes them along.
    KQtTranslation::Follow(0);

    // The window lives until the process ends (its destructor never runs);
    // what it holds open is closed in order below while the application
    // object still exists.
    auto* window = new ORPEX;
    window->showMaximized();
    window->ShowStartProblems(bLogOpen);

    // SIGTERM (the session ending, kill) and Ctrl+C end the program in the
    // same order as closing it: a running test is stopped, so its end time is
    // in the record file, and the shutdown below runs. Nobody is there to
    // answer a question, so none is asked; the samples stay in the record file
    // under its name.
    KQuitSignals quitSignals;
    QObject::connect(&quitSignals, &KQuitSignals::SignalQuit, window, [window](int iSignal) {
        qInfo() << "signal" << iSignal << "received, quitting";
        if (window->IsOnTest())
            window->SlotStop(0);
        QApplication::quit();
    });

    const int result = app.exec();
    window->Shutdown();
    qInfo() << "software exit";
    cef->Shutdown();
    return result;
}
