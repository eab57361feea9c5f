#pragma once
#include <QFile>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTextStream>
#include <functional>

// The program's log: one file per run in the "log" folder beside the
// executable, one line per diagnostic, each line on disk before the writer
// returns. Qt's message handler MessageOutput feeds it.
class QtKLog : public QObject
{
    Q_OBJECT
public:
    // Shows a failure to the user (title, text). The default shows a modal
    // warning box; tests replace it so nothing blocks.
    using Notifier = std::function<void(const QString& strTitle, const QString& strText)>;

    explicit QtKLog(QObject* parent = nullptr);
    ~QtKLog() override;

    static QtKLog* GetInstance();

    // Opens this run's log file; true when it is open. The first failure of a
    // run is reported through the notifier, later ones are silent.
    bool CreateLog();
    bool IsOpen() const { return mbOpened; }
    QString FileName() const { return mFile.fileName(); }
    // Appends one line and CR LF, flushed to the disk. Dropped when closed.
    void WriteLog(QString strLine);

    // Builds one log line (without the line end). Control characters in the
    // texts are escaped so a message cannot start a line of its own.
    static QString FormatLine(QtMsgType type, const QMessageLogContext& context, const QString& strMsg);
    static QString EscapeControls(const QString& strText);

    static void SetNotifier(Notifier notifier);
    // Installs MessageOutput as Qt's message handler; it is removed again
    // when the log is destroyed, before the file goes away.
    static void InstallHandler();

private:
    QFile mFile;
    QTextStream mStream;
    bool mbOpened = false;
    bool mbFailureShown = false;
    bool mbShared = false;
    QMutex mMutex;
};

// Qt message handler: formats the message and writes it to the log.
void MessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& strMsg);
