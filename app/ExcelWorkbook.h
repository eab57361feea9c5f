#pragma once
#include <QCoreApplication>
#include <QString>

class SampleData;

// The Excel workbook of a test: the history, the trigger records (trigger
// tests) and the statistics of a sample store, read in place.
class ExcelWorkbook
{
    Q_DECLARE_TR_FUNCTIONS(ExcelWorkbook)

public:
    // Writes the test store holds to an .xlsx workbook. On failure returns
    // false with a translated reason in err, and the file under fileName
    // stays as it was.
    static bool ExportExcel(const SampleData& store, const QString& fileName, QString& err);
    // Rows one sheet holds, header included; longer lists go on further
    // sheets. The format's limit unless a test lowers it.
    static void SetExcelSheetRows(int iRows);
    static int ExcelSheetRows();
};
