#pragma once
#include <QCoreApplication>
#include <QString>

#include <memory>

class SampleData;

// The Excel workbook of a test: the history, the trigger records (trigger
// tests) and the statistics of a sample store, read in place.
//
// A workbook is written in steps, so that a long one can share the window's
// thread: Begin takes what the workbook needs of the store besides its
// records (columns, titles, limits, units, statistics) and writes the
// statistics; WriteRecords writes the records a slice at a time, reading them
// from the store; Close packs the file (the long part at the end, which reads
// nothing of the store and may run on another thread); Commit puts it under
// its name. Until Commit the file under that name stays as it was; a
// workbook destroyed before it leaves nothing behind.
class ExcelWorkbook
{
    Q_DECLARE_TR_FUNCTIONS(ExcelWorkbook)

public:
    // The rows one sheet holds, header included: the format's limit. Longer
    // lists go on further sheets.
    static int MaxSheetRows();

    // The store must keep its records while the workbook reads them.
    // iSheetRows: the rows a sheet holds (from 2 to MaxSheetRows; tests
    // make sheets small).
    ExcelWorkbook(const SampleData& store, const QString& fileName, int iSheetRows = MaxSheetRows());
    ~ExcelWorkbook();
    ExcelWorkbook(const ExcelWorkbook&) = delete;
    ExcelWorkbook& operator=(const ExcelWorkbook&) = delete;

    // Each step returns false with a translated reason in err on failure.
    bool Begin(QString& err);
    // Up to iRecords more records; true while records remain.
    bool WriteRecords(int iRecords);
    int RecordsWritten() const;
    int RecordsTotal() const;
    bool Close(QString& err);
    bool Commit(QString& err);

    // All steps at once. On failure returns false with a translated reason
    // in err, and the file under fileName stays as it was.
    static bool ExportExcel(const SampleData& store, const QString& fileName, QString& err,
                            int iSheetRows = MaxSheetRows());

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
