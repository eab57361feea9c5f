// The Excel workbook of a test: the history, the trigger records of a trigger
// test and the statistics, written through libxlsxwriter in its
// constant-memory mode (each row goes to disk when the next one starts, so
// memory does not grow with the number of samples).
#include "ExcelWorkbook.h"

#include "KLeftovers.h"
#include "SampleData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// libxlsxwriter packs the workbook's parts through minizip at zlib's default
// level, and that compression is half the time of a large export. Defined in
// the program, this function comes before minizip's own in the symbol lookup:
// libxlsxwriter's call lands here and goes on to minizip with the fastest
// level, for a workbook about a fifth larger written in about half the time.
// Nothing else in the program uses minizip; an explicit level is kept.
extern "C" int zipOpenNewFileInZip4_64(void* file, const char* filename, const void* zipfi,
                                       const void* extrafieldLocal, unsigned sizeExtrafieldLocal,
                                       const void* extrafieldGlobal, unsigned sizeExtrafieldGlobal,
                                       const char* comment, int method, int level, int raw, int windowBits,
                                       int memLevel, int strategy, const char* password,
                                       unsigned long crcForCrypting, unsigned long versionMadeBy,
                                       unsigned long flagBase, int zip64)
{
    using Open = int (*)(void*, const char*, const void*, const void*, unsigned, const void*, unsigned,
                         const char*, int, int, int, int, int, int, const char*, unsigned long, unsigned long,
                         unsigned long, int);
    static const Open minizipOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "zipOpenNewFileInZip4_64"));
    constexpr int kZipInternalError = -104; // minizip's ZIP_INTERNALERROR
    if (!minizipOpen)
        return kZipInternalError;
    if (level == -1) // Z_DEFAULT_COMPRESSION
        level = 1;   // Z_BEST_SPEED
    return minizipOpen(file, filename, zipfi, extrafieldLocal, sizeExtrafieldLocal, extrafieldGlobal,
                       sizeExtrafieldGlobal, comment, method, level, raw, windowBits, memLevel, strategy, password,
                       crcForCrypting, versionMadeBy, flagBase, zip64);
}

namespace {

constexpr double kRowHeight = 18.0;
constexpr double kStatisticsWidth = 15.0;
constexpr int kStatisticsLastColumn = 20; // A to U

// Width of a record sheet's column by its quantity; 0 keeps the default.
constexpr double kColumnWidths[TupleCount] = {12, 9, 9, 9, 14, 9, 10, 10, 10, 0};

struct WorkbookFree {
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using Workbook = std::unique_ptr<lxw_workbook, WorkbookFree>;

struct Formats {
    lxw_format* bold = nullptr;
    lxw_format* below = nullptr; // under the lower bound of an active limit
    lxw_format* above = nullptr; // over the upper bound of an active limit
};

// One exported column: its quantity, title and limit in display units, and
// the factor of its display unit.
struct Column {
    int q = 0;
    QString title;
    double lower = 0.0;
    double upper = 0.0;
    bool bLimit = false; // a limit is active when upper > lower
    // A stored value divided by this is the value shown. The units are taken
    // when the workbook begins: a unit changed while it is written does not
    // reach half of its rows.
    double scale = 1.0;
    // The decimals the tables show the column with: a value they show as 0
    // is written as 0, not as the hair below zero it may be.
    int iDecimals = 0;
};

QString WithReason(const QString& text, const QString& reason)
{
    return reason.isEmpty() ? text : text + QStringLiteral(" (") + reason + QStringLiteral(")");
}

QString SystemReason(int iErrno)
{
    return QString::fromLocal8Bit(std::strerror(iErrno));
}

void WriteString(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const QString& text,
                 lxw_format* format = nullptr)
{
    const QByteArray utf8 = text.toUtf8();
    worksheet_write_string(sheet, row, col, utf8.constData(), format);
}

// A value cell, coloured by its column's limit. A workbook cannot hold NaN
// or an infinity as a number, so such a cell stays empty.
void WriteValue(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, double value, const Column& column,
                const Formats& formats)
{
    if (!std::isfinite(value))
        return;
    lxw_format* format = nullptr;
    if (column.bLimit) {
        if (value > column.upper)
            format = formats.above;
        else if (value < column.lower)
            format = formats.below;
    }
    worksheet_write_number(sheet, row, col, SampleData::ShownValue(value, column.iDecimals), format);
}

// The sheets for n records: the name alone, then "name (2)", "name (3)", ...
// as each sheet fills up. An empty list still gets its one sheet.
bool AddSheets(lxw_workbook* workbook, const QString& name, size_t n, int iRecordsPerSheet,
               std::vector<lxw_worksheet*>& sheets)
{
    const size_t perSheet = static_cast<size_t>(iRecordsPerSheet);
    const size_t count = std::max<size_t>(1, (n + perSheet - 1) / perSheet);
    for (size_t i = 0; i < count; ++i) {
        const QString sheetName = i == 0 ? name : QStringLiteral("%1 (%2)").arg(name).arg(i + 1);
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.toUtf8().constData());
        if (!sheet)
            return false;
        sheets.push_back(sheet);
    }
    return true;
}

// The workbook is written under a temporary name beside the target and put
// in its place by a rename once it is complete: the target is then either
// the whole new workbook or what it was before.
class TargetFile
{
public:
    explicit TargetFile(const QString& fileName)
        : mTarget(QFile::encodeName(QFileInfo(fileName).absoluteFilePath()))
    {
    }
    ~TargetFile()
    {
        if (!mTemp.isEmpty())
            ::unlink(mTemp.constData());
    }
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    // Creates the empty temporary file. It is made like any new file (the
    // user's umask applies), not private as a temporary file usually is, and
    // stays locked while it is written: an export killed meanwhile leaves it
    // for the next export into the folder to remove (KLeftovers).
    bool Create(QString& reason)
    {
        const QFileInfo target(QFile::decodeName(mTarget));
        mLock = KLeftovers::CreateLocked([&] {
            return target.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp")
                                                     .arg(target.fileName())
                                                     .arg(QRandomGenerator::global()->generate(), 0, 36));
        });
        if (!mLock.IsValid()) {
            reason = SystemReason(mLock.Error());
            return false;
        }
        mTemp = QFile::encodeName(mLock.Path());
        return true;
    }
    const QByteArray& TempPath() const { return mTemp; }
    QByteArray Folder() const { return QFile::encodeName(QFileInfo(QFile::decodeName(mTarget)).absolutePath()); }

    // The written workbook on the disk before it takes the name.
    bool Sync(QString& reason) const
    {
        const int fd = ::open(mTemp.constData(), O_RDONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && ::fsync(fd) == 0;
        const int syncErrno = errno;
        if (fd >= 0)
            ::close(fd);
        if (!ok)
            reason = SystemReason(syncErrno);
        return ok;
    }

    // Puts the written workbook in place. A file it replaces passes its
    // permissions on.
    bool Commit(QString& reason)
    {
        struct stat old;
        if (::stat(mTarget.constData(), &old) == 0 && S_ISREG(old.st_mode))
            ::chmod(mTemp.constData(), old.st_mode & 07777);
        if (std::rename(mTemp.constData(), mTarget.constData()) != 0) {
            reason = SystemReason(errno);
            return false;
        }
        mTemp.clear();
        return true;
    }

private:
    QByteArray mTarget;
    KLeftovers::LockedFile mLock;
    QByteArray mTemp;
};
} // namespace


// Everything one workbook holds between its steps.
struct ExcelWorkbook::Impl {
    Impl(const SampleData& data, const QString& fileName, int iSheetRows)
        : store(data)
        , target(fileName)
        , iRecordsPerSheet(std::max(2, std::min(iSheetRows, ExcelWorkbook::MaxSheetRows())) - 1)
    {
    }

    // One list of records and the sheets it fills.
    struct List {
        bool bSamples = true;
        int iTotal = 0;
        std::vector<lxw_worksheet*> sheets;
    };

    const SampleData& store;
    TargetFile target;
    // Rows 1 and on of a sheet's worth of records.
    const int iRecordsPerSheet;
    QByteArray tmpDir;
    Workbook workbook;
    Formats formats;
    std::vector<Column> columns;
    std::vector<List> lists; // the history, then the trigger records
    std::vector<lxw_worksheet*> allSheets;
    size_t iList = 0; // where WriteRecords goes on
    int iNext = 0;
    int iWritten = 0;
    int iTotal = 0;

    void WriteHeader(const List& list);
    void WriteRecord(const List& list, int i);
    void WriteStatistics(lxw_worksheet* statistics, bool bTrigger);
};

void ExcelWorkbook::Impl::WriteHeader(const List& list)
{
    for (lxw_worksheet* sheet : list.sheets) {
        worksheet_set_row(sheet, 0, kRowHeight, nullptr);
        for (size_t j = 0; j < columns.size(); ++j) {
            const lxw_col_t col = static_cast<lxw_col_t>(j);
            WriteString(sheet, 0, col, columns[j].title, formats.bold);
            if (kColumnWidths[columns[j].q] > 0)
                worksheet_set_column(sheet, col, col, kColumnWidths[columns[j].q], nullptr);
        }
    }
}

// One record in its row: the time as text and the values as numbers.
void ExcelWorkbook::Impl::WriteRecord(const List& list, int i)
{
    const int perSheet = iRecordsPerSheet;
    lxw_worksheet* sheet = list.sheets[static_cast<size_t>(i / perSheet)];
    const lxw_row_t row = static_cast<lxw_row_t>(i % perSheet + 1);
    const SampleTuple record = store.Record(i, list.bSamples);
    for (size_t j = 0; j < columns.size(); ++j) {
        const lxw_col_t col = static_cast<lxw_col_t>(j);
        if (columns[j].q == TupleTime) {
            if (std::isfinite(SampleData::TimeOf(record)))
                WriteString(sheet, row, col, SampleData::TimeToStringMs(SampleData::TimeOf(record)));
        } else {
            WriteValue(sheet, row, col, SampleData::RecordValueOriginal(record, columns[j].q) / columns[j].scale,
                       columns[j], formats);
        }
    }
}

// The label rows, four empty rows, then the minimum, maximum and average of
// every exported quantity after the time.
void ExcelWorkbook::Impl::WriteStatistics(lxw_worksheet* statistics, bool bTrigger)
{
    lxw_row_t row = 0;
    const auto labelRow = [&](const char* pszLabel) {
        worksheet_set_row(statistics, row, kRowHeight, nullptr);
        WriteString(statistics, row, 0, tr(pszLabel), formats.bold);
    };
    const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    labelRow(QT_TR_NOOP("开始时间："));
    WriteString(statistics, row++, 1, store.StartTime().toString(timeFormat));
    labelRow(QT_TR_NOOP("结束时间："));
    WriteString(statistics, row++, 1, store.EndTime().toString(timeFormat));
    labelRow(QT_TR_NOOP("总时间："));
    WriteString(statistics, row++, 1, SampleData::TimeToString(store.EffectiveTestTime(), false));
    // In a trigger test the records are the trigger records, and so are the
    // violations the pass figures count.
    const int iRecords = store.Count(!bTrigger);
    labelRow(QT_TR_NOOP("样本总数："));
    worksheet_write_number(statistics, row++, 1, iRecords, nullptr);
    const bool bAnyLimit = std::any_of(columns.begin() + 1, columns.end(), [](const Column& c) { return c.bLimit; });
    if (bAnyLimit) {
        const int iFailed = std::min(store.ExceedRecordCount(), iRecords);
        const int iPassed = iRecords - iFailed;
        labelRow(QT_TR_NOOP("合格样本数："));
        worksheet_write_number(statistics, row++, 1, iPassed, nullptr);
        labelRow(QT_TR_NOOP("不合格样本数："));
        worksheet_write_number(statistics, row++, 1, iFailed, nullptr);
        // No records, no pass rate: the cell stays empty.
        labelRow(QT_TR_NOOP("合格率："));
        if (iRecords > 0)
            worksheet_write_number(statistics, row, 1, static_cast<double>(iPassed) / iRecords, nullptr);
        ++row;
    }
    row += 4;
    worksheet_set_row(statistics, row, kRowHeight, nullptr);
    for (size_t j = 1; j < columns.size(); ++j)
        WriteString(statistics, row, static_cast<lxw_col_t>(j), columns[j].title, formats.bold);
    ++row;
    const char* const rowLabels[3] = {QT_TR_NOOP("最小值"), QT_TR_NOOP("最大值"), QT_TR_NOOP("平均值")};
    for (int k = 0; k < 3; ++k) {
        labelRow(rowLabels[k]);
        for (size_t j = 1; j < columns.size(); ++j) {
            const auto q = static_cast<SampleTupleIndex>(columns[j].q);
            const double value = k == 0 ? store.MinMax(q).first.second
                                 : k == 1 ? store.MinMax(q).second.second
                                          : store.Average(q);
            WriteValue(statistics, row, static_cast<lxw_col_t>(j), value, columns[j], formats);
        }
        ++row;
    }
    worksheet_set_column(statistics, 0, kStatisticsLastColumn, kStatisticsWidth, nullptr);
}

int ExcelWorkbook::MaxSheetRows()
{
    return static_cast<int>(LXW_ROW_MAX);
}

ExcelWorkbook::ExcelWorkbook(const SampleData& store, const QString& fileName, int iSheetRows)
    : d(std::make_unique<Impl>(store, fileName, iSheetRows))
{
}

ExcelWorkbook::~ExcelWorkbook() = default;

int ExcelWorkbook::RecordsWritten() const
{
    return d->iWritten;
}

int ExcelWorkbook::RecordsTotal() const
{
    return d->iTotal;
}

bool ExcelWorkbook::Begin(QString& err)
{
    const SampleData& store = d->store;
    // The exported quantities, by test mode.
    std::vector<int> quantities;
    switch (store.TestMode()) {
    case TestModeNormal:
    case TestModeOneShot:
    case TestModeTrigger:
        for (int q = TupleTime; q <= (store.IsCalcElectricEnergy() ? TupleEInvalidEnergy : TupleFrequency); ++q)
            quantities.push_back(q);
        break;
    case TestModeCurrentSum:
        quantities = {TupleTime, TupleVoltage, TupleCurrent, TupleCurrentSum};
        break;
    default:
        break;
    }
    if (quantities.empty()) {
        err = tr("获取需要导出的数据列失败");
        return false;
    }

    QString reason;
    if (!d->target.Create(reason)) {
        err = WithReason(tr("创建excel表格失败！"), reason);
        return false;
    }
    // The sheets' working files go beside the target too, not into a /tmp
    // that may live in memory.
    d->tmpDir = d->target.Folder();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = d->tmpDir.data();
    d->workbook.reset(workbook_new_opt(d->target.TempPath().constData(), &options));
    if (!d->workbook) {
        err = tr("创建excel表格失败！");
        return false;
    }
    lxw_workbook* workbook = d->workbook.get();

    Formats& formats = d->formats;
    formats.bold = workbook_add_format(workbook);
    format_set_bold(formats.bold);
    formats.below = workbook_add_format(workbook);
    format_set_bold(formats.below);
    format_set_font_color(formats.below, 0x0000FF);
    formats.above = workbook_add_format(workbook);
    format_set_bold(formats.above);
    format_set_font_color(formats.above, 0xFF0000);

    const bool bTrigger = store.TestMode() == TestModeTrigger;
    d->lists.resize(bTrigger ? 2 : 1);
    d->lists[0].bSamples = true;
    d->lists[0].iTotal = store.Count(true);
    if (!AddSheets(workbook, tr("历史记录"), static_cast<size_t>(d->lists[0].iTotal), d->iRecordsPerSheet,
                   d->lists[0].sheets)) {
        err = tr("历史记录表创建失败");
        return false;
    }
    if (bTrigger) {
        d->lists[1].bSamples = false;
        d->lists[1].iTotal = store.Count(false);
        if (!AddSheets(workbook, tr("触发记录"), static_cast<size_t>(d->lists[1].iTotal), d->iRecordsPerSheet,
                       d->lists[1].sheets)) {
            err = tr("触发记录表创建失败");
            return false;
        }
    }
    lxw_worksheet* statistics = workbook_add_worksheet(workbook, tr("统计").toUtf8().constData());
    if (!statistics) {
        err = tr("统计表创建失败");
        return false;
    }

    // The store shows a quantity as its stored value divided by the factor
    // of the quantity's display unit: the factor in force now.
    constexpr double kProbe = 1000.0;
    for (int q : quantities) {
        Column column;
        column.q = q;
        column.title = store.TupleTitle(q, true);
        const std::pair<double, double> limit = store.Limit(static_cast<SampleTupleIndex>(q));
        column.lower = limit.first;
        column.upper = limit.second;
        column.bLimit = column.upper > column.lower;
        column.scale = q == TupleTime ? 1.0 : kProbe / store.ToDisplayUnit(kProbe, q);
        column.iDecimals = store.Precision(q);
        d->columns.push_back(column);
    }

    for (const Impl::List& list : d->lists) {
        d->WriteHeader(list);
        d->iTotal += list.iTotal;
        d->allSheets.insert(d->allSheets.end(), list.sheets.begin(), list.sheets.end());
    }
    d->allSheets.push_back(statistics);
    d->WriteStatistics(statistics, bTrigger);
    return true;
}

bool ExcelWorkbook::WriteRecords(int iRecords)
{
    for (int n = 0; n < iRecords && d->iList < d->lists.size();) {
        const Impl::List& list = d->lists[d->iList];
        if (d->iNext >= list.iTotal) {
            ++d->iList;
            d->iNext = 0;
            continue;
        }
        d->WriteRecord(list, d->iNext++);
        ++d->iWritten;
        ++n;
    }
    return d->iWritten < d->iTotal;
}

bool ExcelWorkbook::Close(QString& err)
{
    // The rows went into the sheets' working files, and libxlsxwriter does
    // not look at those writes: a full disk would give a cut sheet in a
    // workbook reported as written.
    for (lxw_worksheet* sheet : d->allSheets) {
        if (!sheet->optimize_tmpfile)
            continue;
        errno = 0;
        const bool bFlushed = std::fflush(sheet->optimize_tmpfile) == 0;
        const int flushErrno = errno;
        if (!bFlushed || std::ferror(sheet->optimize_tmpfile)) {
            err = WithReason(tr("保存EXCEL失败"), SystemReason(flushErrno != 0 ? flushErrno : EIO));
            return false;
        }
    }
    d->allSheets.clear();

    // workbook_close writes the file and frees the workbook either way.
    const lxw_error result = workbook_close(d->workbook.release());
    if (result != LXW_NO_ERROR) {
        err = WithReason(tr("保存EXCEL失败"), QString::fromUtf8(lxw_strerror(result)));
        return false;
    }
    QString reason;
    if (!d->target.Sync(reason)) {
        err = WithReason(tr("保存EXCEL失败"), reason);
        return false;
    }
    return true;
}

bool ExcelWorkbook::Commit(QString& err)
{
    QString reason;
    if (!d->target.Commit(reason)) {
        err = WithReason(tr("保存EXCEL失败"), reason);
        return false;
    }
    return true;
}

bool ExcelWorkbook::ExportExcel(const SampleData& store, const QString& fileName, QString& err, int iSheetRows)
{
    ExcelWorkbook book(store, fileName, iSheetRows);
    if (!book.Begin(err))
        return false;
    while (book.WriteRecords(std::numeric_limits<int>::max())) {
    }
    return book.Close(err) && book.Commit(err);
}
