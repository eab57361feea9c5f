// One print of the report: the building of its files, the conversion, the
// progress in words and the outcome.
#include "ReportPrint.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

#include "KPdf.h"
#include "WidgetPrintSetDocument.h"

namespace {
// Building the files is the first tenth of the progress; the conversion is
// the rest.
constexpr int kBuildPercent = 10;
// How often the files written behind the building are looked at.
constexpr int kWaitMs = 5;
} // namespace

ReportPrint::ReportPrint(std::unique_ptr<ReportDocument> document, KPdf& converter, QString strPdf, QObject* parent)
    : LongWork(parent)
    , mDocument(std::move(document))
    , mConverter(converter)
    , mstrPdf(std::move(strPdf))
{
    mContinue.setSingleShot(true);
    mContinue.setInterval(0);
    connect(&mContinue, &QTimer::timeout, this, &ReportPrint::Continue);
    connect(&mConverter, &KPdf::SignalPdfProgress, this, &ReportPrint::ConversionProgress);
    connect(&mConverter, &KPdf::SignalPdfStep, this, &ReportPrint::ConversionStep);
    connect(&mConverter, &KPdf::SignalPdfFinished, this, &ReportPrint::ConversionFinished);
}

ReportPrint::~ReportPrint()
{
    // The converter's program ends before the print does.
    if (mbConverting) {
        mConverter.Cancel();
        mConverter.Wait();
    }
    if (mbStarted)
        Finish(false, true, QString());
}

void ReportPrint::Start()
{
    if (mbStarted)
        return;
    mbStarted = true;
    ShowProgress(0, QCoreApplication::translate("WidgetPrintSet", "正在生成报告……"));
    mContinue.start();
}

void ReportPrint::Cancel()
{
    if (!mbStarted || mbFinished)
        return;
    // The converter ends its program; its outcome ends the print.
    if (mbConverting) {
        mConverter.Cancel();
        return;
    }
    mContinue.stop();
    Finish(false, true, QString());
}

void ReportPrint::CancelNow()
{
    Cancel();
    if (!mbConverting)
        return;
    mConverter.Wait();
    ConversionFinished(false, true);
}

void ReportPrint::Continue()
{
    if (mbFinished || mbConverting)
        return;
    ReportDocument& document = *mDocument;
    QElapsedTimer slice;
    slice.start();
    QString err;
    ReportDocument::Result result = ReportDocument::Result::More;
    while (result == ReportDocument::Result::More && slice.elapsed() < SliceMs) {
        result = document.Next(err);
        // A long piece waits for a slice of its own.
        if (document.NextIsLong() || document.Waiting())
            break;
    }
    if (result == ReportDocument::Result::Failed) {
        Finish(false, false, err);
        return;
    }
    const int percent = kBuildPercent * document.PiecesDone() / std::max(1, document.PiecesTotal());
    ShowProgress(percent, document.HistoryPagesDone() > 0
                              ? QCoreApplication::translate("WidgetPrintSet", "正在生成报告：第 %1 页，共 %2 页")
                                    .arg(document.HistoryPagesDone())
                                    .arg(document.HistoryPages())
                              : QCoreApplication::translate("WidgetPrintSet", "正在生成报告……"));
    if (mbFinished) // cancelled by a receiver of the progress
        return;
    if (result == ReportDocument::Result::More) {
        // The images still being written are looked at now and then.
        mContinue.start(document.Waiting() ? kWaitMs : 0);
        return;
    }
    emit Built();
    const ReportDocument::Files files = document.Output();
    mbConverting = true;
    if (!mConverter.Start(files.mains, files.strHeader, files.strFooter, mstrPdf)) {
        mbConverting = false;
        Finish(false, false, QCoreApplication::translate("WidgetPrintSet", "保存PDF失败！"));
    }
}

void ReportPrint::ConversionProgress(int iPercent)
{
    if (mbConverting)
        ShowProgress(kBuildPercent + (100 - kBuildPercent) * iPercent / 100, mstrText);
}

void ReportPrint::ConversionStep(int iStep, int iDone, int iTotal)
{
    if (!mbConverting)
        return;
    QString text;
    if (iStep == KPdf::StepConvert)
        text = iTotal > 1 ? QCoreApplication::translate("WidgetPrintSet", "正在转换PDF：第 %1 部分，共 %2 部分")
                                .arg(iDone)
                                .arg(iTotal)
                          : QCoreApplication::translate("WidgetPrintSet", "正在转换PDF……");
    else if (iStep == KPdf::StepStamp)
        text = QCoreApplication::translate("WidgetPrintSet", "正在加页眉页脚：第 %1 页，共 %2 页").arg(iDone).arg(iTotal);
    else
        text = QCoreApplication::translate("WidgetPrintSet", "正在写入PDF文件……");
    ShowProgress(miPercent, text);
}

void ReportPrint::ConversionFinished(bool bOk, bool bCancelled)
{
    if (!mbConverting)
        return;
    mbConverting = false;
    Finish(bOk && !bCancelled, bCancelled,
           bOk || bCancelled ? QString() : QCoreApplication::translate("WidgetPrintSet", "保存PDF失败！"));
}

void ReportPrint::ShowProgress(int iPercent, const QString& strText)
{
    miPercent = iPercent;
    mstrText = strText;
    emit Progress(iPercent, strText);
}

void ReportPrint::Finish(bool bOk, bool bCancelled, const QString& strErr)
{
    if (mbFinished)
        return;
    mbFinished = true;
    mContinue.stop();
    // A cancelled report leaves nothing of its own behind in the working
    // folder; a finished or failed one keeps its files there until the next.
    if (bCancelled && mDocument)
        mDocument->RemoveFiles();
    mDocument.reset();
    emit Finished(bOk, bCancelled, strErr);
}
