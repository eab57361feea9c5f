#include "ExcelExport.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>

ExcelExport::ExcelExport(const SampleData& store, const QString& fileName, QObject* parent)
    : LongWork(parent)
    , mBook(std::make_unique<ExcelWorkbook>(store, fileName))
{
}

ExcelExport::~ExcelExport()
{
    mbFinished = true; // no signal from here on
    if (mCloser) {
        mCloser->wait();
        delete mCloser;
    }
}

void ExcelExport::Start()
{
    QString err;
    if (!mBook->Begin(err)) {
        Finish(false, err);
        return;
    }
    if (mBook->RecordsTotal() <= RecordsAtOnce) {
        mBook->WriteRecords(RecordsAtOnce);
        const bool bOk = mBook->Close(err) && mBook->Commit(err);
        Finish(bOk, err);
        return;
    }
    QTimer::singleShot(0, this, &ExcelExport::Step);
    ShowProgress(0, 0, mBook->RecordsTotal());
}

void ExcelExport::Cancel()
{
    if (mbFinished || mbCancelled)
        return;
    mbCancelled = true;
    // Between slices it ends here; while the workbook is packed, once that
    // is done.
    if (!mCloser)
        Finish(false, QString());
}

void ExcelExport::CancelNow()
{
    Cancel();
    if (mCloser && !mbFinished) {
        mCloser->wait();
        Closed();
    }
}

void ExcelExport::ShowProgress(int iPercent, int iWritten, int iTotal)
{
    emit RowsWritten(iPercent, iWritten, iTotal);
    emit Progress(iPercent, iWritten < iTotal ? tr("正在导出Excel：第 %1 行，共 %2 行").arg(iWritten).arg(iTotal)
                                              : tr("正在保存Excel文件……"));
}

void ExcelExport::Step()
{
    if (mbFinished)
        return;
    constexpr int kRecordsBetweenLooks = 200;
    QElapsedTimer slice;
    slice.start();
    bool bMore = true;
    while (bMore && slice.elapsed() < SliceMs)
        bMore = mBook->WriteRecords(kRecordsBetweenLooks);
    // The records are 95 percent of the work; packing is the rest.
    const int iWritten = mBook->RecordsWritten();
    const int iTotal = mBook->RecordsTotal();
    ShowProgress(static_cast<int>(95LL * iWritten / std::max(1, iTotal)), iWritten, iTotal);
    if (mbFinished) // cancelled by a receiver of the progress
        return;
    if (bMore) {
        QTimer::singleShot(0, this, &ExcelExport::Step);
        return;
    }
    // Packing reads only the workbook's own files: off the window's thread.
    // The book is not touched here until the thread has finished.
    ExcelWorkbook* book = mBook.get();
    mCloser = QThread::create([this, book] { mbCloseOk = book->Close(mstrCloseErr); });
    connect(mCloser, &QThread::finished, this, &ExcelExport::Closed);
    mCloser->start();
}

void ExcelExport::Closed()
{
    if (mbFinished)
        return;
    QString err = mstrCloseErr;
    // A Cancel that came while packing keeps the name for what was there.
    const bool bOk = !mbCancelled && mbCloseOk && mBook->Commit(err);
    Finish(bOk, err);
}

void ExcelExport::Finish(bool bOk, const QString& strErr)
{
    if (mbFinished)
        return;
    mbFinished = true;
    const int iWritten = mBook->RecordsWritten();
    const int iTotal = mBook->RecordsTotal();
    // An unfinished workbook's temporary file goes now, not when this goes.
    mBook.reset();
    if (bOk)
        ShowProgress(100, iWritten, iTotal);
    emit Finished(bOk, mbCancelled, bOk ? QString() : strErr);
}
