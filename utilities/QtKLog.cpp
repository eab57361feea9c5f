#include "QtKLog.h"
#include "KAppFolder.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QMessageBox>
#include <QTextCodec>
#include <cstdio>

namespace {

QMutex g_notifierMutex;

QtKLog::Notifier& NotifierSlot()
{
    static QtKLog::Notifier notifier;
    return notifier;
}

void DefaultNotify(const QString& strTitle, const QString& strText)
{
    // A message box needs a widget application on the GUI thread.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())
        && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        QMessageBox::warning(nullptr, strTitle, strText, QMessageBox::Ok);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", qPrintable(strTitle), qPrintable(strText));
}

void Notify(const QString& strTitle, const QString& strText)
{
    QtKLog::Notifier notifier;
    {
        QMutexLocker lock(&g_notifierMutex);
        notifier = NotifierSlot();
    }
    if (notifier)
        notifier(strTitle, strText);
    else
        DefaultNotify(strTitle, strText);
}

const char* LevelText(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "Debug";
    case QtWarningMsg: return "Warning";
    case QtCriticalMsg: return "Critical";
    case QtFatalMsg: return "Fatal";
    case QtInfoMsg: return "Info";
    }
    return "Unkown";
}

} // namespace

QtKLog::QtKLog(QObject* parent)
    : QObject(parent)
{
}

QtKLog::~QtKLog()
{
    // Nothing may log into a destroyed object: hand diagnostics back to Qt
    // before the file goes.
    if (mbShared) {
        QtMessageHandler previous = qInstallMessageHandler(nullptr);
        if (previous != MessageOutput)
            qInstallMessageHandler(previous);
    }
    QMutexLocker lock(&mMutex);
    if (mbOpened) {
        mStream.flush();
        mFile.flush();
        mFile.close();
        mbOpened = false;
    }
}

QtKLog* QtKLog::GetInstance()
{
    static QtKLog* log = [] {
        static QtKLog instance;
        instance.mbShared = true;
        return &instance;
    }();
    return log;
}

bool QtKLog::CreateLog()
{
    QMutexLocker lock(&mMutex);
    if (mbOpened)
        return true;

    const QString folder = KAppFolder::FilePath(QStringLiteral("log"));
    const QString name = QStringLiteral("log_%1.log")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
    bool ok = QDir().mkpath(folder) && QFileInfo(folder).isDir();
    if (ok) {
        mFile.setFileName(QDir(folder).filePath(name));
        ok = mFile.open(QIODevice::ReadWrite | QIODevice::Append);
    }
    if (ok) {
        mStream.setDevice(&mFile);
        mStream.setCodec(QTextCodec::codecForName("UTF-8"));
        mbOpened = true;
        return true;
    }

    const bool show = !mbFailureShown;
    mbFailureShown = true;
    lock.unlock();
    if (show) {
        Notify(QStringLiteral("warning"), QStringLiteral("create log failed"));
        Notify(QStringLiteral("warning"), QDir::toNativeSeparators(folder));
    }
    return false;
}

void QtKLog::WriteLog(QString strLine)
{
    QMutexLocker lock(&mMutex);
    if (!mbOpened)
        return;
    mStream << strLine << "\r\n";
    mStream.flush();
    mFile.flush();
}

QString QtKLog::EscapeControls(const QString& strText)
{
    QString out;
    out.reserve(strText.size());
    for (const QChar c : strText) {
        const ushort u = c.unicode();
        if (u >= 0x20 && u != 0x7f && u != 0x2028 && u != 0x2029) {
            out += c;
            continue;
        }
        switch (u) {
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            out += QStringLiteral("\\x%1").arg(u, u > 0xff ? 4 : 2, 16, QLatin1Char('0'));
        }
    }
    return out;
}

QString QtKLog::FormatLine(QtMsgType type, const QMessageLogContext& context, const QString& strMsg)
{
    // All fields in one pass: a "%1" inside a message stays as it is.
    static const QString format = QStringLiteral("%1 %2 %3 \t\t\t\t\t\t\t\t\t\tFunction:%4\t\t\t\tFile:%5:%6 ");
    return format.arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz")),
                      QLatin1String(LevelText(type)),
                      EscapeControls(strMsg),
                      EscapeControls(QString::fromUtf8(context.function)),
                      EscapeControls(QString::fromUtf8(context.file)),
                      QString::number(context.line));
}

void QtKLog::SetNotifier(Notifier notifier)
{
    QMutexLocker lock(&g_notifierMutex);
    NotifierSlot() = std::move(notifier);
}

void QtKLog::InstallHandler()
{
    GetInstance(); // exists before the handler can reach it, destroyed after it is removed
    qInstallMessageHandler(MessageOutput);
}

void MessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& strMsg)
{
    QtKLog::GetInstance()->WriteLog(QtKLog::FormatLine(type, context, strMsg));
}
