// The report document of the print dialog: the templates filled from the
// dialog's controls and the sample store, the chart images and the history,
// written into the working folder a piece at a time.
#include "WidgetPrintSetDocument.h"

#include "KCurveChart.h"
#include "SampleData.h"
#include "WidgetPrintSet.h"
#include "QtKLog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <algorithm>

namespace {

const QString kEnd = QStringLiteral("\r\n");

// Writes the text as UTF-8 without a byte-order mark; false when the file
// cannot be written whole.
bool WriteTextFile(QString strPath, QString strText)
{
    QFile file(strPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = strText.toUtf8();
    const bool bWritten = file.write(bytes) == bytes.size();
    file.close();
    return bWritten && file.error() == QFile::NoError;
}

// Outside text as it must appear in the HTML: the five markup characters as
// character references.
QString Escaped(const QString& strText)
{
    QString text = strText.toHtmlEscaped();
    text.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return text;
}

// A local file as an address the converter reads whatever its name holds
// (blanks, Chinese, '#', '%').
QString FileAddress(const QString& strPath)
{
    return Escaped(QUrl::fromLocalFile(strPath).toString(QUrl::FullyEncoded));
}

// Quantities of both tables for the test mode; empty when no test ran.
std::vector<int> ReportColumns(EnumTestMode mode, bool bEnergy)
{
    switch (mode) {
    case TestModeNormal:
    case TestModeOneShot:
    case TestModeTrigger:
        return bEnergy ? std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8} : std::vector<int>{0, 1, 2, 3, 4, 5};
    case TestModeCurrentSum:
        return {0, 1, 2, 9};
    default:
        return {};
    }
}

QString JoinEscaped(const QStringList& lines)
{
    QStringList escaped;
    for (const QString& line : lines)
        escaped << Escaped(line);
    return escaped.join(QStringLiteral("<br/>"));
}

void AppendCell(QString& out, const QString& strColour, const QString& strText)
{
    out += QLatin1String("<td style='color:");
    out += strColour;
    out += QLatin1String("'>");
    out += strText;
    out += QLatin1String("</td>");
    out += kEnd;
}

QString WriteFailed()
{
    return WidgetPrintSet::tr("报告文件写入失败！");
}

} // namespace

QString ReportDocument::ValueFormat::Text(double db) const
{
    return SampleData::ValueText(db, iPrecision);
}

const QString& ReportDocument::ValueFormat::Colour(double db) const
{
    if (bLimit && db > limit.second)
        return strUpper;
    if (bLimit && db < limit.first)
        return strLower;
    return strNormal;
}

ReportDocument::ReportDocument(Inputs inputs, const SampleData& store, QString strWorkFolder, int iPagesPerChunk)
    : mIn(std::move(inputs))
    , mStore(store)
    , mstrWork(std::move(strWorkFolder))
    , miPagesPerChunk(std::max(1, iPagesPerChunk))
    , mImageFiles(std::make_unique<ReportImages>())
{
    // The history's size is known from the start, so the progress only
    // moves forward.
    mbSamples = mStore.TestMode() != TestModeTrigger;
    miRecords = mIn.bHistory ? mStore.Count(mbSamples) : 0;
    miPages = (miRecords + WidgetPrintSet::HistoryRowsPerPage - 1) / WidgetPrintSet::HistoryRowsPerPage;
}

int ReportDocument::PiecesTotal() const
{
    // The folder, the charts, the first page, the history's pages, the
    // header and footer, and the chart images written.
    return 1 + mIn.charts.size() + 1 + miPages + 1 + 1;
}

ReportDocument::Result ReportDocument::Next(QString& strErr)
{
    bool bOk = true;
    switch (mStage) {
    case Stage::Prepare:
        bOk = Prepare(strErr);
        mStage = mIn.charts.isEmpty() ? Stage::FirstPage : Stage::Charts;
        break;
    case Stage::Charts:
        bOk = SaveChart(strErr);
        if (mImages.size() == mIn.charts.size())
            mStage = Stage::FirstPage;
        break;
    case Stage::FirstPage:
        bOk = FirstPage(strErr);
        // Without history pages the first page is the whole main file.
        if (bOk && miPages == 0)
            bOk = CloseChunk(strErr);
        mStage = miPages == 0 ? Stage::Headings : Stage::History;
        break;
    case Stage::History:
        bOk = HistoryPage(strErr);
        if (bOk && (miPage == miPages || miPage % miPagesPerChunk == 0))
            bOk = CloseChunk(strErr);
        if (miPage == miPages)
            mStage = Stage::Headings;
        break;
    case Stage::Headings:
        bOk = WriteHeadings(strErr);
        mStage = Stage::Images;
        break;
    case Stage::Images:
        if (mImageFiles->Busy())
            return Result::More;
        if (mImageFiles->Failed()) {
            strErr = WidgetPrintSet::tr("曲线图片保存失败打开失败！");
            bOk = false;
        }
        mStage = Stage::Done;
        break;
    case Stage::Done:
        return Result::Done;
    }
    if (!bOk) {
        mChunk.close();
        mStage = Stage::Done;
        return Result::Failed;
    }
    ++miDone;
    return mStage == Stage::Done ? Result::Done : Result::More;
}

bool ReportDocument::Prepare(QString& strErr)
{
    mbMadeFolder = !QFileInfo::exists(mstrWork);
    if (!QDir().mkpath(mstrWork)) {
        strErr = WriteFailed();
        return false;
    }
    // The style sheet and anything else the templates bring along.
    const QDir work(mstrWork);
    const QDir templateDir(mIn.strTemplateFolder);
    for (const QString& name : templateDir.entryList(QDir::Files)) {
        if (name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
            continue;
        QFile::remove(work.filePath(name));
        if (QFile::copy(templateDir.filePath(name), work.filePath(name)))
            mCopies << work.filePath(name);
    }
    for (const QString& name : work.entryList({QStringLiteral("main-*.html")}, QDir::Files))
        QFile::remove(work.filePath(name));
    mstrLogo = LogoElement();
    if (!mstrLogo.isEmpty())
        mCopies << work.filePath(QStringLiteral("logo.png"));
    mstrHeaderLines = JoinEscaped(mIn.headerLines);
    mstrLeftFooter = JoinEscaped(mIn.leftFooter);
    mstrRightFooter = JoinEscaped(mIn.rightFooter);
    // The body goes where the main template holds its placeholder (the
    // first, should there be more; the others stay empty).
    const QString placeholder = QStringLiteral("<bodyPlaceHolder />");
    const int at = mIn.strMainTemplate.indexOf(placeholder);
    mstrMainHead = at < 0 ? mIn.strMainTemplate : mIn.strMainTemplate.left(at);
    mstrMainTail = at < 0 ? QString() : mIn.strMainTemplate.mid(at + placeholder.size());
    mstrMainTail.remove(placeholder);
    FillHeadings(mstrMainHead);
    FillHeadings(mstrMainTail);
    return true;
}

// The logo fitted into 200 x 80, from a copy in the working folder: the
// converter reads files of that folder only.
QString ReportDocument::LogoElement() const
{
    const QString path = mIn.strLogoPath.trimmed();
    if (path.isEmpty())
        return QString();
    QImage image;
    if (!image.load(path)) {
        qDebug() << WidgetPrintSet::tr("LOGO图片打开失败！");
        return QString();
    }
    const QString copy = QDir(mstrWork).filePath(QStringLiteral("logo.png"));
    if (!image.save(copy)) {
        qDebug().noquote() << WidgetPrintSet::tr("LOGO图片打开失败！") << QtKLog::Excerpt(copy);
        return QString();
    }
    const double rh = image.height() / 80.0;
    const double rw = image.width() / 200.0;
    const int width = rh > rw ? static_cast<int>(image.width() / rh) : 200;
    const int height = rh > rw ? 80 : static_cast<int>(image.height() / rw);
    return QStringLiteral("<img src='") + FileAddress(copy) + QStringLiteral("' width='") + QString::number(width) +
           QStringLiteral("' height='") + QString::number(height) + QStringLiteral("' />");
}

// Charts in pairs; an odd last one spans the page's width.
bool ReportDocument::SaveChart(QString& strErr)
{
    const int i = mImages.size();
    const int count = mIn.charts.size();
    KCurveChart* chart = mIn.charts.at(i);
    const bool bWide = count % 2 == 1 && i == count - 1;
    const QString path = QDir(mstrWork).filePath(QStringLiteral("%1.png").arg(chart->graphId()));
    if (!mImageFiles->Add(chart->RenderImage(bWide ? QSize(1000, 300) : QSize(500, 300)), path)) {
        strErr = WidgetPrintSet::tr("曲线图片保存失败打开失败！");
        return false;
    }
    mImages << path;
    return true;
}

QStringList ReportDocument::SummaryLines() const
{
    const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const int count = mStore.Count(mStore.TestMode() != TestModeTrigger);
    QStringList lines;
    lines << WidgetPrintSet::tr("开始时间：%1")
                 .arg(mStore.StartTime().isValid() ? mStore.StartTime().toString(timeFormat) : QString())
          << WidgetPrintSet::tr("结束时间：%1")
                 .arg(mStore.EndTime().isValid() ? mStore.EndTime().toString(timeFormat) : QString())
          << WidgetPrintSet::tr("总时间：%1").arg(SampleData::TimeToString(mStore.EffectiveTestTime(), false))
          << WidgetPrintSet::tr("样本总数：%1").arg(count);
    bool bAnyLimit = false;
    for (int q = 1; q < TupleCount; ++q) {
        const std::pair<double, double> limit = mStore.Limit(static_cast<SampleTupleIndex>(q));
        bAnyLimit = bAnyLimit || limit.second > limit.first;
    }
    if (bAnyLimit) {
        const int fail = mStore.ExceedRecordCount();
        const int pass = count - fail;
        lines << WidgetPrintSet::tr("合格样本数：%1").arg(pass) << WidgetPrintSet::tr("不合格样本数：%1").arg(fail);
        if (pass + fail > 0) {
            lines << WidgetPrintSet::tr("合格率：%1%").arg(QString::number(100.0 * pass / (pass + fail), 'f', 2));
        } else {
            // No records: no rate, and no percent sign after the dash.
            QString line = WidgetPrintSet::tr("合格率：%1%").arg(QStringLiteral("-"));
            if (line.endsWith(QLatin1Char('%')))
                line.chop(1);
            lines << line;
        }
    }
    return lines;
}

// Title, summary, charts and statistics; what the history needs of the store
// besides its records is taken here, once.
bool ReportDocument::FirstPage(QString& strErr)
{
    const EnumTestMode mode = mStore.TestMode();
    mColumns = ReportColumns(mode, mIn.bEnergy);
    if (mColumns.empty()) {
        strErr = WidgetPrintSet::tr("获取需要导出的数据列失败");
        return false;
    }
    // The store shows a quantity as its stored value divided by the factor
    // of the quantity's display unit.
    constexpr double kProbe = 1000.0;
    for (int q = 0; q < TupleCount; ++q) {
        ValueFormat& format = mFormats[static_cast<size_t>(q)];
        format.iPrecision = mStore.Precision(q);
        format.limit = mStore.Limit(static_cast<SampleTupleIndex>(q));
        format.bLimit = q > 0 && format.limit.second > format.limit.first;
        format.scale = q == TupleTime ? 1.0 : kProbe / mStore.ToDisplayUnit(kProbe, q);
        format.strNormal = SampleData::NormalColor().name();
        format.strUpper = SampleData::ExceedColorUpper().name();
        format.strLower = SampleData::ExceedColorLower().name();
    }

    QString body;
    body += QStringLiteral("<h1>") + Escaped(mIn.strTitle) + QStringLiteral("</h1>") + kEnd;
    const QStringList summary = SummaryLines();
    for (int i = 0; i < summary.size(); ++i)
        body += QStringLiteral("<div class='%1'>").arg(QLatin1String(i % 2 == 0 ? "divLeft" : "divRight")) +
                Escaped(summary.at(i)) + QStringLiteral("</div>") + kEnd;
    body += QStringLiteral("<br/>") + kEnd;
    for (int i = 0; i < mImages.size(); ++i) {
        const bool bRow = mImages.size() % 2 == 1 && i == mImages.size() - 1;
        body += QStringLiteral("<div class='") + QLatin1String(bRow ? "chartImgDivRow" : "chartImgDiv") +
                QStringLiteral("'><img src='") + FileAddress(mImages.at(i)) +
                QStringLiteral("' width='100%' /></div>") + kEnd;
    }
    body += QStringLiteral("<br/>") + kEnd;

    body += QStringLiteral("<table class='historyTable'><thead><tr>") + kEnd;
    for (int q : mColumns)
        body += QStringLiteral("<th>") + (q == 0 ? QString() : Escaped(mStore.TupleTitle(q, true))) +
                QStringLiteral("</th>") + kEnd;
    body += QStringLiteral("</tr></thead><tbody>") + kEnd;
    static const char* const labels[] = {QT_TRANSLATE_NOOP("WidgetPrintSet", "最小值"),
                                         QT_TRANSLATE_NOOP("WidgetPrintSet", "最大值"),
                                         QT_TRANSLATE_NOOP("WidgetPrintSet", "平均值")};
    for (int row = 0; row < 3; ++row) {
        body += QStringLiteral("<tr>") + kEnd + QStringLiteral("<td >") + Escaped(WidgetPrintSet::tr(labels[row])) +
                QStringLiteral("</td>") + kEnd;
        for (int q : mColumns) {
            if (q == 0)
                continue;
            const SampleTupleIndex index = static_cast<SampleTupleIndex>(q);
            const MinMaxEntry minMax = mStore.MinMax(index);
            const double value =
                row == 0 ? minMax.first.second : row == 1 ? minMax.second.second : mStore.Average(index);
            const ValueFormat& format = mFormats[static_cast<size_t>(q)];
            AppendCell(body, format.Colour(value), format.Text(value));
        }
        body += QStringLiteral("</tr>") + kEnd;
    }
    body += QStringLiteral("</tbody></table>") + kEnd;
    body += QStringLiteral("<br />") + kEnd;

    // The history: tables of one page each, each with its own header row.
    mstrHistoryHead = QStringLiteral("<table class='historyTable'><thead><tr>") + kEnd +
                      QStringLiteral("<th></th>") + kEnd;
    for (int q : mColumns) {
        if (q == 0 && mode == TestModeOneShot)
            continue;
        mHistoryColumns.push_back(q);
        mstrHistoryHead +=
            QStringLiteral("<th>") + Escaped(mStore.TupleTitle(q, true)) + QStringLiteral("</th>") + kEnd;
    }
    mstrHistoryHead += QStringLiteral("</tr></thead><tbody>") + kEnd;
    return OpenChunk(strErr) && Write(body, strErr);
}

bool ReportDocument::HistoryPage(QString& strErr)
{
    const int page = miPage;
    if (!mChunk.isOpen() && !OpenChunk(strErr))
        return false;
    QString html;
    // Every history page but the first of a later chunk file starts a new
    // sheet; the first of a chunk file is at a sheet's top anyway.
    html += (miChunk > 1 && page % miPagesPerChunk == 0)
                ? QString::fromLatin1("<div class='historyPage'>")
                : QString::fromLatin1("<div class='historyPage' style='page-break-before:always'>");
    html += kEnd + mstrHistoryHead;
    const int endRow = std::min(miRecords, (page + 1) * WidgetPrintSet::HistoryRowsPerPage);
    for (int r = page * WidgetPrintSet::HistoryRowsPerPage; r < endRow; ++r) {
        const SampleTuple record = mStore.Record(r, mbSamples);
        html += QLatin1String("<tr>\r\n<td>&nbsp;");
        html += QString::number(r + 1);
        html += QLatin1String("&nbsp;</td>\r\n");
        for (int q : mHistoryColumns) {
            if (q == 0) {
                AppendCell(html, mFormats[0].strNormal, SampleData::TimeToStringMs(SampleData::TimeOf(record)));
            } else {
                const ValueFormat& format = mFormats[static_cast<size_t>(q)];
                const double value = SampleData::RecordValueOriginal(record, q) / format.scale;
                AppendCell(html, format.Colour(value), format.Text(value));
            }
        }
        html += QLatin1String("</tr>\r\n");
    }
    html += QStringLiteral("</tbody></table>") + kEnd + QStringLiteral("</div>") + kEnd;
    ++miPage;
    return Write(html, strErr);
}

void ReportDocument::FillHeadings(QString& text) const
{
    text.replace(QStringLiteral("<leftHeader />"), mstrLogo);
    text.replace(QStringLiteral("<rightHeader />"), mstrHeaderLines);
    text.replace(QStringLiteral("<leftFooter />"), mstrLeftFooter);
    text.replace(QStringLiteral("<rightFooter />"), mstrRightFooter);
}

// A long history goes through the converter in chunks of pages, so one run
// never holds a whole long test; each chunk is written as its pages are made.
bool ReportDocument::OpenChunk(QString& strErr)
{
    const QString path = QDir(mstrWork).filePath(
        miChunk == 0 ? QStringLiteral("main.html") : QStringLiteral("main-%1.html").arg(miChunk + 1));
    ++miChunk;
    mChunk.setFileName(path);
    if (!mChunk.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        strErr = WriteFailed();
        return false;
    }
    mFiles.mains << path;
    return Write(mstrMainHead, strErr);
}

bool ReportDocument::Write(const QString& strHtml, QString& strErr)
{
    const QByteArray bytes = strHtml.toUtf8();
    if (mChunk.write(bytes) != bytes.size()) {
        strErr = WriteFailed();
        return false;
    }
    return true;
}

bool ReportDocument::CloseChunk(QString& strErr)
{
    const bool bWritten = Write(mstrMainTail, strErr);
    mChunk.close();
    if (bWritten && mChunk.error() != QFile::NoError) {
        strErr = WriteFailed();
        return false;
    }
    return bWritten;
}

bool ReportDocument::Waiting() const
{
    return mStage == Stage::Images && mImageFiles->Busy();
}

void ReportDocument::RemoveFiles()
{
    mChunk.close();
    // No image is being written into the folder any more.
    mImageFiles = std::make_unique<ReportImages>();
    for (const QStringList& files : {mCopies, mImages, mFiles.mains, QStringList{mFiles.strHeader, mFiles.strFooter}}) {
        for (const QString& path : files) {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    }
    mCopies.clear();
    mImages.clear();
    mFiles = Files();
    // rmdir leaves a folder that holds anything else.
    if (mbMadeFolder)
        QDir().rmdir(mstrWork);
}

bool ReportDocument::WriteHeadings(QString& strErr)
{
    QString header = mIn.strHeaderTemplate;
    QString footer = mIn.strFooterTemplate;
    FillHeadings(header);
    FillHeadings(footer);
    mFiles.strHeader = QDir(mstrWork).filePath(QStringLiteral("header.html"));
    mFiles.strFooter = QDir(mstrWork).filePath(QStringLiteral("footer.html"));
    if (!WriteTextFile(mFiles.strHeader, header) || !WriteTextFile(mFiles.strFooter, footer)) {
        strErr = WriteFailed();
        return false;
    }
    return true;
}
