// The print of the report: templates, the PDF's path, the report's files
// built a piece at a time (WidgetPrintSetDocument.cpp), the conversion on the
// converter's own thread, progress, Cancel and the outcome.
#include "WidgetPrintSet.h"
#include "ui_WidgetPrintSet.h"

#include "KAppFolder.h"
#include "KCurveChart.h"
#include "KModal.h"
#include "KPdf.h"
#include "SampleData.h"
#include "StoreSettings.h"
#include "WaitCursorGuard.h"
#include "WidgetPrintSetDocument.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>

namespace {

// Building the files is the first tenth of the progress; the conversion is
// the rest.
constexpr int kBuildPercent = 10;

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
    // program ends before the dialog does.
    if (mJob && mJob->bConverting) {
        mParts.converter->Cancel();
        mParts.converter->Wait();
    }
    EndPrint();
    delete ui;
}

void WidgetPrintSet::SetPrintGate(PrintGate gate)
{
    mGate = std::move(gate);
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
    if (mGate) {
        const QString why = mGate();
        if (!why.isEmpty()) {
            ShowMsg(why, 3);
            return;
        }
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

    mJob = std::make_unique<PrintJob>();
    mJob->strPdf = pdf;
    mJob->document = std::make_unique<ReportDocument>(std::move(in), *mParts.store,
                                                      KAppFolder::FilePath(QStringLiteral("tmp")),
                                                      std::max(1, mParts.iHistoryPagesPerChunk));
    ui->BtnPrint->setEnabled(false);
    ui->BtnCancel->setEnabled(true);
    ui->BtnCancel->show();
    // The window goes on meanwhile: the busy cursor is the dialog's alone.
    setCursor(Qt::BusyCursor);
    ShowProgress(0, tr("正在生成报告……"));
    mContinue.start();
}

void WidgetPrintSet::ContinuePrint()
{
    if (!mJob || mJob->bConverting)
        return;
    ReportDocument& document = *mJob->document;
    QElapsedTimer slice;
    slice.start();
    QString err;
    ReportDocument::Result result = ReportDocument::Result::More;
    while (result == ReportDocument::Result::More && slice.elapsed() < SliceMs) {
        result = document.Next(err);
        // A long piece waits for a slice of its own.
        if (document.NextIsLong())
            break;
    }
    if (result == ReportDocument::Result::Failed) {
        EndPrint();
        ShowMsg(err, 3);
        return;
    }
    const int percent = kBuildPercent * document.PiecesDone() / std::max(1, document.PiecesTotal());
    ShowProgress(percent, document.HistoryPagesDone() > 0
                              ? tr("正在生成报告：第 %1 页，共 %2 页").arg(document.HistoryPagesDone()).arg(document.HistoryPages())
                              : tr("正在生成报告……"));
    if (!mJob) // cancelled by a receiver of the progress
        return;
    if (result == ReportDocument::Result::More) {
        mContinue.start();
        return;
    }

    SaveSetting();
    const ReportDocument::Files files = document.Output();
    mJob->bConverting = true;
    if (!mParts.converter->Start(files.mains, files.strHeader, files.strFooter, mJob->strPdf)) {
        EndPrint();
        ShowMsg(tr("保存PDF失败！"), 3);
    }
}

void WidgetPrintSet::SlotPdfProgress(int iProgress)
{
    if (mJob && mJob->bConverting)
        ShowProgress(kBuildPercent + (100 - kBuildPercent) * iProgress / 100, ui->labelProgress->text());
}

void WidgetPrintSet::ConversionStep(int iStep, int iDone, int iTotal)
{
    if (!mJob || !mJob->bConverting)
        return;
    QString text;
    if (iStep == KPdf::StepConvert)
        text = iTotal > 1 ? tr("正在转换PDF：第 %1 部分，共 %2 部分").arg(iDone).arg(iTotal) : tr("正在转换PDF……");
    else if (iStep == KPdf::StepStamp)
        text = tr("正在加页眉页脚：第 %1 页，共 %2 页").arg(iDone).arg(iTotal);
    else
        text = tr("正在写入PDF文件……");
    ShowProgress(ui->progressBarPDF->value(), text);
}

void WidgetPrintSet::ShowProgress(int iPercent, const QString& strText)
{
    ui->progressBarPDF->setValue(iPercent);
    ui->labelProgress->setText(strText);
    emit PrintProgress(iPercent, strText);
}

void WidgetPrintSet::CancelPrint()
{
    if (!mJob)
        return;
    // The converter ends its program; its outcome ends the print.
    if (mJob->bConverting) {
        mParts.converter->Cancel();
        return;
    }
    EndPrint();
    if (m_bAutoPrint)
        ShowMsg(tr("生成报告已取消"), 2);
}

void WidgetPrintSet::ConversionFinished(bool bOk, bool bCancelled)
{
    if (!mJob || !mJob->bConverting)
        return;
    const QString pdf = mJob->strPdf;
    EndPrint();
    if (bCancelled) {
        if (m_bAutoPrint)
            ShowMsg(tr("生成报告已取消"), 2);
        return;
    }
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

void WidgetPrintSet::EndPrint()
{
    if (!mJob)
        return;
    mContinue.stop();
    mJob.reset();
    ui->BtnPrint->setEnabled(true);
    ui->BtnCancel->hide();
    unsetCursor();
    emit PrintEnded();
}
