#pragma once
#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QObject>
#include <QString>
#include <functional>

// The program's log: one file per run in the "log" folder beside the
// executable, one line per diagnostic, each line on disk before the writer
// returns. Qt's message handler MessageOutput feeds it.
//
// The log is bounded: a file that reaches its size is closed and the run goes
// on in a new one, and the folder keeps only the newest files, up to the
// size of a few of them in all. A text from outside the program (a page
// message, a file's content) goes into an entry through Excerpt, so no
// single entry can be large.
//
// A line that cannot be written (a full disk) is dropped whole, and the file
// keeps the lines written before it; the next line tries again. Only lines
// written count towards a file's size, so a full disk opens no new files.
// The first such failure of a run is told through WriteFailed.
class QtKLog : public QObject
{
    Q_OBJECT
public:
    // Shows a failure to the user (title, text). The default shows a modal
    // warning box; tests replace it so nothing blocks.
    using Notifier = std::function<void(const QString& strTitle, const QString& strText)>;

    // A file is closed before a line would take it past kFileBytes; the
    // folder holds at most kFiles such files' worth of logs.
    static constexpr qint64 kFileBytes = 10 * 1024 * 1024;
    static constexpr int kFiles = 5;
    // What an entry keeps of an outside text.
    static constexpr int kExcerptBytes = 200;

    explicit QtKLog(QObject* parent = nullptr);
    ~QtKLog() override;

    static QtKLog* GetInstance();

    // Opens this run's log file; true when it is open. The first failure of a
    // run is reported through the notifier, later ones are silent.
    bool CreateLog();
    bool IsOpen() const { return mbOpened; }
    // The file being written now.
    QString FileName() const;
    // Appends one line and CR LF, flushed to the disk. Dropped when closed.
    void WriteLog(QString strLine);
    // Other bounds than kFileBytes and kFiles (tests); before CreateLog.
    void SetBounds(qint64 fileBytes, int files);

    // Builds one log line (without the line end). Control characters in the
    // texts are escaped so a message cannot start a line of its own.
    static QString FormatLine(QtMsgType type, const QMessageLogContext& context, const QString& strMsg);
    static QString EscapeControls(const QString& strText);

    // The form of an outside text for a log entry: the text itself when its
    // UTF-8 takes at most kExcerptBytes bytes, otherwise as many of its first
    // kExcerptBytes bytes as make whole characters, then "…(<n> bytes)" with
    // the whole text's length.
    static QString Excerpt(const QString& strText);
    static QString Excerpt(const QByteArray& bytes);

    static void SetNotifier(Notifier notifier);

signals:
    // A line could not be written to this file: sent once a run, on the
    // thread that wrote, outside the log's lock (a receiver on the window
    // connects queued: what it logs meanwhile goes to the same file).
    void WriteFailed(const QString& strFile);

public:
    // Installs MessageOutput as Qt's message handler; it is removed again
    // when the log is destroyed, before the file goes away.
    static void InstallHandler();

private:
    // Opens the file with this sequence number of the run (0: the first) and
    // removes the oldest files past the folder's bound. Called locked.
    bool OpenFile(int iSequence);
    void RemoveOldFiles();
    void CloseFile();

    QFile mFile;
    QString mFolder;
    QString mStamp;              // the run's start, in every file name of the run
    int miSequence = 0;
    qint64 mBytes = 0;           // in the current file
    qint64 mFileBytes = kFileBytes;
    int miFiles = kFiles;
    bool mbOpened = false;
    bool mbFailureShown = false;
    bool mbWriteFailureTold = false;
    bool mbReopen = false;       // the next file could not be opened: tried again
    bool mbShared = false;
    mutable QMutex mMutex;
};

// Qt message handler: formats the message and writes it to the log.
void MessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& strMsg);
