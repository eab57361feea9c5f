#pragma once
// The built program run as a user runs it, for the acceptance tests: the
// simulated meter as a process of its own, the program in a folder of its
// own with its own web port, a loopback page that keeps every message the
// program pushes, and readers of what the program leaves behind.
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QVector>
#include <QWebSocket>

#include <functional>
#include <memory>

// build/bin/meter-sim with a symbolic link to its pseudo-terminal.
class MeterSimProcess
{
public:
    ~MeterSimProcess();
    // Starts it with the given options plus --link <linkPath>; false (with
    // the reason in err) when it does not print its slave's path in time.
    bool Start(const QString& linkPath, const QStringList& options, QString* err);
    void Stop();

private:
    QProcess mProcess;
};

// A web page: the program's pushes, parsed, in the order they came.
class PageClient : public QObject
{
    Q_OBJECT
public:
    bool Open(int iPort, int iTimeoutMs = 30000);
    void Close();
    bool IsOpen() const { return mSocket.state() == QAbstractSocket::ConnectedState; }
    // How the program closed the connection (QWebSocket's code 1000 and an
    // empty reason while it is open).
    int CloseCode() const { return mSocket.closeCode(); }
    QString CloseReason() const { return mSocket.closeReason(); }
    void Send(const QString& text);
    void Send(const QJsonObject& msg);
    const QVector<QJsonObject>& Messages() const { return mMessages; }
    void Clear() { mMessages.clear(); }
    // Waits until a message of that type (received from index `from` on)
    // satisfies `pred`; returns it, or an empty object on time-out.
    QJsonObject WaitFor(const QString& type, const std::function<bool(const QJsonObject&)>& pred, int iTimeoutMs,
                        int from = 0);
    QJsonObject WaitFor(const QString& type, int iTimeoutMs, int from = 0);
    // Every message of that type received so far.
    QVector<QJsonObject> OfType(const QString& type) const;

private:
    QWebSocket mSocket;
    QVector<QJsonObject> mMessages;
};

// The simulated meter's link in the application folder: the program is told
// it is a serial port (pseudo-terminals are not listed by Qt).
const char* const kMeterLinkName = "ttyMETER";

class ProgramRun
{
public:
    explicit ProgramRun(QString strAppDir);
    ~ProgramRun(); // kills a program still running

    // Starts build/bin/ORPEX (offscreen, ORPEX_APP_DIR, ORPEX_WEB_PORT) with
    // `args`; waits for its web port. False with the reason in err.
    bool Start(const QStringList& args, QString* err);
    // SIGKILL, then waits for the process to be gone.
    void Kill();
    // Asks the window to close (SIGTERM goes to the default handler, which
    // ends the process too); kills it when it does not end in time.
    void Stop();
    // SIGTERM, without waiting.
    void Terminate();
    // True once the program has ended by itself with exit code 0 within the
    // time.
    bool EndedCleanly(int iTimeoutMs);
    bool IsRunning() const;
    qint64 ProcessId() const { return mProcess.processId(); }
    int WebPort() const { return miWebPort; }
    // The log of this run (empty until the file exists).
    QString Log() const;
    bool WaitForLog(const QString& text, int iTimeoutMs) const;

private:
    QString mAppDir;
    QProcess mProcess;
    QStringList mOldLogs;
    int miWebPort = 0;
};

// A record file as read back with the "QSQLITE" driver.
struct RecordFileContent
{
    QString integrity;                 // PRAGMA integrity_check
    QVector<QVector<double>> data;     // table data, nine columns, in row order
    QVector<QVector<double>> dataPeak; // table dataPeak, the nine columns, by ID
    QString error;                     // empty when the file could be read
};
RecordFileContent ReadRecordFile(const QString& path);
// The same for the file of a program that was killed, as its next open sees
// it: a kill inside a transaction leaves a journal that SQLite rolls back on
// that open, which a read-only connection cannot ("attempt to write a
// readonly database"). Read from a copy with its journal, so the file itself
// is left for the program to recover.
RecordFileContent ReadKilledRecordFile(const QString& path);

// The settings record file of the device search naming the meter to reconnect.
bool WriteSearchSetting(const QString& appDir, const QString& port, int iBaud, int iProtocol,
                        const QString& deviceName);

// The .ed files in the application folder's "RecordFiles" folder.
QStringList RecordFiles(const QString& appDir);

// A free-ish first web port for this process (the program moves up from it).
int FirstWebPortForTest();
