// The report of the print settings dialog: the templates filled from the
// dialog and the sample store, the chart images, and the conversion to PDF.
#include "WidgetPrintSet.h"
#include "ui_WidgetPrintSet.h"

#include "KAppFolder.h"
#include "KCurveChart.h"
#include "KModal.h"
#include "KPdf.h"
#include "SampleData.h"
#include "StoreSettings.h"
#include "WaitCursorGuard.h"
#include "QtKLog.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>
#include <vector>

namespace {

int gHistoryPagesPerChunk = 40;

const QString kEnd = QStringLiteral("\r\n");

// The text of a template; a leading UTF-8 byte-order mark is dropped. Empty
// when the file cannot be read.
QString ReadTextFile(QString strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    if (bytes.size() > 3 && bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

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

// Writes values of one quantity with the quantity's decimals and their colour.
struct ValueFormat {
    int iPrecision = 0;
    bool bLimit = false;
    std::pair<double, double> limit{0.0, 0.0};
    QString strNormal;
    QString strUpper;
    QString strLower;

    const QString& Colour(double db) const
    {
        if (bLimit && db > limit.second)
            return strUpper;
        if (bLimit && db < limit.first)
            return strLower;
        return strNormal;
    }
    QString Text(double db) const { return QString::number(db, 'f', iPrecision); }
};

void AppendCell(QString& out, const QString& strColour, const QString& strText)
{
    out += QLatin1String("<td style='color:");
    out += strColour;
    out += QLatin1String("'>");
    out += strText;
    out += QLatin1String("</td>");
    out += kEnd;
}

} // namespace

void WidgetPrintSet::SetHistoryPagesPerChunk(int iPages)
{
    gHistoryPagesPerChunk = std::max(1, iPages);
}

int WidgetPrintSet::HistoryPagesPerChunk()
{
    return gHistoryPagesPerChunk;
}

QString WidgetPrintSet::ReplacePlaceholders(QString strText)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString device = SampleData::GetInstance()->DeviceName();
    strText.replace(QStringLiteral("{日期}"), today);
    strText.replace(QRegularExpression(QStringLiteral("\\{DATE\\}"), QRegularExpression::CaseInsensitiveOption), today);
    strText.replace(QStringLiteral("{设备类型}"), device);
    strText.replace(QRegularExpression(QStringLiteral("\\{DeviceType\\}"), QRegularExpression::CaseInsensitiveOption),
                    device);
    return strText;
}

// The logo fitted into 200 x 80, from a copy in the working folder: the
// converter reads files of that folder only.
QString WidgetPrintSet::LogoElement(const QString& strWorkFolder)
{
    const QString path = ui->lineEditLogoPath->text().trimmed();
    if (path.isEmpty())
        return QString();
    QImage image;
    if (!image.load(path)) {
        qDebug() << tr("LOGO图片打开失败！");
        return QString();
    }
    const QString copy = QDir(strWorkFolder).filePath(QStringLiteral("logo.png"));
    if (!image.save(copy)) {
        qDebug().noquote() << tr("LOGO图片打开失败！") << QtKLog::Excerpt(copy);
        return QString();
    }
    const double rh = image.height() / 80.0;
    const double rw = image.width() / 200.0;
    const int width = rh > rw ? static_cast<int>(image.width() / rh) : 200;
    const int height = rh > rw ? 80 : static_cast<int>(image.height() / rw);
    return QStringLiteral("<img src='") + FileAddress(copy) + QStringLiteral("' width='") + QString::number(width) +
           QStringLiteral("' height='") + QString::number(height) + QStringLiteral("' />");
}

QString WidgetPrintSet::JoinLines(const QStringList& names)
{
    QStringList lines;
    for (const QString& name : names) {
        const QLineEdit* edit = findChild<QLineEdit*>(name);
        const QString line = edit ? edit->text().trimmed() : QString();
        if (!line.isEmpty())
            lines << Escaped(ReplacePlaceholders(line));
    }
    return lines.join(QStringLiteral("<br/>"));
}

QStringList WidgetPrintSet::SummaryLines() const
{
    SampleData* data = SampleData::GetInstance().data();
    const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const int count = data->Count(data->TestMode() != TestModeTrigger);
    QStringList lines;
    lines << tr("开始时间：%1").arg(data->StartTime().isValid() ? data->StartTime().toString(timeFormat) : QString())
          << tr("结束时间：%1").arg(data->EndTime().isValid() ? data->EndTime().toString(timeFormat) : QString())
          << tr("总时间：%1").arg(SampleData::TimeToString(data->EffectiveTestTime(), false))
          << tr("样本总数：%1").arg(count);
    bool bAnyLimit = false;
    for (int q = 1; q < TupleCount; ++q) {
        const std::pair<double, double> limit = data->Limit(static_cast<SampleTupleIndex>(q));
        bAnyLimit = bAnyLimit || limit.second > limit.first;
    }
    if (bAnyLimit) {
        const int fail = data->ExceedRecordCount();
        const int pass = count - fail;
        lines << tr("合格样本数：%1").arg(pass) << tr("不合格样本数：%1").arg(fail);
        if (pass + fail > 0) {
            lines << tr("合格率：%1%").arg(QString::number(100.0 * pass / (pass + fail), 'f', 2));
        } else {
            // No records: no rate, and no percent sign after the dash.
            QString line = tr("合格率：%1%").arg(QStringLiteral("-"));
            if (line.endsWith(QLatin1Char('%')))
                line.chop(1);
            lines << line;
        }
    }
    return lines;
}

bool WidgetPrintSet::SaveChartImages(const QString& strWorkFolder, QStringList& images)
{
    const std::array<QCheckBox*, 5> boxes{ui->checkBoxVoltageChart, ui->checkBoxCurrentChart, ui->checkBoxPowerChart,
                                          ui->checkBoxPowerFactorChart, ui->checkBoxEnergyChart};
    QVector<KCurveChart*> charts;
    if (SampleData::GetInstance()->TestMode() != TestModeOneShot) {
        for (int i = 0; i < m_charts.size() && i < static_cast<int>(boxes.size()); ++i) {
            if (boxes[static_cast<size_t>(i)]->isChecked())
                charts << m_charts.at(i);
        }
    }
    for (int i = 0; i < charts.size(); ++i) {
        const bool bWide = charts.size() % 2 == 1 && i == charts.size() - 1;
        const QString path = QDir(strWorkFolder).filePath(QStringLiteral("%1.png").arg(charts.at(i)->graphId()));
        if (!charts.at(i)->SaveImageFile(path, bWide ? QSize(1000, 300) : QSize(500, 300))) {
            ShowMsg(tr("曲线图片保存失败打开失败！"), 3);
            return false;
        }
        images << path;
    }
    return true;
}

bool WidgetPrintSet::BuildReport(const Templates& templates, ReportFiles& files)
{
    SampleData* data = SampleData::GetInstance().data();
    const QString work = KAppFolder::FilePath(QStringLiteral("tmp"));
    const QString writeFailed = tr("报告文件写入失败！");
    if (!QDir().mkpath(work)) {
        ShowMsg(writeFailed, 3);
        return false;
    }
    // The style sheet and anything else the templates bring along.
    const QDir templateDir(KAppFolder::FilePath(QStringLiteral("reporterTemplate")));
    for (const QString& name : templateDir.entryList(QDir::Files)) {
        if (name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
            continue;
        QFile::remove(QDir(work).filePath(name));
        QFile::copy(templateDir.filePath(name), QDir(work).filePath(name));
    }
    for (const QString& name : QDir(work).entryList({QStringLiteral("main-*.html")}, QDir::Files))
        QFile::remove(QDir(work).filePath(name));

    const QString logo = LogoElement(work);
    const QString headerLines = JoinLines({QStringLiteral("lineEdit_PHT4"), QStringLiteral("lineEdit_PHT3"),
                                           QStringLiteral("lineEdit_PHT2"), QStringLiteral("lineEdit_PHT1")});
    const QString leftFooter = JoinLines({QStringLiteral("lineEdit_PFLT1"), QStringLiteral("lineEdit_PFLT2"),
                                          QStringLiteral("lineEdit_PFLT3"), QStringLiteral("lineEdit_PFLT4")});
    const QString rightFooter = JoinLines({QStringLiteral("lineEdit_PFRT1"), QStringLiteral("lineEdit_PFRT2"),
                                           QStringLiteral("lineEdit_PFRT3"), QStringLiteral("lineEdit_PFRT4")});

    QStringList images;
    if (!SaveChartImages(work, images))
        return false;

    const EnumTestMode mode = data->TestMode();
    const std::vector<int> columns = ReportColumns(mode, ui->checkBoxEnergy->isChecked());
    if (columns.empty()) {
        ShowMsg(tr("获取需要导出的数据列失败"), 3);
        return false;
    }

    std::array<ValueFormat, TupleCount> formats;
    for (int q = 0; q < TupleCount; ++q) {
        ValueFormat& format = formats[static_cast<size_t>(q)];
        format.iPrecision = data->Precision(q);
        format.limit = data->Limit(static_cast<SampleTupleIndex>(q));
        format.bLimit = q > 0 && format.limit.second > format.limit.first;
        format.strNormal = SampleData::NormalColor().name();
        format.strUpper = SampleData::ExceedColorUpper().name();
        format.strLower = SampleData::ExceedColorLower().name();
    }

    // a to g: title, summary, charts, statistics.
    QString body;
    body += QStringLiteral("<h1>") + Escaped(ui->lineEditMainTitle->text()) + QStringLiteral("</h1>") + kEnd;
    const QStringList summary = SummaryLines();
    for (int i = 0; i < summary.size(); ++i)
        body += QStringLiteral("<div class='%1'>").arg(QLatin1String(i % 2 == 0 ? "divLeft" : "divRight")) +
                Escaped(summary.at(i)) + QStringLiteral("</div>") + kEnd;
    body += QStringLiteral("<br/>") + kEnd;
    for (int i = 0; i < images.size(); ++i) {
        const bool bRow = images.size() % 2 == 1 && i == images.size() - 1;
        body += QStringLiteral("<div class='") + QLatin1String(bRow ? "chartImgDivRow" : "chartImgDiv") +
                QStringLiteral("'><img src='") + FileAddress(images.at(i)) + QStringLiteral("' width='100%' /></div>") +
                kEnd;
    }
    body += QStringLiteral("<br/>") + kEnd;

    body += QStringLiteral("<table class='historyTable'><thead><tr>") + kEnd;
    for (int q : columns)
        body += QStringLiteral("<th>") + (q == 0 ? QString() : Escaped(data->TupleTitle(q, true))) +
                QStringLiteral("</th>") + kEnd;
    body += QStringLiteral("</tr></thead><tbody>") + kEnd;
    for (int row = 0; row < 3; ++row) {
        static const char* const labels[] = {QT_TR_NOOP("最小值"), QT_TR_NOOP("最大值"), QT_TR_NOOP("平均值")};
        body += QStringLiteral("<tr>") + kEnd + QStringLiteral("<td >") + Escaped(tr(labels[row])) +
                QStringLiteral("</td>") + kEnd;
        for (int q : columns) {
            if (q == 0)
                continue;
            const SampleTupleIndex index = static_cast<SampleTupleIndex>(q);
            const MinMaxEntry minMax = data->MinMax(index);
            const double value = row == 0 ? minMax.first.second : row == 1 ? minMax.second.second : data->Average(index);
            const ValueFormat& format = formats[static_cast<size_t>(q)];
            AppendCell(body, format.Colour(value), format.Text(value));
        }
        body += QStringLiteral("</tr>") + kEnd;
    }
    body += QStringLiteral("</tbody></table>") + kEnd;
    body += QStringLiteral("<br />") + kEnd;

    // h: the history, as tables of one page each (each with its own header
    // row), converted in chunks of pages so a long test never goes through
    // one run of the converter.
    const bool bSamples = mode != TestModeTrigger;
    const int records = ui->checkBoxHistory->isChecked() ? data->Count(bSamples) : 0;
    QString historyHead = QStringLiteral("<table class='historyTable'><thead><tr>") + kEnd +
                          QStringLiteral("<th></th>") + kEnd;
    std::vector<int> historyColumns;
    for (int q : columns) {
        if (q == 0 && mode == TestModeOneShot)
            continue;
        historyColumns.push_back(q);
        historyHead += QStringLiteral("<th>") + Escaped(data->TupleTitle(q, true)) + QStringLiteral("</th>") + kEnd;
    }
    historyHead += QStringLiteral("</tr></thead><tbody>") + kEnd;
    const int pages = (records + HistoryRowsPerPage - 1) / HistoryRowsPerPage;
    const int chunks = std::max(1, (pages + gHistoryPagesPerChunk - 1) / gHistoryPagesPerChunk);

    QString header = templates.strHeader;
    QString footer = templates.strFooter;
    const auto fillHeadings = [&](QString& text) {
        text.replace(QStringLiteral("<leftHeader />"), logo);
        text.replace(QStringLiteral("<rightHeader />"), headerLines);
        text.replace(QStringLiteral("<leftFooter />"), leftFooter);
        text.replace(QStringLiteral("<rightFooter />"), rightFooter);
    };
    fillHeadings(header);
    fillHeadings(footer);

    files = ReportFiles();
    for (int chunk = 0; chunk < chunks; ++chunk) {
        if (chunk > 0)
            body.clear();
        const int firstPage = chunk * gHistoryPagesPerChunk;
        const int endPage = std::min(pages, firstPage + gHistoryPagesPerChunk);
        for (int page = firstPage; page < endPage; ++page) {
            // Every history page but the first of a later chunk file starts a
            // new sheet; the first of a chunk file is at a sheet's top anyway.
            body += (chunk > 0 && page == firstPage)
                        ? QString::fromLatin1("<div class='historyPage'>")
                        : QString::fromLatin1("<div class='historyPage' style='page-break-before:always'>");
            body += kEnd + historyHead;
            const int endRow = std::min(records, (page + 1) * HistoryRowsPerPage);
            for (int r = page * HistoryRowsPerPage; r < endRow; ++r) {
                const SampleTuple record = data->Record(r, bSamples);
                body += QLatin1String("<tr>\r\n<td>&nbsp;");
                body += QString::number(r + 1);
                body += QLatin1String("&nbsp;</td>\r\n");
                for (int q : historyColumns) {
                    if (q == 0) {
                        AppendCell(body, formats[0].strNormal,
                                   SampleData::TimeToStringMs(SampleData::TimeOf(record)));
                    } else {
                        const ValueFormat& format = formats[static_cast<size_t>(q)];
                        const double value = data->RecordValue(record, q);
                        AppendCell(body, format.Colour(value), format.Text(value));
                    }
                }
                body += QLatin1String("</tr>\r\n");
            }
            body += QStringLiteral("</tbody></table>") + kEnd + QStringLiteral("</div>") + kEnd;
        }

        QString page = templates.strMain;
        page.replace(QStringLiteral("<bodyPlaceHolder />"), body);
        fillHeadings(page);
        const QString path = QDir(work).filePath(chunk == 0 ? QStringLiteral("main.html")
                                                           : QStringLiteral("main-%1.html").arg(chunk + 1));
        if (!WriteTextFile(path, page)) {
            ShowMsg(writeFailed, 3);
            return false;
        }
        files.mains << path;
    }
    files.strHeader = QDir(work).filePath(QStringLiteral("header.html"));
    files.strFooter = QDir(work).filePath(QStringLiteral("footer.html"));
    if (!WriteTextFile(files.strHeader, header) || !WriteTextFile(files.strFooter, footer)) {
        ShowMsg(writeFailed, 3);
        return false;
    }
    return true;
}

void WidgetPrintSet::on_BtnPrint_clicked()
{
    WaitCursorGuard guard(nullptr);

    const QDir templateDir(KAppFolder::FilePath(QStringLiteral("reporterTemplate")));
    Templates templates;
    templates.strMain = ReadTextFile(templateDir.filePath(QStringLiteral("main.html")));
    templates.strHeader = ReadTextFile(templateDir.filePath(QStringLiteral("header.html")));
    templates.strFooter = ReadTextFile(templateDir.filePath(QStringLiteral("footer.html")));
    if (templates.strMain.isEmpty() || templates.strHeader.isEmpty() || templates.strFooter.isEmpty()) {
        ShowMsg(tr("打印模板打开失败！"), 3);
        return;
    }

    QString pdf;
    if (m_bAutoPrint) {
        pdf = m_strPdfPath;
        if (pdf.isEmpty()) {
            // Nobody can cancel an automatic print; without a path it fails.
            ShowMsg(tr("保存PDF失败！"), 3);
            return;
        }
    } else {
        const QString folder = StoreSettings::GetInstance().ReadLastSaveFolder();
        pdf = KModal::SaveFileName(this, tr("保存PDF文件"), folder + QStringLiteral("test.pdf"),
                                   QStringLiteral("PDF (*.pdf)"));
        if (pdf.isEmpty())
            return;
    }

    ReportFiles files;
    if (!BuildReport(templates, files))
        return;

    ui->BtnPrint->setEnabled(false);
    SaveSetting();
    const bool bOk = KPdf::GetInstance()->WKHtmlToPdf(files.mains, files.strHeader, files.strFooter, pdf);
    ui->BtnPrint->setEnabled(true);

    if (!bOk) {
        ShowMsg(tr("保存PDF失败！"), 3);
        return;
    }
    ShowMsg(tr("保存成功！"), 1);
    if (m_bAutoPrint)
        accept();
    else
        KModal::OpenUrl(QUrl::fromLocalFile(pdf));
}
