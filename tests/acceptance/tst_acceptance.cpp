// The whole program, run as a user runs it, against the simulated meter:
// driven through its page protocol over a loopback WebSocket, checked by what
// it leaves behind (record file, workbook, report) against what the meter
// sent, killed at random moments during a test, and fed bad input at every
// border.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>

#include <cmath>
#include <memory>

#include "MeterSim.h"
#include "ProgramRun.h"
#include "TestSupport.h"

namespace {

const int kBaud = 9600;

// Display units named by the page's "unitPrecision" message, as factors from
// the internal units (mV, mA, W).
double UnitFactor(const QString& unit)
{
    return (unit == QLatin1String("V") || unit == QLatin1String("A") || unit == QLatin1String("kW")) ? 1000.0 : 1.0;
}

bool Near(double a, double b, double relative = 1e-9)
{
    return std::fabs(a - b) <= relative * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// The five measured values of a row of the record file: voltage, current,
// power, power factor, frequency (columns 1 to 5).
bool SameReading(const QVector<double>& row, const MeterSim::Reading& r)
{
    return Near(row[1], r.voltageMv) && Near(row[2], r.currentMa) && Near(row[3], r.powerW)
        && Near(row[4], r.powerFactor) && Near(row[5], r.frequencyHz);
}

// What the meter sends for answers 0 .. count - 1 of a script, scaled the
// way the meter's user reads them.
QVector<MeterSim::Reading> Expected(const MeterSim::Script& script, int count, int protocolType)
{
    QVector<MeterSim::Reading> list;
    for (int n = 0; n < count; ++n)
        list << MeterSim::FromRaw(script(std::uint64_t(n)), protocolType);
    return list;
}

// The index of the expected reading the row equals, or -1.
int Match(const QVector<double>& row, const QVector<MeterSim::Reading>& expected)
{
    for (int i = 0; i < expected.size(); ++i) {
        if (SameReading(row, expected[i]))
            return i;
    }
    return -1;
}

const char* const kQuantityKeys[] = {"time", "voltage", "current", "power", "powerFactor", "Frequency",
                                     "EValidEnergy", "ETheoryEnergy", "EInvalidEnergy"};

// A pushed record (written with 6 significant digits) equals a file row.
bool PushedEquals(const QJsonObject& pushed, const QVector<double>& row)
{
    for (int q = 0; q < 9; ++q) {
        if (!Near(pushed.value(QLatin1String(kQuantityKeys[q])).toDouble(), row[q], 6e-6))
            return false;
    }
    return true;
}

// The simulated meter's options for a script mode, a protocol type and the
// reading it sends (the peak of a ramp, the high level of a trigger).
QStringList SimOptions(const QString& mode, int protocolType, const MeterSim::Reading& r,
                       const QStringList& extra = {})
{
    const auto n = [](double v) { return QString::number(v, 'g', 10); };
    return QStringList{QStringLiteral("--mode"), mode, QStringLiteral("--type"), QString::number(protocolType),
                       QStringLiteral("--voltage"), n(r.voltageMv / 1000.0), QStringLiteral("--current"),
                       n(r.currentMa), QStringLiteral("--power"), n(r.powerW), QStringLiteral("--pf"),
                       n(r.powerFactor), QStringLiteral("--freq"), n(r.frequencyHz)}
        + extra;
}

QJsonObject Msg(const QString& type, QJsonObject fields = {})
{
    fields.insert(QStringLiteral("msgType"), type);
    return fields;
}

bool IsStatus(const QJsonObject& m, const char* key, int value)
{
    return m.value(QLatin1String(key)).toInt(-1) == value;
}

// The program, its meter and a page, all in one application folder.
struct Session
{
    TestAppFolder folder;
    MeterSimProcess sim;
    ProgramRun program{folder.Path()};
    PageClient page;
    QString error;

    QString LinkPath() const { return folder.FilePath(QLatin1String(kMeterLinkName)); }

    // The meter named in the device search's settings, so that the program
    // reconnects it at start and begins a record file.
    bool StartWithMeter(const QStringList& simOptions, int protocolType)
    {
        if (!sim.Start(LinkPath(), simOptions, &error))
            return false;
        if (!WriteSearchSetting(folder.Path(), LinkPath(), kBaud, protocolType,
                                QStringLiteral("功率计 类型%1").arg(protocolType))) {
            error = QStringLiteral("cannot write searchDialog.xml");
            return false;
        }
        return StartProgram({}) && WaitForStatus(1, -1, 1, 15000);
    }

    bool StartProgram(const QStringList& args)
    {
        page.Close();
        page.Clear();
        if (!program.Start(args, &error))
            return false;
        if (!page.Open(program.WebPort())) {
            error = QStringLiteral("no page connection on port %1").arg(program.WebPort());
            return false;
        }
        page.Send(Msg(QStringLiteral("hello")));
        return true;
    }

    // Waits for a "Status" push with these flags (-1: any).
    bool WaitForStatus(int serialOpen, int onTest, int fileOpen, int iTimeoutMs, int from = 0)
    {
        const QJsonObject m = page.WaitFor(
            QStringLiteral("Status"),
            [&](const QJsonObject& s) {
                return (serialOpen < 0 || IsStatus(s, "SerialOpenStatus", serialOpen))
                    && (onTest < 0 || IsStatus(s, "IsOnTest", onTest))
                    && (fileOpen < 0 || IsStatus(s, "FileIsOpen", fileOpen));
            },
            iTimeoutMs, from);
        if (m.isEmpty()) {
            QStringList statuses;
            for (const QJsonObject& st : page.OfType(QStringLiteral("Status")))
                statuses << QString::fromUtf8(QJsonDocument(st).toJson(QJsonDocument::Compact));
            error = QStringLiteral("no Status %1/%2/%3 in time (got %4); log:\n%5")
                        .arg(serialOpen).arg(onTest).arg(fileOpen).arg(statuses.join(QLatin1Char(' ')), program.Log().right(3000));
            qInfo().noquote() << error; // a failure message is cut short
        }
        return !m.isEmpty();
    }

    // Sends a page command and waits for the message that shows it was
    // carried out. A command the program knows but does not carry out says so
    // in its log: that fails at once, with the log as the reason.
    bool Command(const QJsonObject& msg, const QString& answerType,
                 const std::function<bool(const QJsonObject&)>& pred, int iTimeoutMs)
    {
        const int from = page.Messages().size();
        const QString type = msg.value(QStringLiteral("msgType")).toString();
        const QString notDone = QStringLiteral("page command not carried out: ") + type;
        page.Send(msg);
        bool bDone = false;
        (void)QTest::qWaitFor(
            [&] {
                for (int i = from; i < page.Messages().size(); ++i) {
                    const QJsonObject& m = page.Messages().at(i);
                    if (m.value(QStringLiteral("msgType")).toString() == answerType && pred(m)) {
                        bDone = true;
                        return true;
                    }
                }
                return program.Log().contains(notDone);
            },
            iTimeoutMs);
        if (!bDone)
            error = QStringLiteral("no %1 after %2; log:\n%3").arg(answerType, type, program.Log().right(3000));
        return bDone;
    }

    QString RecordFile() const
    {
        const QStringList files = RecordFiles(folder.Path());
        return files.size() == 1 ? files.first() : QString();
    }
};

// A page command that must be carried out: fails with the program's log when
// its answer does not come.
#define COMMAND(session, msg, answerType, pred, timeoutMs)                                                         \
    QVERIFY2((session).Command((msg), QStringLiteral(answerType), (pred), (timeoutMs)), qPrintable((session).error))

const auto kAny = [](const QJsonObject&) { return true; };
const auto kTestRuns = [](const QJsonObject& m) { return IsStatus(m, "IsOnTest", 1); };

QJsonObject StartNormal(int iIntervalS, int iCountDownS, int iStartType)
{
    return Msg(QStringLiteral("modalStartTestSet-StartNewTest"),
               {{QStringLiteral("selected"), 0},
                {QStringLiteral("btnType"), iStartType},
                {QStringLiteral("interval"), iIntervalS},
                {QStringLiteral("day"), 0},
                {QStringLiteral("hour"), 0},
                {QStringLiteral("minute"), 0},
                {QStringLiteral("second"), iCountDownS},
                {QStringLiteral("triggerDuration"), 0},
                {QStringLiteral("triggerCurrent"), 0},
                {QStringLiteral("calcElectricEnergy"), 1}});
}

// Every sample pushed to the page is the file's row of that index.
void VerifyPushedInFile(const PageClient& page, const RecordFileContent& file)
{
    for (const QJsonObject& m : page.Messages()) {
        const QString type = m.value(QStringLiteral("msgType")).toString();
        if (type != QLatin1String("newestSampleData") && type != QLatin1String("newestSampleDataNormal"))
            continue;
        // In a trigger test "newestSampleData" carries the trigger record.
        const QVector<QVector<double>>& rows =
            (type == QLatin1String("newestSampleData") && page.OfType(QStringLiteral("newestSampleDataNormal")).size() > 0)
            ? file.dataPeak
            : file.data;
        const int index = m.value(QStringLiteral("index")).toInt(-1);
        QVERIFY2(index >= 0 && index < rows.size(),
                 qPrintable(QStringLiteral("pushed %1 %2 is not in the file (%3 rows)").arg(type).arg(index).arg(rows.size())));
        // A trigger record is followed in place: its row holds the newest value.
        if (rows.constData() == file.dataPeak.constData())
            continue;
        QVERIFY2(PushedEquals(m, rows[index]),
                 qPrintable(QStringLiteral("pushed sample %1 differs from its row").arg(index)));
    }
}

// The display values of a row (voltage, current, power, power factor,
// frequency) by the units of the last "unitPrecision" push.
QVector<double> DisplayValues(const QVector<double>& row, const QJsonObject& units)
{
    return {row[1] / UnitFactor(units.value(QStringLiteral("voltage-unit")).toString()),
            row[2] / UnitFactor(units.value(QStringLiteral("current-unit")).toString()),
            row[3] / UnitFactor(units.value(QStringLiteral("power-unit")).toString()), row[4], row[5]};
}

QByteArray HttpGet(int iPort, const QString& path, int* status)
{
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(iPort).arg(path))));
    (void)QTest::qWaitFor([&] { return reply->isFinished(); }, 15000);
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

// A request written byte for byte, so no client library tidies its path.
QByteArray RawHttp(int iPort, const QByteArray& target)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(iPort));
    if (!socket.waitForConnected(3000))
        return QByteArray();
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    socket.flush();
    QByteArray answer;
    (void)QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState || answer.contains("\r\n\r\n");
        },
        3000);
    socket.waitForReadyRead(200);
    answer += socket.readAll();
    return answer;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A record file of a format older than the program reads.
bool MakeOldRecordFile(const QString& path)
{
    bool bOk = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            bOk = q.exec(QStringLiteral("create table [version]([strVersion] TEXT,[intVersion] INTEGER)"))
                && q.exec(QStringLiteral("insert into [version](strVersion,intVersion) values('1.0.4',10004)"));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    return bOk;
}

enum BadInputKind { BadRecordFile, BadSettingsFile, BadPageMessage, BadUrl };

// A column of the record file's test information, read while the program
// holds the file; -1 when it cannot be read.
int TestInfo(const QString& path, const char* column)
{
    int value = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("testInfo"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("select %1 from [testInfo]").arg(QLatin1String(column))) && q.next())
                value = q.value(0).toInt();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("testInfo"));
    return value;
}

// A page's start: a normal (selected 0, every second) or a trigger test
// (selected 1) by the start type, without a count-down.
QJsonObject StartBy(int iSelected, int iStartType, int iIntervalS = 1, int iEnergy = 1)
{
    return Msg(QStringLiteral("modalStartTestSet-StartNewTest"),
               {{QStringLiteral("selected"), iSelected}, {QStringLiteral("btnType"), iStartType},
                {QStringLiteral("interval"), iIntervalS}, {QStringLiteral("day"), 0}, {QStringLiteral("hour"), 0},
                {QStringLiteral("minute"), 0}, {QStringLiteral("second"), 0},
                {QStringLiteral("triggerDuration"), 0}, {QStringLiteral("triggerCurrent"), 100.0},
                {QStringLiteral("calcElectricEnergy"), iEnergy}});
}

// The test modes a record file holds.
enum { kNoTest = 0, kNormalTest = 1, kSingleShots = 2, kTriggerTest = 3, kCurrentSumTest = 4 };

// Why the start dialog offers no such start, in its words.
QString StartRefusal(int iStoredMode, int iSelected, int iStartType)
{
    const char* const held[] = {"没有测试", "是常规测试", "是单次测试", "是触发测试", "是电流和测试"};
    const char* const buttons[] = {"新建并开始", "清空并开始", "开始", "继续"};
    return QStringLiteral("记录文件中%1，“%2”不能用于%3")
        .arg(QString::fromUtf8(held[iStoredMode]), QString::fromUtf8(buttons[iStartType]),
             iSelected ? QStringLiteral("触发测试") : QStringLiteral("常规测试"));
}

} // namespace

Q_DECLARE_METATYPE(BadInputKind)

class TestAcceptance : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase() { mShared.reset(); }
    void normalTestCountDownExportAndReport();
    void triggerTest();
    void singleShot();
    void killedDuringTest();
    void badInput_data();
    void badInput();
    void startsFitTheStoredTest();
    void countDownOffAndLimits();

private:
    // Every start of the refused ways (start types by "selected": normal,
    // trigger) is refused with the start dialog's reason, and the record
    // file keeps its test and its rows.
    void CheckStartsRefused(Session& s, int iStoredMode, const char* refusedNormal, const char* refusedTrigger);
    void CheckWorkbook(Session& s, const RecordFileContent& file, const QJsonObject& units);
    void CheckReport(Session& s, const RecordFileContent& file, const QJsonObject& units);

    // The program that the page and URL rows of the bad-input table share.
    std::unique_ptr<Session> mShared;
};

void TestAcceptance::normalTestCountDownExportAndReport()
{
    // A ramp: every answer differs from the one before, so a lost, repeated
    // or misplaced sample shows.
    const int protocol = 3;
    const int steps = 20;
    const MeterSim::Reading peak{230500, 800, 180.4, 0.978, 49.9};
    Session s;
    QVERIFY2(s.StartWithMeter(SimOptions(QStringLiteral("ramp"), protocol, peak,
                                         {QStringLiteral("--steps"), QString::number(steps)}),
                              protocol),
             qPrintable(s.error));
    const QString recordFile = s.RecordFile();
    QVERIFY2(!recordFile.isEmpty(), "the reconnection began no record file");

    // One sample a second, stopped by a count-down of 21 s.
    COMMAND(s, StartNormal(1, 21, 2), "Status", kTestRuns, 10000);
    // The stop is looked for only after the test was seen running: the
    // program may push its idle state once more before the start.
    const int running = s.page.Messages().size();
    QVERIFY2(s.WaitForStatus(1, 0, 1, 40000, running), qPrintable(s.error));
    QVERIFY2(!s.page.WaitFor(QStringLiteral("statusBarMsg"),
                             [](const QJsonObject& m) {
                                 return m.value(QStringLiteral("msg")).toString().contains(QStringLiteral("定时时间到"));
                             },
                             10000, running)
                  .isEmpty(),
             qPrintable(s.program.Log().right(6000)));

    const RecordFileContent file = ReadRecordFile(recordFile);
    QVERIFY2(file.error.isEmpty(), qPrintable(file.error));
    QCOMPARE(file.integrity, QStringLiteral("ok"));
    QVERIFY2(file.data.size() >= 20, qPrintable(QString::number(file.data.size())));
    QVERIFY(file.dataPeak.isEmpty());

    // Every row is an answer of the ramp, in the order the meter sent them.
    const QVector<MeterSim::Reading> expected =
        Expected(MeterSim::Ramp(peak, steps, protocol), steps + 1, protocol);
    int previous = -1;
    for (int i = 0; i < file.data.size(); ++i) {
        const int n = Match(file.data[i], expected);
        QVERIFY2(n >= 0, qPrintable(QStringLiteral("row %1 is no answer of the meter").arg(i)));
        if (previous >= 0)
            QVERIFY2(n == (previous + 1) % (steps + 1), qPrintable(QStringLiteral("row %1 out of order").arg(i)));
        previous = n;
        if (i > 0)
            QVERIFY(file.data[i][0] > file.data[i - 1][0]);
    }
    VerifyPushedInFile(s.page, file);
    QVERIFY(s.page.OfType(QStringLiteral("newestSampleData")).size() >= 20);

    // The units and decimals now in force (the connection set them from the
    // device catalogue): a greeting tells them.
    const int greeted = s.page.Messages().size();
    s.page.Send(Msg(QStringLiteral("hello")));
    const QJsonObject units = s.page.WaitFor(QStringLiteral("unitPrecision"), 20000, greeted);
    QVERIFY(!units.isEmpty());
    CheckWorkbook(s, file, units);
    if (QTest::currentTestFailed())
        return;
    CheckReport(s, file, units);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(s.program.IsRunning());
}

void TestAcceptance::CheckWorkbook(Session& s, const RecordFileContent& file, const QJsonObject& units)
{
    COMMAND(s, Msg(QStringLiteral("toolbar-btnExportExcel")), "toolbar-btnExportExcel-question", kAny, 20000);
    const QString name = QStringLiteral("acceptance.xlsx");
    COMMAND(s, Msg(QStringLiteral("modal-btnExportExcel-confirm"), {{QStringLiteral("excelName"), name}}),
            "downLoadFile", kAny, 20000);
    const QJsonObject download = s.page.OfType(QStringLiteral("downLoadFile")).last();
    QCOMPARE(download.value(QStringLiteral("fileName")).toString(), name);
    int status = 0;
    const QByteArray bytes = HttpGet(s.program.WebPort(), download.value(QStringLiteral("filePath")).toString(), &status);
    QCOMPARE(status, 200);
    const QString path = s.folder.FilePath(QStringLiteral("downloaded.xlsx"));
    QVERIFY(WriteAll(path, bytes));

    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ORPEX_XLSX_READER)});
    QVERIFY(reader.waitForStarted(5000));
    reader.write(path.toUtf8() + "\n");
    reader.closeWriteChannel();
    QVERIFY(reader.waitForFinished(30000));
    const QJsonObject book = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    QVERIFY2(!book.contains(QStringLiteral("error")), qPrintable(book.value(QStringLiteral("error")).toString()));
    const QJsonArray sheets = book.value(QStringLiteral("sheets")).toArray();
    QVERIFY(!sheets.isEmpty());

    // The history sheet: a header row, then one row per sample whose numbers
    // hold the sample's values in their display units.
    const QJsonObject cells = sheets.first().toObject().value(QStringLiteral("cells")).toObject();
    for (int i = 0; i < file.data.size(); ++i) {
        const int excelRow = i + 2;
        QVector<double> numbers;
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const QString ref = it.key();
            const int digits = ref.indexOf(QRegularExpression(QStringLiteral("[0-9]")));
            if (ref.mid(digits).toInt() == excelRow && it.value().toObject().value(QStringLiteral("v")).isDouble())
                numbers << it.value().toObject().value(QStringLiteral("v")).toDouble();
        }
        for (double v : DisplayValues(file.data[i], units)) {
            if (!std::any_of(numbers.begin(), numbers.end(), [&](double x) { return Near(x, v); }))
                qInfo() << "units" << units << "row" << numbers;
            QVERIFY2(std::any_of(numbers.begin(), numbers.end(), [&](double x) { return Near(x, v); }),
                     qPrintable(QStringLiteral("workbook row %1 lacks %2").arg(excelRow).arg(v, 0, 'g', 17)));
        }
    }
}

void TestAcceptance::CheckReport(Session& s, const RecordFileContent& file, const QJsonObject& units)
{
    COMMAND(s, Msg(QStringLiteral("toolbar-btnPrintReport")), "toolbar-btnPrintReport", kAny, 20000);
    const QJsonObject dialog = s.page.OfType(QStringLiteral("toolbar-btnPrintReport")).last();
    const QString name = QStringLiteral("acceptance.pdf");
    const auto isReport = [&](const QJsonObject& m) { return m.value(QStringLiteral("fileName")).toString() == name; };
    const QJsonObject print = Msg(QStringLiteral("modalPrintSet-print"),
                                  {{QStringLiteral("printSet"), dialog.value(QStringLiteral("printSet")).toArray()},
                                   {QStringLiteral("fileName"), name}});
    // The print starts 1.5 s after the request and converts on the GUI thread.
    COMMAND(s, print, "downLoadFile", isReport, 60000);
    int status = 0;
    const QByteArray pdf = HttpGet(s.program.WebPort(), QStringLiteral("PDFReport/") + name, &status);
    QCOMPARE(status, 200);
    const QString path = s.folder.FilePath(QStringLiteral("downloaded.pdf"));
    QVERIFY(WriteAll(path, pdf));
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    QVERIFY(!text.isEmpty());

    // Every sample's values, in their display units and decimals, are in
    // the report's history.
    const char* const keys[] = {"voltage", "current", "power", "powerFactor", "Frequency"};
    for (int i = 0; i < file.data.size(); ++i) {
        const QVector<double> values = DisplayValues(file.data[i], units);
        for (int q = 0; q < 5; ++q) {
            const int decimals = units.value(QLatin1String(keys[q]) + QStringLiteral("-precision")).toInt();
            const QString shown = QString::number(values[q], 'f', decimals);
            QVERIFY2(text.contains(shown), qPrintable(QStringLiteral("report lacks %1 of sample %2").arg(shown).arg(i)));
        }
    }
}

void TestAcceptance::triggerTest()
{
    // Two answers at rest, three above the trigger current, and again.
    const int protocol = 2;
    const MeterSim::Reading high{221000, 900, 150.25, 0.75, 50.1};
    Session s;
    QVERIFY2(s.StartWithMeter(SimOptions(QStringLiteral("trigger"), protocol, high,
                                         {QStringLiteral("--idle"), QStringLiteral("2"), QStringLiteral("--high"),
                                          QStringLiteral("3")}),
                              protocol),
             qPrintable(s.error));
    const QString recordFile = s.RecordFile();
    QVERIFY(!recordFile.isEmpty());

    const QJsonObject start = Msg(QStringLiteral("modalStartTestSet-StartNewTest"),
                                  {{QStringLiteral("selected"), 1},
                                   {QStringLiteral("btnType"), 2},
                                   {QStringLiteral("triggerDuration"), 0},
                                   {QStringLiteral("triggerCurrent"), 100.0},
                                   {QStringLiteral("calcElectricEnergy"), 1}});
    COMMAND(s, start, "Status", kTestRuns, 10000);
    // Sampled every 500 ms: a cycle of five answers takes 2.5 s. The test
    // runs until the file holds ten samples and two trigger records, however
    // long a loaded machine takes for them.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const RecordFileContent now = ReadRecordFile(recordFile);
                     return now.data.size() >= 10 && now.dataPeak.size() >= 2;
                 },
                 120000),
             qPrintable(s.program.Log().right(3000)));
    const int from = s.page.Messages().size();
    s.page.Send(Msg(QStringLiteral("toolbar-btnStopTest")));
    QVERIFY2(s.WaitForStatus(1, 0, 1, 20000, from), qPrintable(s.error));

    const RecordFileContent file = ReadRecordFile(recordFile);
    QVERIFY2(file.error.isEmpty(), qPrintable(file.error));
    QCOMPARE(file.integrity, QStringLiteral("ok"));
    QVERIFY(file.data.size() >= 10);
    QVERIFY2(file.dataPeak.size() >= 2, qPrintable(QString::number(file.dataPeak.size())));

    const QVector<MeterSim::Reading> expected = Expected(MeterSim::Trigger(high, 2, 3, protocol), 5, protocol);
    for (int i = 0; i < file.data.size(); ++i)
        QVERIFY2(Match(file.data[i], expected) >= 0, qPrintable(QStringLiteral("row %1 is no answer").arg(i)));
    // With a trigger duration of 0 the sample that fires is the record: each
    // trigger record is a sample above the trigger current.
    for (int i = 0; i < file.dataPeak.size(); ++i) {
        QVERIFY2(SameReading(file.dataPeak[i], expected[2]), qPrintable(QStringLiteral("trigger record %1").arg(i)));
        QVERIFY(std::any_of(file.data.begin(), file.data.end(),
                            [&](const QVector<double>& row) { return row == file.dataPeak[i]; }));
    }
    VerifyPushedInFile(s.page, file);
}

void TestAcceptance::singleShot()
{
    const int protocol = 4;
    Session s;
    const MeterSim::Reading sent{219870, 12.34, 2.713, -0.5, 60};
    QVERIFY2(s.StartWithMeter(SimOptions(QStringLiteral("steady"), protocol, sent), protocol), qPrintable(s.error));
    const QString recordFile = s.RecordFile();
    QVERIFY(!recordFile.isEmpty());
    const auto isIndex = [](int i) {
        return [i](const QJsonObject& m) { return m.value(QStringLiteral("index")).toInt(-1) == i; };
    };
    COMMAND(s, Msg(QStringLiteral("toolbar-btnStartOneTest")), "newestSampleData", isIndex(0), 10000);
    COMMAND(s, Msg(QStringLiteral("toolbar-btnStartOneTest")), "newestSampleData", isIndex(1), 10000);

    const RecordFileContent file = ReadRecordFile(recordFile);
    QVERIFY2(file.error.isEmpty(), qPrintable(file.error));
    QCOMPARE(file.integrity, QStringLiteral("ok"));
    QCOMPARE(file.data.size(), 2);
    const MeterSim::Reading r = MeterSim::FromRaw(MeterSim::ToRaw(sent, protocol), protocol);
    for (const QVector<double>& row : file.data)
        QVERIFY(SameReading(row, r));
    VerifyPushedInFile(s.page, file);
}

void TestAcceptance::killedDuringTest()
{
    // More rounds in bench/durability/kill_loop.sh.
    const int rounds = qEnvironmentVariableIsSet("ORPEX_KILL_ROUNDS") ? qEnvironmentVariableIntValue("ORPEX_KILL_ROUNDS") : 10;
    const int protocol = 1;
    const int steps = 7;
    const MeterSim::Reading peak{220000, 500, 110, 1, 50};
    Session s;
    QVERIFY2(s.StartWithMeter(SimOptions(QStringLiteral("ramp"), protocol, peak,
                                         {QStringLiteral("--steps"), QString::number(steps)}),
                              protocol),
             qPrintable(s.error));
    const QString recordFile = s.RecordFile();
    QVERIFY(!recordFile.isEmpty());
    const QVector<MeterSim::Reading> expected = Expected(MeterSim::Ramp(peak, steps, protocol), steps + 1, protocol);

    QRandomGenerator random(QRandomGenerator::global()->generate());
    int pushedTotal = 0;
    int rowsBefore = 0;
    for (int round = 0; round < rounds; ++round) {
        if (round > 0) {
            // Started again with the file on its command line: it opens
            // the file and reconnects the file's meter.
            QVERIFY2(s.StartProgram({recordFile}), qPrintable(s.error));
            QVERIFY2(s.program.WaitForLog(QStringLiteral("打开文件成功"), 10000),
                     qPrintable(QStringLiteral("round %1: the file did not open; log:\n%2").arg(round).arg(s.program.Log().right(2000))));
            QVERIFY2(s.WaitForStatus(1, 0, 1, 10000), qPrintable(s.error));
        }
        // A sample every second; the kill comes at a random moment of it.
        // The file of an earlier round holds a normal test: it goes on.
        COMMAND(s, StartNormal(1, 0, round > 0 ? 3 : 2), "Status", kTestRuns, 10000);
        const int killAfterMs = int(random.bounded(300, 2300));
        QTest::qWait(killAfterMs);
        s.program.Kill();
        QTest::qWait(50); // the last pushes still on their way in
        QVERIFY(!s.program.IsRunning());

        const RecordFileContent file = ReadKilledRecordFile(recordFile);
        QVERIFY2(file.error.isEmpty(), qPrintable(file.error));
        QCOMPARE(file.integrity, QStringLiteral("ok"));
        VerifyPushedInFile(s.page, file);
        for (int i = 0; i < file.data.size(); ++i)
            QVERIFY2(Match(file.data[i], expected) >= 0, qPrintable(QStringLiteral("row %1 is no answer").arg(i)));
        // The samples of this round's test that a page was shown (a restart
        // shows the newest sample of the file again).
        QSet<int> pushed;
        for (const QJsonObject& m : s.page.OfType(QStringLiteral("newestSampleData"))) {
            const int index = m.value(QStringLiteral("index")).toInt(-1);
            if (index >= rowsBefore)
                pushed.insert(index);
        }
        pushedTotal += pushed.size();
        qInfo().noquote() << QStringLiteral("round %1: killed %2 ms into the test, %3 new samples pushed, all in the file (%4 rows), integrity ok")
                                 .arg(round + 1).arg(killAfterMs).arg(pushed.size()).arg(file.data.size());
        rowsBefore = file.data.size();
    }
    qInfo().noquote() << QStringLiteral("%1 rounds: %2 pushed samples checked, none lost").arg(rounds).arg(pushedTotal);
    QVERIFY(pushedTotal > 0);
}

void TestAcceptance::badInput_data()
{
    QTest::addColumn<BadInputKind>("kind");
    QTest::addColumn<QString>("name");     // file name, or nothing
    QTest::addColumn<QByteArray>("input"); // file content, page message or request target
    QTest::addColumn<QString>("said");     // what the program says (log or status message)

    const QByteArray notXml("<?xml version=\"1.0\"?><widget><control><type>edit</type>");
    QTest::newRow("record file: not a database") << BadRecordFile << "bad.ed" << QByteArray("no database\n").repeated(50) << "打开失败";
    QTest::newRow("record file: empty") << BadRecordFile << "empty.ed" << QByteArray() << "打开失败";
    QTest::newRow("record file: damaged after the header")
        << BadRecordFile << "damaged.ed" << QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\xA5') << "打开失败";
    QTest::newRow("record file: older format") << BadRecordFile << "old.ed" << QByteArray("old") << "打开失败";
    QTest::newRow("settings: searchDialog.xml cut") << BadSettingsFile << "searchDialog.xml" << notXml << "XML解析错误";
    QTest::newRow("settings: soft.xml binary") << BadSettingsFile << "soft.xml" << QByteArray("\x00\xff\xfe<<", 5) << "widget节点不存在";
    QTest::newRow("settings: deviceConfig.xml cut") << BadSettingsFile << "deviceConfig.xml" << QByteArray("<deviceConfig><device><name>") << "deviceConfig.xml: XML解析错误";
    QTest::newRow("settings: startTestConfig.xml not XML") << BadSettingsFile << "startTestConfig.xml" << QByteArray("interval=5") << "XML解析错误";
    QTest::newRow("page: not JSON") << BadPageMessage << "" << QByteArray("{msgType:hello") << "Web消息解析失败1。";
    QTest::newRow("page: nested too deep") << BadPageMessage << "" << QByteArray(5000, '[') + QByteArray(5000, ']') << "Web消息解析失败1。";
    QTest::newRow("page: empty object") << BadPageMessage << "" << QByteArray("{}") << "Web消息解析失败2。";
    QTest::newRow("page: msgType a number") << BadPageMessage << "" << QByteArray("{\"msgType\":5}") << "Web消息解析失败2。";
    QTest::newRow("page: page number a text") << BadPageMessage << "" << QByteArray("{\"msgType\":\"btnGotoPage\",\"GotoPage\":\"1\"}") << "Web消息解析失败2。";
    QTest::newRow("page: page index a fraction") << BadPageMessage << "" << QByteArray("{\"msgType\":\"pageChanged\",\"newPageIndex\":7.5}") << "请输入整数";
    QTest::newRow("page: page index huge") << BadPageMessage << "" << QByteArray("{\"msgType\":\"pageChanged\",\"newPageIndex\":1e300}") << "请输入整数";
    QTest::newRow("page: rows per page 0") << BadPageMessage << "" << QByteArray("{\"msgType\":\"btnSetHistoryRowsPerPage\",\"RowsPerPage\":0}") << "每页行数不能小于0";
    QTest::newRow("page: an array") << BadPageMessage << "" << QByteArray("[\"hello\"]") << "Web消息解析失败3。";
    QTest::newRow("page: a bare number") << BadPageMessage << "" << QByteArray("42") << "Web消息解析失败3。";
    QTest::newRow("url: dot dot") << BadUrl << "" << QByteArray("/../secret.txt") << "";
    QTest::newRow("url: encoded dot dot") << BadUrl << "" << QByteArray("/%2e%2e/secret.txt") << "";
    QTest::newRow("url: encoded slash") << BadUrl << "" << QByteArray("/..%2fsecret.txt") << "";
    QTest::newRow("url: deep") << BadUrl << "" << QByteArray("/a/b/../../../secret.txt") << "";
    QTest::newRow("url: link out of the web folder") << BadUrl << "" << QByteArray("/outside.txt") << "";
    QTest::newRow("url: absolute") << BadUrl << "" << QByteArray("//etc/passwd") << "";
}

void TestAcceptance::badInput()
{
    QFETCH(BadInputKind, kind);
    QFETCH(QString, name);
    QFETCH(QByteArray, input);
    QFETCH(QString, said);

    if (kind == BadRecordFile || kind == BadSettingsFile) {
        Session s;
        const QString path = s.folder.FilePath(name);
        if (input == "old")
            QVERIFY(MakeOldRecordFile(path));
        else
            QVERIFY(WriteAll(path, input));
        const QByteArray before = ReadAll(path);
        QVERIFY2(s.StartProgram(kind == BadRecordFile ? QStringList{path} : QStringList{}), qPrintable(s.error));
        QVERIFY2(s.program.WaitForLog(said, 10000), qPrintable(s.program.Log().right(2000)));
        // Still running, still answering a page; the damaged file is left
        // as it was, for the user to look at.
        const int from = s.page.Messages().size();
        s.page.Send(Msg(QStringLiteral("hello")));
        QVERIFY(!s.page.WaitFor(QStringLiteral("hello"), 20000, from).isEmpty());
        QVERIFY(s.program.IsRunning());
        QCOMPARE(ReadAll(path), before);
        s.program.Stop();
        return;
    }

    // Page messages and requests go to one program with a meter and a record
    // file, which must come out of all of them unharmed.
    // A program that a row before has brought down is that row's failure;
    // the rows after it get a new one.
    if (mShared && !mShared->program.IsRunning())
        mShared.reset();
    if (!mShared) {
        mShared.reset(new Session);
        QVERIFY2(mShared->StartWithMeter({}, 1), qPrintable(mShared->error));
        QVERIFY(WriteAll(mShared->folder.FilePath(QStringLiteral("secret.txt")), "TOPSECRET"));
        QVERIFY(QFile::link(mShared->folder.FilePath(QStringLiteral("secret.txt")),
                            mShared->folder.FilePath(QStringLiteral("wwwRoot/outside.txt"))));
    }
    Session& s = *mShared;
    QVERIFY(s.program.IsRunning());
    const int from = s.page.Messages().size();
    if (kind == BadPageMessage) {
        // A page is told that its text was no message at most once a second:
        // let the previous row's second pass first.
        QTest::qWait(1100);
        s.page.Send(QString::fromUtf8(input));
        // A text that is no message is told in the status line; a command
        // refused for its value, to its page alone.
        const auto told = [&] {
            const QVector<QJsonObject>& got = s.page.Messages();
            for (int i = from; i < got.size(); ++i) {
                const QString type = got[i].value(QStringLiteral("msgType")).toString();
                if ((type == QLatin1String("statusBarMsg") && got[i].value(QStringLiteral("msg")).toString() == said)
                    || (type == QLatin1String("commandRefused")
                        && got[i].value(QStringLiteral("reason")).toString() == said))
                    return true;
            }
            return false;
        };
        QVERIFY2(QTest::qWaitFor(told, 20000), qPrintable(s.program.Log().right(1500)));
    } else {
        const QByteArray answer = RawHttp(s.program.WebPort(), input);
        QVERIFY2(!answer.contains("TOPSECRET") && !answer.contains("root:"), answer.constData());
        // A refusal is an answer, not a dropped connection.
        QVERIFY2(answer.startsWith("HTTP/1.1 4"), answer.left(200).constData());
    }
    QVERIFY(s.program.IsRunning());
    const int after = s.page.Messages().size();
    s.page.Send(Msg(QStringLiteral("hello")));
    QVERIFY(!s.page.WaitFor(QStringLiteral("hello"), 20000, after).isEmpty());
    const RecordFileContent file = ReadRecordFile(s.RecordFile());
    QCOMPARE(file.integrity, QStringLiteral("ok"));
}

void TestAcceptance::CheckStartsRefused(Session& s, int iStoredMode, const char* refusedNormal,
                                        const char* refusedTrigger)
{
    const QString path = s.RecordFile();
    const RecordFileContent before = ReadRecordFile(path);
    QVERIFY2(before.error.isEmpty(), qPrintable(before.error));
    QCOMPARE(TestInfo(path, "testMode"), iStoredMode);
    const int from = s.page.Messages().size();
    for (int selected : {0, 1}) {
        for (const char* c = selected ? refusedTrigger : refusedNormal; *c; ++c) {
            const int type = *c - '0';
            const int sent = s.page.Messages().size();
            s.page.Send(StartBy(selected, type));
            const QJsonObject refusal = s.page.WaitFor(QStringLiteral("commandRefused"), kAny, 20000, sent);
            QVERIFY2(!refusal.isEmpty(), qPrintable(s.program.Log().right(2000)));
            QCOMPARE(refusal.value(QStringLiteral("reason")).toString(), StartRefusal(iStoredMode, selected, type));
            QCOMPARE(refusal.value(QStringLiteral("field")).toString(), QStringLiteral("btnType"));
        }
    }
    // No test ran meanwhile, and the file holds what it held.
    for (int i = from; i < s.page.Messages().size(); ++i) {
        const QJsonObject& m = s.page.Messages().at(i);
        QVERIFY(!(m.value(QStringLiteral("msgType")).toString() == QLatin1String("Status") && IsStatus(m, "IsOnTest", 1)));
    }
    const RecordFileContent after = ReadRecordFile(path);
    QCOMPARE(after.data, before.data);
    QCOMPARE(after.dataPeak, before.dataPeak);
    QCOMPARE(TestInfo(path, "testMode"), iStoredMode);
}

// A start from the page takes only the ways the desktop's start dialog
// offers for the test the record file holds: every other one is refused with
// the dialog's reason, and no start mixes two kinds of test in one file.
// Each kind of test in turn: none yet, normal (sampled as often as a test
// samples: interval 0), single shots, trigger, and current sum (a file of
// one, opened from the command line).
void TestAcceptance::startsFitTheStoredTest()
{
    Session s;
    QVERIFY2(s.StartWithMeter({}, 1), qPrintable(s.error));
    const QString path = s.RecordFile();
    QVERIFY(!path.isEmpty());
    // Stored: nothing yet.
    CheckStartsRefused(s, kNoTest, "013", "013");
    if (QTest::currentTestFailed())
        return;

    // A normal test with interval 0: a sample every 100 ms.
    COMMAND(s, StartBy(0, 2, 0), "Status", kTestRuns, 10000);
    QVERIFY2(QTest::qWaitFor([&] { return ReadRecordFile(path).data.size() >= 20; }, 120000),
             qPrintable(s.program.Log().right(2000)));
    COMMAND(s, Msg(QStringLiteral("toolbar-btnStopTest")), "Status",
            [](const QJsonObject& m) { return IsStatus(m, "IsOnTest", 0); }, 10000);
    const RecordFileContent normal = ReadRecordFile(path);
    double dbShortestGap = 1e9;
    for (int i = 1; i < normal.data.size(); ++i)
        dbShortestGap = std::min(dbShortestGap, normal.data[i][0] - normal.data[i - 1][0]);
    QCOMPARE(TestInfo(path, "intervalTimeMs"), 0);
    QVERIFY2(dbShortestGap < 0.5, qPrintable(QString::number(dbShortestGap)));
    // Stored: a normal test. The trigger test of the page, above all.
    CheckStartsRefused(s, kNormalTest, "2", "23");
    if (QTest::currentTestFailed())
        return;

    // Single shots, after the question.
    COMMAND(s, Msg(QStringLiteral("toolbar-btnStartOneTest")), "toolbar-btnStartOneTest-question", kAny, 10000);
    COMMAND(s, Msg(QStringLiteral("toolbar-btnStartOneTest-confirm")), "newestSampleData", kAny, 10000);
    CheckStartsRefused(s, kSingleShots, "023", "023");
    if (QTest::currentTestFailed())
        return;

    // A trigger test, cleared and started.
    COMMAND(s, StartBy(1, 1), "Status", kTestRuns, 10000);
    QVERIFY(!s.page.WaitFor(QStringLiteral("newestSampleDataNormal"), 20000, s.page.Messages().size()).isEmpty());
    COMMAND(s, Msg(QStringLiteral("toolbar-btnStopTest")), "Status",
            [](const QJsonObject& m) { return IsStatus(m, "IsOnTest", 0); }, 10000);
    CheckStartsRefused(s, kTriggerTest, "23", "2");
    if (QTest::currentTestFailed())
        return;

    // A current-sum test: the pages cannot start one, nor continue it.
    s.program.Stop();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mode"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("update testInfo set testMode=4")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mode"));
    QVERIFY2(s.StartProgram({path}), qPrintable(s.error));
    QVERIFY2(s.program.WaitForLog(QStringLiteral("打开文件成功"), 10000), qPrintable(s.program.Log().right(2000)));
    QVERIFY2(s.WaitForStatus(1, 0, 1, 10000), qPrintable(s.error));
    CheckStartsRefused(s, kCurrentSumTest, "23", "23");
}

// A count-down switched off is the one in force: both dialogs of the pages
// offer none, and a later test runs past the old one. Limits: the limit
// dialog's bad fields are refused with their reasons, and without energy
// calculation the energies' and the current sum's limits are off.
void TestAcceptance::countDownOffAndLimits()
{
    Session s;
    QVERIFY2(s.StartWithMeter({}, 1), qPrintable(s.error));
    const auto countDown = [](int second) {
        return Msg(QStringLiteral("modalCountDownQuestion-confirm"),
                   {{QStringLiteral("day"), 0}, {QStringLiteral("hour"), 0}, {QStringLiteral("minute"), 0},
                    {QStringLiteral("second"), second}});
    };
    const auto said = [](const char* text) {
        return [text](const QJsonObject& m) { return m.value(QStringLiteral("msg")).toString() == QString::fromUtf8(text); };
    };
    COMMAND(s, countDown(3), "statusBarMsg", said("定时器设置成功"), 10000);
    COMMAND(s, countDown(0), "statusBarMsg", said("定时器关闭成功"), 10000);
    for (const char* dialog : {"toolbar-btnTestTimer", "toolbar-btnStartNewTest"}) {
        const int from = s.page.Messages().size();
        QVERIFY2(s.Command(Msg(QString::fromLatin1(dialog)), QString::fromLatin1(dialog), kAny, 10000),
                 qPrintable(s.error));
        const QJsonObject m = s.page.WaitFor(QString::fromLatin1(dialog), 1000, from);
        for (const char* part : {"day", "hour", "minute", "second"})
            QCOMPARE(m.value(QLatin1String(part)).toInt(-1), 0);
    }
    COMMAND(s, Msg(QStringLiteral("modal-btnClose")), "modal-btnClose", kAny, 10000);
    // Energy off: the test the limits below are set in.
    COMMAND(s, StartBy(0, 2, 1, 0), "Status", kTestRuns, 10000);
    const int running = s.page.Messages().size();
    QTest::qWait(5000);
    QVERIFY2(s.page.WaitFor(QStringLiteral("Status"), [](const QJsonObject& m) { return IsStatus(m, "IsOnTest", 0); },
                            0, running)
                 .isEmpty(),
             "the test stopped by the count-down switched off");

    // The limits in force and the decimals shown, as the pages have them.
    s.page.Send(Msg(QStringLiteral("hello")));
    const QJsonObject units = s.page.WaitFor(QStringLiteral("unitPrecision"), 20000, running);
    const QJsonObject limits = s.page.WaitFor(QStringLiteral("limit"), 20000, running);
    QVERIFY(!units.isEmpty() && !limits.isEmpty());
    const auto range = [&](const char* key) {
        const int decimals = units.value(QStringLiteral("%1-precision").arg(QLatin1String(key))).toInt();
        return QStringLiteral("请输入 %1 - %2 范围内的数值")
            .arg(QString::number(-999999999.0, 'f', decimals), QString::number(999999999.0, 'f', decimals));
    };
    struct Bad {
        const char* field;
        QJsonValue value;
        QString reason;
    };
    const Bad bad[] = {
        {"power-upper", 99999999999999.0, range("power")},
        {"voltage-lower", 1e308, range("voltage")},
        {"current-lower", 1e6, QStringLiteral("电流 下限值不能大于上限值！")},
        {"Frequency-upper", QStringLiteral("60"), QStringLiteral("json字段(Frequency-upper)的值不是double类型")},
    };
    QJsonObject save = limits;
    save.insert(QStringLiteral("msgType"), QStringLiteral("modalLimit-save"));
    for (const Bad& b : bad) {
        QJsonObject msg = save;
        msg.insert(QLatin1String(b.field), b.value);
        if (QLatin1String(b.field) == QLatin1String("current-lower"))
            msg.insert(QStringLiteral("current-upper"), 1.0);
        const int from = s.page.Messages().size();
        s.page.Send(msg);
        const QJsonObject refusal = s.page.WaitFor(QStringLiteral("commandRefused"), kAny, 20000, from);
        QCOMPARE(refusal.value(QStringLiteral("field")).toString(), QString::fromLatin1(b.field));
        QCOMPARE(refusal.value(QStringLiteral("reason")).toString(), b.reason);
        QVERIFY(s.page.WaitFor(QStringLiteral("limit"), 0, from).isEmpty());
    }
    // Without energy calculation the energies have no limits; the current
    // sum (a current-sum test calculates no energy) keeps its own.
    const char* const offKeys[] = {"EValidEnergy", "ETheoryEnergy", "EInvalidEnergy"};
    for (const char* key : {"EValidEnergy", "ETheoryEnergy", "EInvalidEnergy", "CurrentSum"}) {
        save.insert(QStringLiteral("%1-lower").arg(QLatin1String(key)), 1.0);
        save.insert(QStringLiteral("%1-upper").arg(QLatin1String(key)), 2.0);
    }
    save.insert(QStringLiteral("voltage-upper"), save.value(QStringLiteral("voltage-lower")).toDouble() + 10.0);
    COMMAND(s, save, "limit", kAny, 10000);
    const QJsonObject after = s.page.OfType(QStringLiteral("limit")).last();
    for (const char* key : offKeys) {
        QCOMPARE(after.value(QStringLiteral("%1-lower").arg(QLatin1String(key))).toDouble(), 0.0);
        QCOMPARE(after.value(QStringLiteral("%1-upper").arg(QLatin1String(key))).toDouble(), 0.0);
    }
    QCOMPARE(after.value(QStringLiteral("CurrentSum-upper")).toDouble(), 2.0);
    QCOMPARE(after.value(QStringLiteral("voltage-upper")).toDouble(),
             save.value(QStringLiteral("voltage-upper")).toDouble());
}

QTEST_GUILESS_MAIN(TestAcceptance)
#include "tst_acceptance.moc"
