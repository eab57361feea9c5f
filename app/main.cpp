#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QRegularExpression>
#include <QStyleFactory>

#include "KCef.h"
#include "KFonts.h"
#include "QtKLog.h"
#include "ORPEX.h"

int main(int argc, char* argv[])
{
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
    QApplication app(argc, argv);
    KFonts::InstallSimSunSubstitute();

    // From here on every diagnostic goes to the run's log file.
    QtKLog::GetInstance()->CreateLog();
    QtKLog::InstallHandler();
    qInfo() << "software start";

    ORPEX window;
    window.showMaximized();

    const int result = app.exec();
    cef->Shutdown();
    return result;
}
