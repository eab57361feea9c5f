// The Excel workbook export of the sample store, read back with openpyxl.
#include <QtTest>

#include "ExcelExport.h"
#include "ExcelWorkbook.h"
#include "LoopStall.h"
#include "SampleData.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <limits>
#include <memory>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
// The start time of every store. The statistics expect it back as 2026-01-01 08:00:00, and an end
// time 3726 s later as 09:02:06.
const QDateTime kStart(QDate(2026, 1, 1), QTime(8, 0, 0));
// The bold font colours the reader reports for limit highlighting: red for a value above the upper
// limit, blue for one below the lower limit.
const QString kRed = QStringLiteral("FFFF0000");
const QString kBlue = QStringLiteral("FF0000FF");
// Inputs for nonFiniteValues, which expects the cells holding them to stay empty.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A store with fixed units: voltage in V, current in mA, power in W.
struct Store {
    SampleData data;
    explicit Store(EnumTestMode mode, bool bEnergy = false)
    {
        data.SetTestMode(mode);
        data.SetCalcElectricEnergy(bEnergy);
        // Auto units are turned off from voltage to power so that the fixed units set below hold
        // whatever the size of the values. Internal 220000 thus becomes 220 V in the cells.
        for (int q = TupleVoltage; q <= TuplePower; ++q)
            data.SetAutoUnit(q, false);
        data.SetVoltageUnit(1);
        data.SetCurrentUnit(0);
        data.SetPowerUnit(0);
        data.SetStartTime(kStart);
    }
    // Energies grow with the time: active t/1000 kWh.
    void Sample(double t, double mV, double mA, double w = 100.0)
    {
        // The three energies are t·1e-3, t·1.1e-3 and t·0.1e-3. At t = 3725.25 the active energy
        // is 3.72525, which the sheets test expects in column G.
        data.AddSampleFromFile(t, mV, mA, w, 0.9, 50.0, t * 1e-3, t * 1.1e-3, t * 0.1e-3);
    }
    void Peak(double t, double mV, double mA)
    {
        // Adds a trigger record rather than a sample; only trigger mode shows these on a sheet of
        // their own.
        data.AddPeakFromFile(t, mV, mA, 100.0, 0.9, 50.0, t * 1e-3, t * 1.1e-3, t * 0.1e-3);
    }
    // The three samples most tests use: 220, 221 and 222 V at 500, 600 and
    // 700 mA, the last one after more than an hour.
    void ThreeSamples()
    {
        Sample(0.0, 220000.0, 500.0);
        Sample(1.5, 221000.0, 600.0);
        // 3725.25 s is 1 h 2 min 5.25 s, shown as 01:02:05.250. The earlier two show as 00:00.000
        // and 00:01.500, without hours.
        Sample(3725.25, 222000.0, 700.0);
    }
};

QString Ref(int col, int row1)
{
    // Column letter from a 0-based index, row 1-based: Ref(2, 4) is "C4". Only single letters are
    // formed, which covers the columns these tests name.
    return QChar('A' + col) + QString::number(row1);
}

// The reader: one python3 process for the whole test (starting it is the
// slow part), answering one line of JSON per workbook path.
class Reader
{
public:
    bool Start(QString& error)
    {
        // READ_XLSX_SCRIPT is a path fixed by the build. The script reads one workbook path per
        // line on its stdin.
        mProcess.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(READ_XLSX_SCRIPT)});
        if (!mProcess.waitForStarted(10000)) {
            error = mProcess.errorString();
            return false;
        }
        return true;
    }
    ~Reader()
    {
        // Closing stdin gives the script end of input so it can exit on its own; it is killed only
        // if that takes more than 10 s.
        mProcess.closeWriteChannel();
        if (!mProcess.waitForFinished(10000))
            mProcess.kill();
    }
    QJsonObject Read(const QString& path)
    {
        // One path per line gets exactly one JSON line back, so answers for successive workbooks
        // cannot mix.
        mProcess.write(QFile::encodeName(path) + '\n');
        // A line may arrive in several chunks, so the loop waits until a whole line is buffered.
        // Five minutes without output is taken as failure, and the reader's stderr becomes the
        // error.
        while (!mProcess.canReadLine()) {
            if (!mProcess.waitForReadyRead(300000)) {
                return {{QStringLiteral("error"),
                         QStringLiteral("reader: ") + QString::fromUtf8(mProcess.readAllStandardError())}};
            }
        }
        return QJsonDocument::fromJson(mProcess.readLine()).object();
    }

private:
    QProcess mProcess;
};
// Lets Book::Load reach the single reader process. It is set in initTestCase and cleared before
// the reader is destroyed.
Reader* gReader = nullptr;

// A workbook as read back by openpyxl.
struct Book {
    QJsonArray sheets;
    // Stays -1 when nothing is loaded or the reader gives no count.
    int badNumbers = -1;
    QString error;

    bool Load(const QString& path)
    {
        const QJsonObject root = gReader->Read(path);
        error = root.value(QStringLiteral("error")).toString();
        sheets = root.value(QStringLiteral("sheets")).toArray();
        badNumbers = root.value(QStringLiteral("badNumbers")).toInt(-1);
        // True when the reader reported no error; the sheet list is taken as given.
        return error.isEmpty();
    }
    QStringList Names() const
    {
        QStringList names;
        for (const QJsonValue& s : sheets)
            names << s.toObject().value(QStringLiteral("name")).toString();
        return names;
    }
    QJsonObject Sheet(const QString& name) const
    {
        for (const QJsonValue& s : sheets) {
            if (s.toObject().value(QStringLiteral("name")).toString() == name)
                return s.toObject();
        }
        // An unknown name gives an empty object, so every lookup on it finds no cells and the
        // following checks fail on values.
        return {};
    }
};

QJsonObject Cell(const QJsonObject& sheet, const QString& ref)
{
    // Each sheet's "cells" maps an A1 reference to an object with "v" (the value), "bold" and
    // "color".
    return sheet.value(QStringLiteral("cells")).toObject().value(ref).toObject();
}

QJsonValue Value(const QJsonObject& sheet, const QString& ref)
{
    return Cell(sheet, ref).value(QStringLiteral("v"));
}

bool Has(const QJsonObject& sheet, const QString& ref)
{
    // Distinct from a null value: cells for numbers a workbook cannot hold are left out entirely,
    // and this tells them apart.
    return sheet.value(QStringLiteral("cells")).toObject().contains(ref);
}

// "red", "blue" or "" (no format) of a value cell; anything else verbatim.
QString Colour(const QJsonObject& sheet, const QString& ref)
{
    const QJsonObject cell = Cell(sheet, ref);
    const bool bold = cell.value(QStringLiteral("bold")).toBool();
    const QString color = cell.value(QStringLiteral("color")).toString();
    // Highlighting counts only when the text is bold and coloured. Any other mix is spelled out,
    // so a mismatch shows in the failure message.
    if (bold && color == kRed)
        return QStringLiteral("red");
    if (bold && color == kBlue)
        return QStringLiteral("blue");
    if (!bold && color.isEmpty())
        return QString();
    return QStringLiteral("bold=%1 color=%2").arg(bold).arg(color);
}

bool IsBold(const QJsonObject& sheet, const QString& ref)
{
    return Cell(sheet, ref).value(QStringLiteral("bold")).toBool();
}

// The width of a column (0-based) as Excel stores it, 0 for the default.
// Excel keeps a little padding on top of the width asked for.
double Width(const QJsonObject& sheet, int col)
{
    for (const QJsonValue& w : sheet.value(QStringLiteral("widths")).toArray()) {
        const QJsonObject o = w.toObject();
        // Each entry covers a 1-based range of columns from min to max, hence col + 1; column 0
        // falls in an entry whose min is 1.
        if (o.value(QStringLiteral("min")).toInt() <= col + 1 && col + 1 <= o.value(QStringLiteral("max")).toInt())
            return std::floor(o.value(QStringLiteral("width")).toDouble());
    }
    return 0.0;
}

double Height(const QJsonObject& sheet, int row1)
{
    // Heights are keyed by the row number as a string. A row with no height of its own gives 0.
    return sheet.value(QStringLiteral("heights")).toObject().value(QString::number(row1)).toDouble();
}

int MaxRow(const QJsonObject& sheet)
{
    // The header row counts, so three records give 4.
    return sheet.value(QStringLiteral("maxRow")).toInt();
}

QStringList Entries(const QString& folder)
{
    // Hidden entries are included, so a leftover temporary file whose name starts with a dot would
    // also show up.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QByteArray Contents(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // A short write counts as failure.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Files may grow to a few kilobytes only while it lives, so a large export
// fails on writing.
class SmallFileLimit
{
public:
    SmallFileLimit()
    {
        // Exceeding RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored, the oversized write fails with an error instead, which the export has to
        // handle.
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &mOld);
        rlimit small = mOld;
        // Only the soft limit is lowered, to 64 KiB. The hard limit stays, so the destructor may
        // raise the soft one again.
        small.rlim_cur = 64 * 1024;
        mbActive = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~SmallFileLimit()
    {
        // The limit is restored before the handler, so no write in between can raise SIGXFSZ with
        // the default action back in place.
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }
    bool IsActive() const { return mbActive; }

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
    bool mbActive = false;
};
} // namespace

class TestExcelWorkbook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void sheets_data();
    void sheets();
    void colours_data();
    void colours();
    void statistics_data();
    void statistics();
    void triggerPassFigures();
    void nonFiniteValues();
    void noNegativeZero();
    void historyOnSeveralSheets_data();
    void historyOnSeveralSheets();
    void refused_data();
    void refused();
    void failedWriteKeepsTarget_data();
    void failedWriteKeepsTarget();
    void replacesTarget();
    void inTheBackground_data();
    void inTheBackground();
    void smallWorkbookAtOnce_data();
    void smallWorkbookAtOnce();

private:
    // Exports to a file in the test's folder and reads it back.
    Book Export(const SampleData& data, const QString& name = QStringLiteral("test.xlsx"));

    std::unique_ptr<TestAppFolder> mApp;
    std::unique_ptr<Reader> mReader;
    std::unique_ptr<QTemporaryDir> mDir;
    // The rows a sheet of the test's workbooks holds.
    int miSheetRows = 0;
};

void TestExcelWorkbook::initTestCase()
{
    // An application folder without installation data, shared by the whole test case.
    mApp = std::make_unique<TestAppFolder>(false);
    mReader = std::make_unique<Reader>();
    QString error;
    QVERIFY2(mReader->Start(error), qPrintable(error));
    // Reached only after Start succeeded; QVERIFY2 returns early otherwise and gReader stays null.
    gReader = mReader.get();
    // Read once here. historyOnSeveralSheets lowers it, and cleanup reads it again.
    miSheetRows = ExcelWorkbook::MaxSheetRows();
    // The format's limit: 1,048,576 rows a sheet.
    QCOMPARE(miSheetRows, 1048576);
}

void TestExcelWorkbook::cleanupTestCase()
{
    // Cleared first, so nothing reaches the reader once it is destroyed.
    gReader = nullptr;
    mReader.reset();
}

void TestExcelWorkbook::init()
{
    // A fresh empty folder for each test function, so Entries sees only what that function wrote.
    mDir = std::make_unique<QTemporaryDir>();
    QVERIFY(mDir->isValid());
}

void TestExcelWorkbook::cleanup()
{
    // Undoes any lowering by a test, so the next one exports at the format's limit again.
    miSheetRows = ExcelWorkbook::MaxSheetRows();
    mDir.reset();
}

Book TestExcelWorkbook::Export(const SampleData& data, const QString& name)
{
    Book book;
    QString err;
    const QString path = mDir->filePath(name);
    // Counts as exported only if ExportExcel succeeds and the folder then holds exactly that
    // workbook, with no temporary or half-written file beside it.
    if (!ExcelWorkbook::ExportExcel(data, path, err, miSheetRows))
        book.error = QStringLiteral("export failed: ") + err;
    else if (Entries(mDir->path()) != QStringList{name})
        book.error = QStringLiteral("folder holds ") + Entries(mDir->path()).join(QLatin1Char(','));
    else
        book.Load(path);
    return book;
}

void TestExcelWorkbook::sheets_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("energy");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QVector<double>>("widths");

    // The record sheets' column titles and widths; energy adds three columns. In the current-sum
    // row, width 0 means the sum column keeps the default width.
    const QStringList six{"时间", "电压(V)", "电流(mA)", "功率(W)", "功率因数(PF)", "频率(Hz)"};
    const QStringList nine = six + QStringList{"有效电量(kW·h)", "视在电量(kW·h)", "无功电量(kW·h)"};
    const QVector<double> sixWidths{12, 9, 9, 9, 14, 9};
    const QVector<double> nineWidths = sixWidths + QVector<double>{10, 10, 10};
    const QStringList plain{"历史记录", "统计"};
    // The mode numbers are EnumTestMode values, cast in sheets().
    QTest::newRow("normal") << 1 << false << plain << six << sixWidths;
    QTest::newRow("normal with energy") << 1 << true << plain << nine << nineWidths;
    QTest::newRow("one shot") << 2 << false << plain << six << sixWidths;
    // Only trigger mode adds a trigger sheet, placed between the history and the statistics.
    QTest::newRow("trigger") << 3 << true << QStringList{"历史记录", "触发记录", "统计"} << nine << nineWidths;
    QTest::newRow("current sum") << 4 << false << plain << QStringList{"时间", "电压(V)", "电流(mA)", "电流和(A)"}
                                 << QVector<double>{12, 9, 9, 0};
}

void TestExcelWorkbook::sheets()
{
    QFETCH(int, mode);
    QFETCH(bool, energy);
    QFETCH(QStringList, names);
    QFETCH(QStringList, titles);
    QFETCH(QVector<double>, widths);

    Store s(static_cast<EnumTestMode>(mode), energy);
    s.ThreeSamples();
    // Two trigger records at the times of the second and third samples. Outside trigger mode they
    // produce no sheet.
    s.Peak(1.5, 221000.0, 600.0);
    s.Peak(3725.25, 222000.0, 700.0);
    const Book book = Export(s.data);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QCOMPARE(book.Names(), names);

    // The record sheets: header, then one row per record.
    const QStringList recordSheets = names.mid(0, names.size() - 1);
    for (const QString& name : recordSheets) {
        const QJsonObject sheet = book.Sheet(name);
        const bool bTrigger = name == QStringLiteral("触发记录");
        // Header plus three samples is 4 rows; header plus two trigger records is 3.
        QCOMPARE(MaxRow(sheet), bTrigger ? 3 : 4);
        QCOMPARE(sheet.value(QStringLiteral("maxColumn")).toInt(), titles.size());
        QCOMPARE(Height(sheet, 1), 18.0);
        for (int j = 0; j < titles.size(); ++j) {
            QCOMPARE(Value(sheet, Ref(j, 1)).toString(), titles[j]);
            QVERIFY(IsBold(sheet, Ref(j, 1)));
            QCOMPARE(Width(sheet, j), widths[j]);
        }
        const int last = bTrigger ? 3 : 4;
        // Both kinds of sheet end with the 3725.25 s record.
        QCOMPARE(Value(sheet, Ref(0, last)).toString(), QStringLiteral("01:02:05.250"));
        QCOMPARE(Value(sheet, Ref(1, last)).toDouble(), 222.0);
        QCOMPARE(Value(sheet, Ref(2, last)).toDouble(), 700.0);
        QCOMPARE(Colour(sheet, Ref(0, last)), QString());
        QCOMPARE(Colour(sheet, Ref(1, last)), QString());
        if (!bTrigger) {
            QCOMPARE(Value(sheet, Ref(0, 2)).toString(), QStringLiteral("00:00.000"));
            QCOMPARE(Value(sheet, Ref(0, 3)).toString(), QStringLiteral("00:01.500"));
            QCOMPARE(Value(sheet, Ref(1, 2)).toDouble(), 220.0);
        }
        if (mode == TestModeCurrentSum) // the running sum, in A
            QCOMPARE(Value(sheet, Ref(3, last)).toDouble(), 1.8);
        if (energy) // kWh as stored
            QCOMPARE(Value(sheet, Ref(6, last)).toDouble(), 3.72525);
    }
}

void TestExcelWorkbook::colours_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<int>("column");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<QVector<double>>("voltages");
    QTest::addColumn<QStringList>("colours");
    QTest::addColumn<QStringList>("minMaxAverage");

    const QVector<double> volts{210000, 230000, 235000, 205000, 220000};
    // Limits are in internal units; the cells compare in display units.
    QTest::newRow("voltage in V") << 1 << 1 << 1 << 210000.0 << 230000.0 << volts
                                  << QStringList{"", "", "red", "blue", ""} << QStringList{"blue", "red", ""};
    // The current sum runs 0.5, 1.1, 1.8, 2.4, 2.8 A against 0.6 to 1.1 A.
    QTest::newRow("current sum in A") << 4 << 9 << 3 << 600.0 << 1100.0 << volts
                                      << QStringList{"blue", "", "red", "red", "red"}
                                      << QStringList{"blue", "red", "red"};
    // A lower limit above the upper one switches the limit off: nothing is coloured and the
    // statistics get no pass rows.
    QTest::newRow("inactive limit") << 1 << 1 << 1 << 230000.0 << 210000.0 << volts
                                    << QStringList{"", "", "", "", ""} << QStringList{"", "", ""};
}

void TestExcelWorkbook::colours()
{
    QFETCH(int, mode);
    QFETCH(int, quantity);
    QFETCH(int, column);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(QVector<double>, voltages);
    QFETCH(QStringList, colours);
    QFETCH(QStringList, minMaxAverage);

    Store s(static_cast<EnumTestMode>(mode));
    // quantity is the tuple index whose limit the row sets; column is where that quantity appears
    // on the history sheet.
    s.data.SetLimit(static_cast<SampleTupleIndex>(quantity), {lower, upper});
    const double currents[] = {500, 600, 700, 600, 400};
    // One sample a second, at time i, so record i is in row i + 2.
    for (int i = 0; i < voltages.size(); ++i)
        s.Sample(i, voltages[i], currents[i]);
    const Book book = Export(s.data);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));

    const QJsonObject history = book.Sheet(QStringLiteral("历史记录"));
    for (int i = 0; i < colours.size(); ++i)
        QVERIFY2(Colour(history, Ref(column, i + 2)) == colours[i], qPrintable(Ref(column, i + 2)));
    // Every other column has no limit.
    QCOMPARE(Colour(history, Ref(column == 1 ? 2 : 1, 4)), QString());

    const QJsonObject stats = book.Sheet(QStringLiteral("统计"));
    // With the limit on there are seven labels, so the titles are in row 12 and the minimum in row
    // 13. With it off there are four labels, giving rows 9 and 10.
    const int first = upper > lower ? 13 : 10; // the minimum's row
    for (int k = 0; k < 3; ++k)
        QVERIFY2(Colour(stats, Ref(column, first + k)) == minMaxAverage[k], qPrintable(Ref(column, first + k)));
}

void TestExcelWorkbook::statistics_data()
{
    QTest::addColumn<int>("limitQuantity"); // -1: none
    QTest::addColumn<int>("samples");
    QTest::addColumn<bool>("endTime");
    QTest::addColumn<int>("labelRows");
    QTest::addColumn<int>("failed");

    QTest::newRow("no limit") << -1 << 3 << false << 4 << 0;
    // An energy limit while energy is off, or a time limit, does not count as a limit, so only
    // four labels appear.
    QTest::newRow("energy limit, energy off") << int(TupleEValidEnergy) << 3 << true << 4 << 0;
    QTest::newRow("time limit only") << int(TupleTime) << 3 << false << 4 << 0;
    QTest::newRow("voltage limit") << int(TupleVoltage) << 3 << true << 7 << 1;
    // With no samples the pass rows still appear, but without a pass rate.
    QTest::newRow("voltage limit, no samples") << int(TupleVoltage) << 0 << false << 7 << 0;
}

void TestExcelWorkbook::statistics()
{
    QFETCH(int, limitQuantity);
    QFETCH(int, samples);
    QFETCH(bool, endTime);
    QFETCH(int, labelRows);
    QFETCH(int, failed);

    Store s(TestModeNormal);
    // 219 to 221.5 V: only the 222 V sample is outside.
    if (limitQuantity == TupleVoltage)
        s.data.SetLimit(TupleVoltage, {219000.0, 221500.0});
    else if (limitQuantity >= 0)
        s.data.SetLimit(static_cast<SampleTupleIndex>(limitQuantity), {0.0, 1.0});
    if (endTime)
        s.data.SetEndTime(kStart.addSecs(3726));
    if (samples > 0)
        s.ThreeSamples();
    const Book book = Export(s.data);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    const QJsonObject stats = book.Sheet(QStringLiteral("统计"));

    QStringList labels{"开始时间：", "结束时间：", "总时间：", "样本总数："};
    if (labelRows == 7)
        labels << QStringList{"合格样本数：", "不合格样本数：", "合格率："};
    for (int r = 0; r < labels.size(); ++r) {
        QCOMPARE(Value(stats, Ref(0, r + 1)).toString(), labels[r]);
        QVERIFY(IsBold(stats, Ref(0, r + 1)));
        QCOMPARE(Height(stats, r + 1), 18.0);
        QCOMPARE(Colour(stats, Ref(1, r + 1)), QString());
    }
    // Nothing directly below the labels.
    QVERIFY(!Has(stats, Ref(0, labelRows + 1)));
    QCOMPARE(Value(stats, "B1").toString(), QStringLiteral("2026-01-01 08:00:00"));
    QCOMPARE(Has(stats, "B2"), endTime);
    if (endTime)
        QCOMPARE(Value(stats, "B2").toString(), QStringLiteral("2026-01-01 09:02:06"));
    // The total time comes from the last sample (3725.25 s gives 01:02:05), not from the end time,
    // and is 00:00 without samples.
    QCOMPARE(Value(stats, "B3").toString(), samples ? QStringLiteral("01:02:05") : QStringLiteral("00:00"));
    QCOMPARE(Value(stats, "B4").toInt(), samples);
    if (labelRows == 7) {
        QCOMPARE(Value(stats, "B5").toInt(), samples - failed);
        QCOMPARE(Value(stats, "B6").toInt(), failed);
        // No samples: no pass rate.
        QCOMPARE(Has(stats, "B7"), samples > 0);
        if (samples > 0)
            QCOMPARE(Value(stats, "B7").toDouble(), double(samples - failed) / samples);
    }

    // The table four rows further down: titles, then minimum, maximum, average.
    const int header = labelRows + 5;
    // Column A of the title row is empty because the titles start in column B; the row above is
    // empty too.
    QVERIFY(!Has(stats, Ref(0, header)));
    QVERIFY(!Has(stats, Ref(0, header - 1)));
    const QStringList titles{"电压(V)", "电流(mA)", "功率(W)", "功率因数(PF)", "频率(Hz)"};
    for (int j = 0; j < titles.size(); ++j) {
        QCOMPARE(Value(stats, Ref(j + 1, header)).toString(), titles[j]);
        QVERIFY(IsBold(stats, Ref(j + 1, header)));
    }
    // Five quantity columns only, since energy is off in every row.
    QVERIFY(!Has(stats, Ref(6, header)));
    const QStringList rowLabels{"最小值", "最大值", "平均值"};
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(Value(stats, Ref(0, header + 1 + k)).toString(), rowLabels[k]);
        QVERIFY(IsBold(stats, Ref(0, header + 1 + k)));
        QCOMPARE(Height(stats, header + 1 + k), 18.0);
    }
    QCOMPARE(Height(stats, header), 18.0);
    if (samples > 0) {
        // Voltage minimum 220, maximum 222, average 221 V; current average (500+600+700)/3 = 600
        // mA.
        QCOMPARE(Value(stats, Ref(1, header + 1)).toDouble(), 220.0);
        QCOMPARE(Value(stats, Ref(1, header + 2)).toDouble(), 222.0);
        QCOMPARE(Value(stats, Ref(1, header + 3)).toDouble(), 221.0);
        QCOMPARE(Value(stats, Ref(2, header + 3)).toDouble(), 600.0);
        QCOMPARE(Colour(stats, Ref(1, header + 2)), limitQuantity == TupleVoltage ? QStringLiteral("red") : QString());
    }
    // Columns A to V (0 to 21) are 15 wide, and the next one keeps the default.
    for (int col = 0; col <= 20; ++col)
        QCOMPARE(Width(stats, col), 15.0);
    QCOMPARE(Width(stats, 21), 0.0);
}

void TestExcelWorkbook::triggerPassFigures()
{
    // Every sample is outside the voltage limit, but the pass figures of a
    // trigger test are about its trigger records: one of three is outside.
    Store s(TestModeTrigger);
    s.data.SetLimit(TupleVoltage, {210000.0, 230000.0});
    // 100 samples at 240 V, all outside 210 to 230 V. The current alternates between 0 and 2000 mA
    // in runs of five.
    for (int i = 0; i < 100; ++i)
        s.Sample(i * 0.5, 240000.0, i % 10 < 5 ? 0.0 : 2000.0);
    // Trigger records at 220, 235 and 225 V; only 235 V is outside, and it sits in row 3 of the
    // trigger sheet.
    s.Peak(3.0, 220000.0, 2000.0);
    s.Peak(8.0, 235000.0, 2000.0);
    s.Peak(13.0, 225000.0, 2000.0);

    for (bool recheck : {false, true}) {
        if (recheck) // as after a change of limits
            s.data.RecheckLimits();
        const Book book = Export(s.data, recheck ? QStringLiteral("b.xlsx") : QStringLiteral("a.xlsx"));
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        // Removing the first workbook leaves b.xlsx alone in the folder, as Export requires of the
        // second pass.
        QFile::remove(mDir->filePath(QStringLiteral("a.xlsx")));
        // 100 samples plus the header.
        QCOMPARE(MaxRow(book.Sheet(QStringLiteral("历史记录"))), 101);
        QCOMPARE(MaxRow(book.Sheet(QStringLiteral("触发记录"))), 4);
        const QJsonObject stats = book.Sheet(QStringLiteral("统计"));
        QCOMPARE(Value(stats, "B4").toInt(), 3);
        QCOMPARE(Value(stats, "B5").toInt(), 2);
        QCOMPARE(Value(stats, "B6").toInt(), 1);
        QCOMPARE(Value(stats, "B7").toDouble(), 2.0 / 3.0);
        QCOMPARE(Colour(book.Sheet(QStringLiteral("触发记录")), "B3"), QStringLiteral("red"));
    }
}

void TestExcelWorkbook::nonFiniteValues()
{
    Store s(TestModeNormal);
    // A current limit turns on the seven-label layout of the statistics, so its table rows are 13
    // to 15.
    s.data.SetLimit(TupleCurrent, {0.0, 1000.0});
    s.Sample(0.0, 220000.0, 500.0);
    // The NaN voltage is row 3, the infinite current row 4, and the NaN time and minus-infinite
    // power row 5.
    s.Sample(1.0, kNaN, 500.0);
    s.Sample(2.0, 220000.0, kInf);
    s.Sample(kNaN, 220000.0, 500.0, -kInf);
    const Book book = Export(s.data);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    // No cell holds a number a workbook cannot: those cells stay empty.
    QCOMPARE(book.badNumbers, 0);
    const QJsonObject history = book.Sheet(QStringLiteral("历史记录"));
    QVERIFY(!Has(history, "B3"));
    QVERIFY(!Has(history, "C4"));
    QVERIFY(!Has(history, "A5"));
    QVERIFY(!Has(history, "D5"));
    QCOMPARE(Value(history, "C3").toDouble(), 500.0);
    QCOMPARE(Value(history, "B4").toDouble(), 220.0);
    QCOMPARE(Value(history, "C5").toDouble(), 500.0);
    // The largest and the average current are infinite, the smallest and
    // the average power minus infinite (rows 13 to 15 after seven labels).
    const QJsonObject stats = book.Sheet(QStringLiteral("统计"));
    QVERIFY(!Has(stats, "C14"));
    QVERIFY(!Has(stats, "C15"));
    QVERIFY(!Has(stats, "D13"));
    QVERIFY(!Has(stats, "D15"));
    // The smallest current stays finite at 500, and the frequency average is untouched by the bad
    // values.
    QCOMPARE(Value(stats, "C13").toDouble(), 500.0);
    QCOMPARE(Value(stats, "F15").toDouble(), 50.0);
}

// The reactive energy is the apparent minus the active one: equal energies
// leave a hair below zero, which the tables show as 0.000000. The workbook
// holds 0 there too, in the history and in the statistics; a negative the
// tables show as one stays.
void TestExcelWorkbook::noNegativeZero()
{
    Store s(TestModeNormal, true);
    // The last argument is the reactive energy: a tiny negative, a negative zero, then a real
    // -0.1.
    s.data.AddSampleFromFile(0.0, 220000.0, 500.0, 110.0, 1.0, 50.0, 0.1, 0.1, -2.17e-19);
    s.data.AddSampleFromFile(1.0, 220000.0, 500.0, 110.0, 1.0, 50.0, 0.2, 0.2, -0.0);
    s.data.AddSampleFromFile(2.0, 220000.0, 500.0, 110.0, 1.0, 50.0, 0.3, 0.2, -0.1);
    // Six decimals, at which -2.17e-19 is displayed as 0.000000.
    QCOMPARE(s.data.Precision(TupleEInvalidEnergy), 6);
    const Book book = Export(s.data);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    const QJsonObject history = book.Sheet(QStringLiteral("历史记录"));
    // Column I (index 8) is the reactive energy; rows 2 and 3 must hold a zero without its sign.
    for (const char* ref : {"I2", "I3"}) {
        QCOMPARE(Value(history, ref).toDouble(), 0.0);
        QVERIFY2(!std::signbit(Value(history, ref).toDouble()), ref);
    }
    QCOMPARE(Value(history, "I4").toDouble(), -0.1);
    // Minimum, maximum and average after four label rows and four empty ones.
    const QJsonObject stats = book.Sheet(QStringLiteral("统计"));
    // Four labels put the titles in row 9, so row 10 holds the minimum (-0.1) and row 11 the
    // maximum, which must be an unsigned 0.
    QCOMPARE(Value(stats, "I10").toDouble(), -0.1);
    QCOMPARE(Value(stats, "I11").toDouble(), 0.0);
    QVERIFY(!std::signbit(Value(stats, "I11").toDouble()));
}

void TestExcelWorkbook::historyOnSeveralSheets_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<QStringList>("historySheets");
    QTest::addColumn<QVector<int>>("rows");

    const QString h = QStringLiteral("历史记录");
    // Three records a sheet: 10 samples fill 3, 3, 3 and 1, giving 4, 4, 4 and 2 rows with the
    // header.
    QTest::newRow("10 samples") << 10 << QStringList{h, h + " (2)", h + " (3)", h + " (4)"}
                                << QVector<int>{4, 4, 4, 2};
    // Nine samples fill exactly three sheets, and no empty fourth sheet follows.
    QTest::newRow("9 samples, sheets just full") << 9 << QStringList{h, h + " (2)", h + " (3)"}
                                                 << QVector<int>{4, 4, 4};
    // No samples still gives one history sheet holding its header.
    QTest::newRow("no samples") << 0 << QStringList{h} << QVector<int>{1};
}

void TestExcelWorkbook::historyOnSeveralSheets()
{
    QFETCH(int, samples);
    QFETCH(QStringList, historySheets);
    QFETCH(QVector<int>, rows);

    // Three records a sheet; the trigger records continue the same way.
    miSheetRows = 4;
    Store s(TestModeTrigger);
    for (int i = 0; i < samples; ++i)
        s.Sample(i, 220000.0 + i * 1000.0, 2000.0);
    // Four trigger records give three on the first trigger sheet and one on the second, the last
    // at 6 s.
    for (int i = 0; i < 4; ++i)
        s.Peak(i * 2.0, 220000.0, 2000.0);
    const Book book = Export(s.data);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QCOMPARE(book.Names(), (historySheets + QStringList{"触发记录", "触发记录 (2)", "统计"}));

    // Runs across sheets, so sample k has time k s and voltage 220 + k V wherever it lands.
    int record = 0;
    for (int k = 0; k < historySheets.size(); ++k) {
        const QJsonObject sheet = book.Sheet(historySheets[k]);
        QCOMPARE(MaxRow(sheet), rows[k]);
        QCOMPARE(Value(sheet, "A1").toString(), QStringLiteral("时间"));
        QVERIFY(IsBold(sheet, "A1"));
        QCOMPARE(Width(sheet, 0), 12.0);
        for (int r = 2; r <= rows[k]; ++r, ++record) {
            QCOMPARE(Value(sheet, Ref(0, r)).toString(), SampleData::TimeToStringMs(record));
            QCOMPARE(Value(sheet, Ref(1, r)).toDouble(), 220.0 + record);
        }
    }
    QCOMPARE(record, samples);
    QCOMPARE(MaxRow(book.Sheet(QStringLiteral("触发记录 (2)"))), 2);
    QCOMPARE(Value(book.Sheet(QStringLiteral("触发记录 (2)")), "A2").toString(), QStringLiteral("00:06.000"));
    // In a trigger test the sample count in B4 is the number of trigger records.
    QCOMPARE(Value(book.Sheet(QStringLiteral("统计")), "B4").toInt(), 4);
}

void TestExcelWorkbook::refused_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("err");

    // Mode 0 is refused before any file is made; a missing folder is refused with the system's
    // reason in parentheses.
    QTest::newRow("no test yet") << 0 << "test.xlsx" << "获取需要导出的数据列失败";
    QTest::newRow("missing folder") << 1 << "missing/test.xlsx" << "创建excel表格失败！ (No such file or directory)";
}

void TestExcelWorkbook::refused()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QString, err);

    Store s(static_cast<EnumTestMode>(mode));
    s.ThreeSamples();
    QString error;
    QVERIFY(!ExcelWorkbook::ExportExcel(s.data, mDir->filePath(name), error));
    QCOMPARE(error, err);
    // A refusal leaves nothing behind.
    QCOMPARE(Entries(mDir->path()), QStringList());
}

void TestExcelWorkbook::failedWriteKeepsTarget_data()
{
    QTest::addColumn<bool>("targetIsFolder");
    QTest::newRow("writing fails") << false;
    QTest::newRow("target is a folder") << true;
}

void TestExcelWorkbook::failedWriteKeepsTarget()
{
    QFETCH(bool, targetIsFolder);

    const QString target = mDir->filePath(QStringLiteral("test.xlsx"));
    // A folder at the target's name cannot be replaced by a file, so the export fails after
    // writing.
    if (targetIsFolder)
        QVERIFY(QDir().mkdir(target));
    else
        QVERIFY(WriteFile(target, "the old workbook"));
    Store s(TestModeNormal, true);
    // 20,000 samples with energy are far beyond 64 KiB, so writing runs into the limit.
    for (int i = 0; i < 20000; ++i)
        s.Sample(i, 220000.0, 500.0);

    QString err;
    bool ok = true;
    if (targetIsFolder) {
        ok = ExcelWorkbook::ExportExcel(s.data, target, err);
    } else {
        // The limit lives only around the export and is lifted before the checks below write or
        // read anything.
        SmallFileLimit limit;
        QVERIFY(limit.IsActive());
        ok = ExcelWorkbook::ExportExcel(s.data, target, err);
    }
    QVERIFY(!ok);
    // The reason comes with the failure.
    QVERIFY2(err.startsWith(QStringLiteral("保存EXCEL失败 (")) && err.endsWith(QLatin1Char(')')), qPrintable(err));
    // Nothing half-written is left, and the target is as it was.
    QCOMPARE(Entries(mDir->path()), QStringList{"test.xlsx"});
    if (targetIsFolder)
        QVERIFY(QFileInfo(target).isDir());
    else
        QCOMPARE(Contents(target), QByteArray("the old workbook"));
}

void TestExcelWorkbook::replacesTarget()
{
    Store s(TestModeNormal);
    s.ThreeSamples();
    // With umask 022 a new file gets read and write for the owner and read for everyone else, as
    // the check below expects.
    const mode_t oldMask = ::umask(022);
    // A new workbook is made like any new file, not private.
    const QString fresh = mDir->filePath(QStringLiteral("new.xlsx"));
    // A successful export must leave the error string alone.
    QString err = QStringLiteral("untouched");
    QVERIFY(ExcelWorkbook::ExportExcel(s.data, fresh, err));
    QCOMPARE(err, QStringLiteral("untouched"));
    QCOMPARE(QFileInfo(fresh).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);

    // One that replaces a file keeps that file's permissions.
    const QString target = mDir->filePath(QStringLiteral("test.xlsx"));
    QVERIFY(WriteFile(target, "the old workbook"));
    // An existing target readable by its group but not by others.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup));
    ::umask(oldMask);
    QVERIFY(ExcelWorkbook::ExportExcel(s.data, target, err));
    QCOMPARE(err, QStringLiteral("untouched"));
    QCOMPARE(QFileInfo(target).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
    Book book;
    QVERIFY2(book.Load(target), qPrintable(book.error));
    QCOMPARE(MaxRow(book.Sheet(QStringLiteral("历史记录"))), 4);
    QCOMPARE(Entries(mDir->path()), (QStringList{"new.xlsx", "test.xlsx"}));
}

void TestExcelWorkbook::inTheBackground_data()
{
    QTest::addColumn<QString>("cancel"); // empty: runs to its end
    QTest::newRow("written") << QString();
    QTest::newRow("cancelled while writing records") << QStringLiteral("writing");
    QTest::newRow("cancelled while packing") << QStringLiteral("packing");
    // The program ends: the packing under way is waited for, and what it
    // made is gone when CancelNow returns.
    QTest::newRow("ended while packing") << QStringLiteral("ended");
}

// An export of 20,000 samples leaves the event loop turning; its progress
// moves; the units it began with hold for all its rows; Cancel, at any
// step, leaves the file under its name as it was and nothing beside it.
void TestExcelWorkbook::inTheBackground()
{
    QFETCH(QString, cancel);
    Store s(TestModeNormal, true);
    constexpr int kSamples = 20000;
    for (int i = 0; i < kSamples; ++i)
        s.Sample(i, 220000.0, 500.0);
    const QString target = mDir->filePath(QStringLiteral("test.xlsx"));
    QVERIFY(WriteFile(target, "the old workbook"));

    ExcelExport job(s.data, target);
    QList<int> percents;
    // Progress arrives as percent, rows written and total rows. Changing the voltage unit
    // mid-export checks that the unit taken at the start holds to the last row.
    connect(&job, &ExcelExport::RowsWritten, this, [&](int iPercent, int iWritten, int iTotal) {
        percents << iPercent;
        QCOMPARE(iTotal, kSamples);
        if (iWritten > 0 && iWritten < iTotal) {
            // A unit changed meanwhile reaches no row of this workbook.
            s.data.SetVoltageUnit(0);
            if (cancel == QLatin1String("writing"))
                job.Cancel();
        }
        // All rows written means packing comes next; cancelling here stops the packing.
        if (iWritten == iTotal && cancel == QLatin1String("packing"))
            job.Cancel();
    });
    QSignalSpy finished(&job, &ExcelExport::Finished);
    bool bEndedNow = false;
    // A second handler for the ended case. The zero timer runs CancelNow once this signal has
    // returned, while packing is under way on its thread.
    connect(&job, &ExcelExport::RowsWritten, this, [&](int, int iWritten, int iTotal) {
        if (iWritten != iTotal || cancel != QLatin1String("ended"))
            return;
        // Once the packing has begun on its thread.
        QTimer::singleShot(0, &job, [&] {
            job.CancelNow();
            // CancelNow must finish synchronously: Finished has already been emitted once and only
            // the old target is left when it returns.
            bEndedNow = finished.size() == 1 && Entries(mDir->path()) == QStringList{"test.xlsx"};
        });
    });
    // Records the longest gap between turns of the event loop during the export, which must stay
    // at 250 ms or below.
    LoopStall stall;
    job.Start();
    QVERIFY(finished.wait(120000));
    QCOMPARE(finished.size(), 1);
    QVERIFY2(stall.LongestMs() <= 250, qPrintable(QString::number(stall.LongestMs())));
    // Progress never goes backwards.
    QVERIFY(std::is_sorted(percents.begin(), percents.end()));
    // Waits a little for a second Finished, which must not come.
    QTest::qWait(50); // nothing follows the end
    QCOMPARE(finished.size(), 1);

    // Finished carries whether it succeeded, whether it was cancelled, and the error text.
    const bool bOk = finished.at(0).at(0).toBool();
    const bool bCancelled = finished.at(0).at(1).toBool();
    QCOMPARE(Entries(mDir->path()), QStringList{"test.xlsx"});
    QCOMPARE(bEndedNow, cancel == QLatin1String("ended"));
    if (!cancel.isEmpty()) {
        QVERIFY(!bOk);
        QVERIFY(bCancelled);
        QCOMPARE(Contents(target), QByteArray("the old workbook"));
        return;
    }
    QVERIFY2(bOk, qPrintable(finished.at(0).at(2).toString()));
    QVERIFY(!bCancelled);
    QVERIFY(percents.size() > 3);
    QCOMPARE(percents.last(), 100);
    Book book;
    QVERIFY2(book.Load(target), qPrintable(book.error));
    const QJsonObject history = book.Sheet(QStringLiteral("历史记录"));
    QCOMPARE(MaxRow(history), kSamples + 1);
    QCOMPARE(Value(history, QStringLiteral("B1")).toString(), QStringLiteral("电压(V)"));
    // The last row is still in volts (220) although the unit was changed during the export.
    QCOMPARE(Value(history, Ref(1, kSamples + 1)).toDouble(), 220.0);
}

void TestExcelWorkbook::smallWorkbookAtOnce_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("triggerRecords");
    QTest::addColumn<bool>("atOnce");
    // n records in all are still written at once: n samples, or n - 10 samples plus 10 trigger
    // records. n + 1 samples move to the background.
    const int n = ExcelExport::RecordsAtOnce;
    QTest::newRow("three samples") << int(TestModeNormal) << 3 << 0 << true;
    QTest::newRow("as many samples as written at once") << int(TestModeNormal) << n << 0 << true;
    QTest::newRow("as many records as written at once, trigger test") << int(TestModeTrigger) << n - 10 << 10 << true;
    QTest::newRow("one sample more") << int(TestModeNormal) << n + 1 << 0 << false;
}

// A workbook of at most RecordsAtOnce records (samples and trigger records)
// is written whole inside Start; one of a record more is written while the
// event loop turns.
void TestExcelWorkbook::smallWorkbookAtOnce()
{
    QFETCH(int, mode);
    QFETCH(int, samples);
    QFETCH(int, triggerRecords);
    QFETCH(bool, atOnce);
    Store s(static_cast<EnumTestMode>(mode));
    if (samples == 3)
        s.ThreeSamples();
    else
        for (int i = 0; i < samples; ++i)
            s.Sample(i, 220000.0, 500.0);
    for (int i = 0; i < triggerRecords; ++i)
        s.Peak(i * 2.0, 230000.0, 900.0);
    const QString target = mDir->filePath(QStringLiteral("small.xlsx"));
    ExcelExport job(s.data, target);
    QSignalSpy finished(&job, &ExcelExport::Finished);
    job.Start();
    // Written at once, Finished has already been emitted when Start returns; otherwise it has not
    // been emitted yet.
    QCOMPARE(finished.size(), atOnce ? 1 : 0);
    if (!atOnce)
        QVERIFY(finished.wait(120000));
    QCOMPARE(finished.size(), 1);
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(2).toString()));
    QCOMPARE(Entries(mDir->path()), QStringList{"small.xlsx"});
    Book book;
    QVERIFY2(book.Load(target), qPrintable(book.error));
    // The header plus one row per sample.
    QCOMPARE(MaxRow(book.Sheet(QStringLiteral("历史记录"))), samples + 1);
    if (triggerRecords > 0)
        QCOMPARE(MaxRow(book.Sheet(QStringLiteral("触发记录"))), triggerRecords + 1);
}

QTEST_GUILESS_MAIN(TestExcelWorkbook)
#include "tst_excelworkbook.moc"
