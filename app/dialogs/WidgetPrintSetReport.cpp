// The print of the report: templates, the PDF's path, the report's files
// built a piece at a time (WidgetPrintSetDocument.cpp), the conversion on the
// converter's own thread, progress, Cancel and the outcome.
#include "WidgetPrintSet.h"
#include "ui_WidgetPrintSet.h"

#include "FileNameRule.h"
#include "KAppFolder.h"
#include "KCurveChart.h"
#include "KModal.h"
#include "KPdf.h"
#include "ReportPrint.h"
#include "SampleData.h"
#include "StoreSettings.h"
#include "WaitCursorGuard.h"
#include "WidgetPrintSetDocument.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <array>

namespace {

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

} // namespace

WidgetPrintSet::~WidgetPrintSet()
{
    // A dialog closed while it prints takes its print along: the converter's
    // program ends before the dialog does, and whoever runs the print hears
    // that it ended; the dialog tells nobody.
    if (mJob) {
        disconnect(mJob, nullptr, this, nullptr);
        delete mJob;
        emit PrintEnded();
    }
    delete ui;
}

void WidgetPrintSet::SetPrintRunner(PrintRunner runner)
{
    mRunner = std::move(runner);
}

QString WidgetPrintSet::ReplacePlaceholders(QString strText)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString device = mParts.store->DeviceName();
    strText.replace(QStringLiteral("{日期}"), today);
    strText.replace(QRegularExpression(QStringLiteral("\\{DATE\\}"), QRegularExpression::CaseInsensitiveOption), today);
    strText.replace(QStringLiteral("{设备类型}"), device);
    strText.replace(QRegularExpression(QStringLiteral("\\{DeviceType\\}"), QRegularExpression::CaseInsensitiveOption),
                    device);
    return strText;
}

QStringList WidgetPrintSet::PrintedLines(const QStringList& names)
{
    QStringList lines;
    for (const QString& name : names) {
        const QLineEdit* edit = findChild<QLineEdit*>(name);
        const QString line = edit ? edit->text().trimmed() : QString();
        if (!line.isEmpty())
            lines << ReplacePlaceholders(line);
    }
    return lines;
}

void WidgetPrintSet::on_BtnPrint_clicked()
{
    if (mJob)
        return;
    WaitCursorGuard guard(nullptr);

    const QString templateFolder = KAppFolder::FilePath(QStringLiteral("reporterTemplate"));
    const QDir templateDir(templateFolder);
    ReportDocument::Inputs in;
    in.strMainTemplate = ReadTextFile(templateDir.filePath(QStringLiteral("main.html")));
    in.strHeaderTemplate = ReadTextFile(templateDir.filePath(QStringLiteral("header.html")));
    in.strFooterTemplate = ReadTextFile(templateDir.filePath(QStringLiteral("footer.html")));
    if (in.strMainTemplate.isEmpty() || in.strHeaderTemplate.isEmpty() || in.strFooterTemplate.isEmpty()) {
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
        const QString folder = mParts.settings->ReadLastSaveFolder();
        pdf = KModal::SaveFileName(this, tr("保存PDF文件"), folder + QStringLiteral("test.pdf"),
                                   QStringLiteral("PDF (*.pdf)"));
        if (pdf.isEmpty())
            return;
    }
    // The rule every file name the program takes follows, the pages' too;
    // then a place that cannot be written is refused before the report is
    // made, not after its conversion.
    QString why = FileNameRule::Problem(QFileInfo(pdf).fileName());
    if (why.isEmpty())
        why = WhyNotWritable(pdf, !m_bAutoPrint);
    if (!why.isEmpty()) {
        ShowMsg(why, 3);
        return;
    }

    in.strTemplateFolder = templateFolder;
    in.strTitle = ui->lineEditMainTitle->text();
    in.strLogoPath = ui->lineEditLogoPath->text();
    in.headerLines = PrintedLines({QStringLiteral("lineEdit_PHT4"), QStringLiteral("lineEdit_PHT3"),
                                   QStringLiteral("lineEdit_PHT2"), QStringLiteral("lineEdit_PHT1")});
    in.leftFooter = PrintedLines({QStringLiteral("lineEdit_PFLT1"), QStringLiteral("lineEdit_PFLT2"),
                                  QStringLiteral("lineEdit_PFLT3"), QStringLiteral("lineEdit_PFLT4")});
    in.rightFooter = PrintedLines({QStringLiteral("lineEdit_PFRT1"), QStringLiteral("lineEdit_PFRT2"),
                                   QStringLiteral("lineEdit_PFRT3"), QStringLiteral("lineEdit_PFRT4")});
    in.bHistory = ui->checkBoxHistory->isChecked();
    in.bEnergy = ui->checkBoxEnergy->isChecked();
    const std::array<QCheckBox*, 5> boxes{ui->checkBoxVoltageChart, ui->checkBoxCurrentChart, ui->checkBoxPowerChart,
                                          ui->checkBoxPowerFactorChart, ui->checkBoxEnergyChart};
    if (mParts.store->TestMode() != TestModeOneShot) {
        for (int i = 0; i < m_charts.size() && i < static_cast<int>(boxes.size()); ++i) {
            if (boxes[static_cast<size_t>(i)]->isChecked())
                in.charts << m_charts.at(i);
        }
    }

    auto* job = new ReportPrint(std::make_unique<ReportDocument>(std::move(in), *mParts.store,
                                                                 KAppFolder::FilePath(QStringLiteral("tmp")),
                                                                 std::max(1, mParts.iHistoryPagesPerChunk)),
                                *mParts.converter, pdf, this);
    connect(job, &ReportPrint::Progress, this, &WidgetPrintSet::ShowProgress);
    connect(job, &ReportPrint::Built, this, &WidgetPrintSet::SaveSetting);
    // Queued: whoever runs the print (the command path) hears of its end
    // first, so the busy state and its progress in the status bar are over
    // before the outcome is told in a box that waits for the user.
    connect(job, &ReportPrint::Finished, this, &WidgetPrintSet::PrintFinished, Qt::QueuedConnection);
    mJob = job;
    ShowPrinting(true);
    QString refused;
    if (mRunner)
        refused = mRunner(*job);
    else
        job->Start();
    if (!refused.isEmpty()) {
        delete job;
        ShowPrinting(false);
        ShowMsg(refused, 3);
    }
}

QString WidgetPrintSet::WhyNotWritable(const QString& strPdf, bool bWholePath)
{
    const QFileInfo info(strPdf);
    const QString strShown = bWholePath ? QDir::toNativeSeparators(info.absoluteFilePath())
                                        : info.dir().dirName() + QLatin1Char('/') + info.fileName();
    switch (KPdf::CheckTarget(strPdf)) {
    case KPdf::Target::Writable:
        return QString();
    case KPdf::Target::NoFolder:
        return tr("保存PDF的文件夹不存在：%1").arg(strShown);
    case KPdf::Target::FolderNotWritable:
        return tr("无法在这个文件夹中写入文件，PDF不能保存到：%1").arg(strShown);
    case KPdf::Target::NotAFile:
        return tr("已有同名的文件夹，PDF不能保存为：%1").arg(strShown);
    case KPdf::Target::FileNotWritable:
        return tr("文件是只读的，不能覆盖：%1").arg(strShown);
    }
    return QString();
}

void WidgetPrintSet::SlotPdfProgress(int iProgress)
{
    ui->progressBarPDF->setValue(iProgress);
}

void WidgetPrintSet::ShowProgress(int iPercent, const QString& strText)
{
    SlotPdfProgress(iPercent);
    ui->labelProgress->setText(strText);
    emit PrintProgress(iPercent, strText);
}

void WidgetPrintSet::CancelPrint()
{
    if (mJob)
        mJob->Cancel();
}

void WidgetPrintSet::PrintFinished(bool bOk, bool bCancelled, const QString& strErr)
{
    const QString pdf = mJob ? mJob->Pdf() : QString();
    if (mJob)
        mJob->deleteLater();
    mJob = nullptr;
    ShowPrinting(false);
    // The progress line tells the outcome, not the last step.
    SlotPdfProgress(bOk ? 100 : 0);
    ui->labelProgress->setText(bCancelled ? tr("生成报告已取消") : (bOk ? tr("保存成功！") : strErr));
    emit PrintEnded();
    if (bCancelled) {
        if (m_bAutoPrint)
            ShowMsg(tr("生成报告已取消"), 2);
        return;
    }
    if (!bOk) {
        ShowMsg(strErr, 3);
        return;
    }
    ShowMsg(tr("保存成功！"), 1);
    if (m_bAutoPrint) {
        accept();
        return;
    }
    if (mParts.open)
        mParts.open(pdf);
}

void WidgetPrintSet::ShowPrinting(bool bPrinting)
{
    ui->BtnPrint->setEnabled(!bPrinting);
    ui->BtnCancel->setEnabled(bPrinting);
    ui->BtnCancel->setVisible(bPrinting);
    // The window goes on meanwhile: the busy cursor is the dialog's alone.
    if (bPrinting)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}
