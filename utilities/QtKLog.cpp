#include "QtKLog.h"
#include "KAppFolder.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QMessageBox>
#include <QRegularExpression>
#include <algorithm>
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

// The run's files: "log_<start>.log", then "log_<start>_<n>.log" as each
// one fills up.
const QRegularExpression& LogFileName()
{
    static const QRegularExpression re(QStringLiteral("^log_(\\d{4}-\\d\\d-\\d\\d-\\d{6})(?:_(\\d+))?\\.log$"));
    return re;
}

// What follows an excerpt: the whole text's length.
QString CutNote(qint64 iBytes)
{
    return QStringLiteral("\u2026(%1 bytes)").arg(iBytes);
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
    CloseFile();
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
    mFolder = folder;
    mStamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    if (QDir().mkpath(folder) && QFileInfo(folder).isDir() && OpenFile(0))
        return true;

    const bool show = !mbFailureShown;
    mbFailureShown = true;
    lock.unlock();
    if (show) {
        Notify(QStringLiteral("warning"), QStringLiteral("create log failed"));
        Notify(QStringLiteral("warning"), QDir::toNativeSeparators(folder));
    }
    return false;
}

QString QtKLog::FileName() const
{
    QMutexLocker lock(&mMutex);
    return mFile.fileName();
}

void QtKLog::SetBounds(qint64 fileBytes, int files)
{
    QMutexLocker lock(&mMutex);
    mFileBytes = std::max<qint64>(1, fileBytes);
    miFiles = std::max(1, files);
}

bool QtKLog::OpenFile(int iSequence)
{
    CloseFile();
    miSequence = iSequence;
    const QString name = iSequence == 0 ? QStringLiteral("log_%1.log").arg(mStamp)
                                        : QStringLiteral("log_%1_%2.log").arg(mStamp).arg(iSequence);
    mFile.setFileName(QDir(mFolder).filePath(name));
    // Unbuffered: a line that does not reach the file fails at once, and
    // no part of it waits in a buffer for the next write.
    if (!mFile.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    mBytes = mFile.size();   // a run started in the same second appends
    mbOpened = true;
    RemoveOldFiles();
    return true;
}

void QtKLog::CloseFile()
{
    if (!mbOpened)
        return;
    mFile.close();
    mbOpened = false;
}

void QtKLog::RemoveOldFiles()
{
    // Newest first: by the start of their run, then by their place in it.
    struct LogFile
    {
        QString stamp;
        int sequence;
        QFileInfo info;
    };
    std::vector<LogFile> files;
    const QString current = QFileInfo(mFile).absoluteFilePath();
    const QFileInfoList infos = QDir(mFolder).entryInfoList(QDir::Files);
    for (const QFileInfo& info : infos) {
        const QRegularExpressionMatch m = LogFileName().match(info.fileName());
        if (m.hasMatch() && info.absoluteFilePath() != current)
            files.push_back({m.captured(1), m.captured(2).toInt(), info});
    }
    std::sort(files.begin(), files.end(), [](const LogFile& a, const LogFile& b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.sequence > b.sequence;
    });
    // Besides the file being written, the newest ones that fit in the room
    // of the others.
    const qint64 room = mFileBytes * (miFiles - 1);
    qint64 kept = 0;
    bool full = false;
    for (const LogFile& f : files) {
        full = full || kept + f.info.size() > room;
        if (full)
            QFile::remove(f.info.absoluteFilePath());
        else
            kept += f.info.size();
    }
}

void QtKLog::WriteLog(QString strLine)
{
    const QByteArray line = strLine.toUtf8() + "\r\n";
    QString strFailed;
    {
        QMutexLocker lock(&mMutex);
        if (!mbOpened && !mbReopen)
            return;   // no log this run
        // The file is full: the run goes on in the next one. When that
        // cannot be opened, lines are dropped rather than grow this one, and
        // the next line tries again.
        if (mbOpened && mBytes > 0 && mBytes + line.size() > mFileBytes)
            mbReopen = !OpenFile(miSequence + 1);
        else if (!mbOpened)
            mbReopen = !OpenFile(miSequence);
        if (mbOpened && mFile.write(line) == line.size()) {
            mBytes += line.size();
            return;
        }
        // What part of the line reached the file goes again: the file
        // keeps whole lines.
        if (mbOpened)
            mFile.resize(mBytes);
        strFailed = mFile.fileName();
        if (mbWriteFailureTold)
            return;
        mbWriteFailureTold = true;
    }
    emit WriteFailed(strFailed);
}

QString QtKLog::Excerpt(const QString& strText)
{
    // Measured as UTF-8 without converting the text, which may be large.
    qint64 total = 0;
    int iEnd = -1;   // where the excerpt ends, once the text is seen to be longer
    for (int i = 0; i < strText.size(); ++i) {
        const ushort u = strText.at(i).unicode();
        const int n = u < 0x80 ? 1 : u < 0x800 ? 2 : QChar::isSurrogate(u) ? 2 : 3;   // a pair: 4
        if (iEnd < 0 && total + n > kExcerptBytes)
            iEnd = QChar::isLowSurrogate(u) ? i - 1 : i;   // never half a pair
        total += n;
    }
    if (iEnd < 0)
        return strText;
    return strText.left(iEnd) + CutNote(total);
}

QString QtKLog::Excerpt(const QByteArray& bytes)
{
    if (bytes.size() <= kExcerptBytes)
        return QString::fromUtf8(bytes);
    // Not half a character: back to the start of the one that is cut.
    int iCut = kExcerptBytes;
    while (iCut > 0 && (static_cast<uchar>(bytes.at(iCut)) & 0xC0) == 0x80)
        --iCut;
    return QString::fromUtf8(bytes.constData(), iCut) + CutNote(bytes.size());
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
