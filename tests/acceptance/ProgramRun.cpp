/*
 * Harness pieces for the acceptance tests, all driven through the Qt event loop by QTest::qWaitFor
 * polling. MeterSimProcess runs the meter-sim executable with a link path and counts it as started
 * only once it has printed a line and the link exists as a symlink. ProgramRun starts ORPEX with
 * an environment that points it at its app folder, the offscreen platform, a first web port and
 * that meter link; it then reads the web port the program actually took from its standard output.
 * PageClient connects a WebSocket to that port and keeps every message in arrival order, so
 * WaitFor can scan forward from an index. The free functions read SQLite record files, write the
 * search dialog's settings and list record files.
 */
#include "ProgramRun.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <unistd.h>

// ---------------------------------------------------------------------------
// The simulated meter
// ---------------------------------------------------------------------------

MeterSimProcess::~MeterSimProcess()
{
    // Stopping here means no meter-sim process outlives its test object.
    Stop();
}

bool MeterSimProcess::Start(const QString& linkPath, const QStringList& options, QString* err)
{
    // Channels are kept separate, so the first line read from standard output is never mixed with
    // error output.
    mProcess.setProcessChannelMode(QProcess::SeparateChannels);
    mProcess.start(QStringLiteral(ORPEX_BIN_DIR "/meter-sim"),
                   QStringList(options) << QStringLiteral("--link") << linkPath);
    if (!mProcess.waitForStarted(5000)) {
        *err = QStringLiteral("meter-sim did not start: ") + mProcess.errorString();
        return false;
    }
    // The first line is the slave's path; the link exists by then.
    const bool bLine = QTest::qWaitFor([&] { return mProcess.canReadLine(); }, 5000);
    // Both conditions must hold: a full line has arrived and the link path is a symlink.
    if (!bLine || !QFileInfo(linkPath).isSymLink()) {
        *err = QStringLiteral("meter-sim printed no path: ") + QString::fromLocal8Bit(mProcess.readAllStandardError());
        return false;
    }
    // Drops the path line so it stays out of later reads.
    mProcess.readLine();
    return true;
}

void MeterSimProcess::Stop()
{
    // A process that is not running is left alone; otherwise it gets terminate, then kill if it is
    // still alive after 5 s.
    if (mProcess.state() == QProcess::NotRunning)
        return;
    mProcess.terminate();
    if (!mProcess.waitForFinished(5000)) {
        mProcess.kill();
        mProcess.waitForFinished(5000);
    }
}

// ---------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------

bool PageClient::Open(int iPort, int iTimeoutMs)
{
    // With UniqueConnection, a second Open adds no second handler, so no message is recorded
    // twice. Text that is not a JSON object is still recorded, with msgType "?", so indices stay
    // in step with arrival order and such an entry matches no real type.
    connect(&mSocket, &QWebSocket::textMessageReceived, this,
            [this](const QString& text) {
                const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
                mMessages << (doc.isObject() ? doc.object() : QJsonObject{{QStringLiteral("msgType"), QStringLiteral("?")}});
            },
            Qt::UniqueConnection);
    mSocket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(iPort)));
    // Returns false when the socket is not open within the timeout.
    return QTest::qWaitFor([this] { return IsOpen(); }, iTimeoutMs);
}

void PageClient::Close()
{
    // abort drops the connection at once, with no closing handshake.
    mSocket.abort();
}

void PageClient::Send(const QString& text)
{
    mSocket.sendTextMessage(text);
    // flush pushes the frame out now instead of waiting for the event loop.
    mSocket.flush();
}

void PageClient::Send(const QJsonObject& msg)
{
    Send(QString::fromUtf8(QJsonDocument(msg).toJson(QJsonDocument::Compact)));
}

QJsonObject PageClient::WaitFor(const QString& type, const std::function<bool(const QJsonObject&)>& pred,
                                int iTimeoutMs, int from)
{
    // next persists across polls, so each message is checked once. With from = 3 and five
    // messages, indices 3 and 4 are checked, and the next poll starts at 5. On timeout, found
    // stays an empty object.
    QJsonObject found;
    int next = from;
    (void)QTest::qWaitFor(
        [&] {
            for (; next < mMessages.size(); ++next) {
                const QJsonObject& m = mMessages.at(next);
                if (m.value(QStringLiteral("msgType")).toString() == type && pred(m)) {
                    found = m;
                    return true;
                }
            }
            return false;
        },
        iTimeoutMs);
    return found;
}

QJsonObject PageClient::WaitFor(const QString& type, int iTimeoutMs, int from)
{
    // This overload accepts any message of the type.
    return WaitFor(type, [](const QJsonObject&) { return true; }, iTimeoutMs, from);
}

QVector<QJsonObject> PageClient::OfType(const QString& type) const
{
    QVector<QJsonObject> list;
    for (const QJsonObject& m : mMessages) {
        if (m.value(QStringLiteral("msgType")).toString() == type)
            list << m;
    }
    return list;
}

// ---------------------------------------------------------------------------
// The program
// ---------------------------------------------------------------------------

namespace {
// Lists files only, sorted by name, so Log picks a predictable file.
QStringList LogFiles(const QString& appDir)
{
    return QDir(QDir(appDir).filePath(QStringLiteral("log")))
        .entryList(QStringList() << QStringLiteral("*.log"), QDir::Files, QDir::Name);
}
} // namespace

ProgramRun::ProgramRun(QString strAppDir)
    : mAppDir(std::move(strAppDir))
{
}

ProgramRun::~ProgramRun()
{
    // The process is killed first, so reading its error output cannot block. The log and error
    // output then go to ShowLogIfFailed.
    if (IsRunning())
        Kill();
    ShowLogIfFailed(QStringLiteral("log of ORPEX in %1").arg(mAppDir),
                    Log() + QStringLiteral("\n---- its error output ----\n")
                        + QString::fromLocal8Bit(mProcess.readAllStandardError()));
}

bool ProgramRun::Start(const QStringList& args, QString* err)
{
    // Log files present before the start are remembered, so Log reads only a file created by this
    // run.
    mOldLogs = LogFiles(mAppDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORPEX_APP_DIR"), mAppDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // This is only the first port tried; the real one comes from the program's output below.
    env.insert(QStringLiteral("ORPEX_WEB_PORT"), QString::number(FirstWebPortForTest()));
    env.insert(QStringLiteral("ORPEX_SERIAL_PORTS"), QDir(mAppDir).filePath(QLatin1String(kMeterLinkName)));
    mProcess.setProcessEnvironment(env);
    mProcess.setProcessChannelMode(QProcess::SeparateChannels);
    // Reset, so a failed start leaves the port at 0.
    miWebPort = 0;
    mProcess.start(QStringLiteral(ORPEX_BIN_DIR "/ORPEX"), args);
    if (!mProcess.waitForStarted(5000)) {
        *err = QStringLiteral("ORPEX did not start: ") + mProcess.errorString();
        return false;
    }
    // Output is collected across polls until a full line such as "uHttpWebSocket::port: 23050\n"
    // has arrived; the text after the prefix is trimmed and parsed, giving 23050.
    const QByteArray prefix("uHttpWebSocket::port:");
    QByteArray out;
    (void)QTest::qWaitFor(
        [&] {
            out += mProcess.readAllStandardOutput();
            const int at = out.indexOf(prefix);
            const int end = at < 0 ? -1 : out.indexOf('\n', at);
            // With no full line yet, the wait ends early only if the program has stopped running.
            if (end < 0)
                return mProcess.state() != QProcess::Running;
            miWebPort = out.mid(at + prefix.size(), end - at - prefix.size()).trimmed().toInt();
            return true;
        },
        15000);
    // A value of 0 means no port line arrived within 15 s or the program exited; a text that is
    // not a number also parses to 0.
    if (miWebPort <= 0) {
        *err = QStringLiteral("ORPEX printed no web port; stdout: %1; stderr: %2")
                   .arg(QString::fromLocal8Bit(out), QString::fromLocal8Bit(mProcess.readAllStandardError()));
        return false;
    }
    return true;
}

void ProgramRun::Kill()
{
    mProcess.kill(); // SIGKILL
    mProcess.waitForFinished(5000);
}

void ProgramRun::Stop()
{
    if (!IsRunning())
        return;
    mProcess.terminate();
    // Sends SIGTERM and allows 5 s for an orderly end before killing.
    if (!mProcess.waitForFinished(5000))
        Kill();
}

void ProgramRun::Terminate()
{
    // Sends SIGTERM and returns at once, so a test can watch the shutdown and then call
    // EndedCleanly.
    mProcess.terminate();
}

bool ProgramRun::EndedCleanly(int iTimeoutMs)
{
    // True only if the process ends within the timeout, with a normal exit and code 0. A kill
    // counts as a crash exit, so it fails.
    return (mProcess.state() == QProcess::NotRunning || mProcess.waitForFinished(iTimeoutMs))
           && mProcess.exitStatus() == QProcess::NormalExit && mProcess.exitCode() == 0;
}

bool ProgramRun::IsRunning() const
{
    return mProcess.state() == QProcess::Running;
}

QString ProgramRun::Log() const
{
    // Returns the first new log file by name, or an empty string when there is none.
    for (const QString& name : LogFiles(mAppDir)) {
        if (mOldLogs.contains(name))
            continue;
        QFile f(QDir(mAppDir).filePath(QStringLiteral("log/") + name));
        if (f.open(QIODevice::ReadOnly)) {
            // Without the function, file and line that end every line.
            static const QRegularExpression where(QStringLiteral("\t+Function:[^\n]*"));
            return QString::fromUtf8(f.readAll()).remove(where);
        }
    }
    return QString();
}

bool ProgramRun::WaitForLog(const QString& text, int iTimeoutMs) const
{
    // Each poll reads the whole log file again.
    return QTest::qWaitFor([&] { return Log().contains(text); }, iTimeoutMs);
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

namespace {
RecordFileContent Read(const QString& path, bool bReadOnly)
{
    RecordFileContent content;
    // A unique connection name per call keeps repeated reads from colliding. removeDatabase runs
    // after the block, once no QSqlDatabase handle to the connection is left, as Qt requires.
    const QString connection = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (bReadOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            content.error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            // content.integrity holds the first row of the integrity check; if the query fails,
            // the error is recorded and the tables are not read.
            if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next())
                content.integrity = q.value(0).toString();
            else
                content.error = q.lastError().text();
            const QString columns = QStringLiteral(
                "time,voltage,current,power,powerFactor,frequency,EValidEnergy,ETheoryEnergy,EInvalidEnergy");
            const auto readTable = [&](const QString& sql, QVector<QVector<double>>& rows) {
                if (!q.exec(sql)) {
                    content.error = q.lastError().text();
                    return;
                }
                while (q.next()) {
                    QVector<double> row;
                    // One double for each of the nine names in columns, in that order.
                    for (int i = 0; i < 9; ++i)
                        row << q.value(i).toDouble();
                    rows << row;
                }
            };
            if (content.error.isEmpty()) {
                // data is read in insertion (rowid) order and dataPeak by ID, so rows can be
                // compared with the order they were written in.
                readTable(QStringLiteral("select %1 from data order by rowid").arg(columns), content.data);
                readTable(QStringLiteral("select %1 from dataPeak order by ID").arg(columns), content.dataPeak);
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return content;
}
} // namespace

RecordFileContent ReadRecordFile(const QString& path)
{
    return Read(path, true);
}

RecordFileContent ReadKilledRecordFile(const QString& path)
{
    // The file and any journal are copied side by side as copy.ed and copy.ed-journal, so SQLite
    // finds the journal next to the copy. The copy is opened writable, which lets SQLite roll back
    // an unfinished transaction without touching the original.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.ed"));
    const QString journal = path + QStringLiteral("-journal");
    if (!QFile::copy(path, copy)
        || (QFile::exists(journal) && !QFile::copy(journal, copy + QStringLiteral("-journal")))) {
        RecordFileContent content;
        content.error = QStringLiteral("cannot copy %1 and its journal").arg(path);
        return content;
    }
    return Read(copy, false);
}

bool WriteSearchSetting(const QString& appDir, const QString& port, int iBaud, int iProtocol,
                        const QString& deviceName)
{
    // Only the value is HTML-escaped; type and name are fixed texts.
    const auto control = [](const QString& type, const QString& name, const QString& value) {
        return QStringLiteral("<control><type>%1</type><name>%2</name><value>%3</value></control>")
            .arg(type, name, value.toHtmlEscaped());
    };
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<widget>")
        + control(QStringLiteral("comboBox"), QStringLiteral("comboBox_Serial"), QStringLiteral("0"))
        + control(QStringLiteral("comboBox"), QStringLiteral("comboBox_protocol"), QString::number(iProtocol - 1))
        + control(QStringLiteral("edit"), QStringLiteral("lineEditSerialName"), port)
        + control(QStringLiteral("edit"), QStringLiteral("lineEditBaudRate"), QString::number(iBaud))
        + control(QStringLiteral("edit"), QStringLiteral("lineEditProtocol"), QString::number(iProtocol))
        + control(QStringLiteral("edit"), QStringLiteral("lineEditDeviceName"), deviceName) + QStringLiteral("</widget>\n");
    QFile f(QDir(appDir).filePath(QStringLiteral("searchDialog.xml")));
    // Replaces any earlier file; true only if it opened and at least one byte was written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(xml.toUtf8()) > 0;
}

QStringList RecordFiles(const QString& appDir)
{
    // Returns full paths of the *.ed files, sorted by name.
    const QDir dir(QDir(appDir).filePath(QStringLiteral("RecordFiles")));
    QStringList list;
    for (const QString& name : dir.entryList(QStringList() << QStringLiteral("*.ed"), QDir::Files, QDir::Name))
        list << dir.filePath(name);
    return list;
}

// With pid 12345 the result is 23000 + (12345 % 400) * 50 = 23000 + 345 * 50 = 40250. Results run
// from 23000 to 42950 in steps of 50.
int FirstWebPortForTest()
{
    // Spread over a range the other tests do not start from; the program
    // moves up from here when a port is taken.
    return 23000 + int(::getpid() % 400) * 50;
}
