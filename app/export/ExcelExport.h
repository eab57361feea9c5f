#pragma once
#include <QString>

#include <memory>

#include "ExcelWorkbook.h"
#include "LongWork.h"

class QThread;
class SampleData;

// An export that leaves the window's thread free: the records are written in
// slices between the thread's other events, the workbook is packed on a
// thread of its own and takes its name back on the window's thread. Cancel
// stops it at the next step; the file under the name then stays as it was.
// A workbook of at most RecordsAtOnce records is written at once, inside
// Start: it takes less time than a slice.
class ExcelExport : public LongWork
{
    Q_OBJECT
public:
    ExcelExport(const SampleData& store, const QString& fileName, QObject* parent = nullptr);
    // Cancels an unfinished export (waiting for the packing, which cannot be
    // stopped halfway) without a Finished signal.
    ~ExcelExport() override;

    void Start() override;
    void Cancel() override;
    // Waits for the packing under way, if any: the temporary file is gone
    // when this returns.
    void CancelNow() override;

    static constexpr int RecordsAtOnce = 1000;
    // Time one slice may hold the thread; a slice writes a few hundred
    // records between looks at the clock.
    static constexpr int SliceMs = 15;

signals:
    // Percent of the whole; the records written so far of all (Progress
    // says the same in words).
    void RowsWritten(int iPercent, int iWritten, int iTotal);

private:
    void ShowProgress(int iPercent, int iWritten, int iTotal);
    void Step();
    void Closed();
    void Finish(bool bOk, const QString& strErr);

    // Released as soon as the export ends, with the files of an unfinished one.
    std::unique_ptr<ExcelWorkbook> mBook;
    QThread* mCloser = nullptr;
    bool mbCloseOk = false;
    QString mstrCloseErr;
    bool mbCancelled = false;
    bool mbFinished = false;
};
