#pragma once
#include <QElapsedTimer>
#include <QtGlobal>

#include <map>
#include <string>
#include <unordered_map>

#include "FieldRanges.h"
#include "PageLogLimit.h"

class WidgetPrintSet;
class WidgetSearchDevice;

// What the page handler remembers between page messages: the history
// paging, shared by every connected page; the dialog each page has open; and
// the desktop dialogs that run for a page. Lives with the main window; a new
// window starts with a fresh one.
class PageSession
{
public:
    // Folders of the web root the pages download exports and reports from.
    static constexpr const char* ExcelFolder = "exportExcel";
    static constexpr const char* ReportFolder = "PDFReport";

    static constexpr int DefaultRowsPerPage = 30;
    static constexpr int MinRowsPerPage = FieldRanges::kRowsPerPage.iMin;
    static constexpr int MaxRowsPerPage = FieldRanges::kRowsPerPage.iMax;

    int RowsPerPage() const { return miRowsPerPage; }
    // The history page last sent; 0 is the page with the newest records.
    int PageIndex() const { return miPageIndex; }

    // Pages of `records` records at `rowsPerPage` rows (0 without records).
    static qint64 PageCount(qint64 records, int rowsPerPage);

    // A page asks for page `requested`: kept as asked, also outside the pages
    // there are (such a page holds no records).
    void SetPageIndex(int requested) { miPageIndex = requested; }
    // The records were replaced: the page shown is kept inside the pages
    // there are now (0 when there is none). Returns the index now current.
    int ChangePage(qint64 requested, qint64 records);
    // A page number counted from 1 (the newest page): false, and nothing
    // changed, when no such page exists.
    bool GotoPage(qint64 pageNumber, qint64 records);
    // False, and nothing changed, outside 1 to 10,000. Otherwise the size is
    // taken; `previousIndex` gets the index before the change, and an index
    // beyond the new last page goes back to 0.
    bool SetRowsPerPage(qint64 rows, qint64 records, int& previousIndex);

    // The complete text of the dialog the page has open (opened at its
    // request); empty when it has none. The dialogs of the kDialogsKept
    // pages that opened one last are kept: the server does not say when a
    // page has gone.
    const std::string& ModalMsg(quint64 page) const;
    void SetModalMsg(quint64 page, std::string text);
    void ClearModalMsg(quint64 page) { mModalMsgs.erase(page); }
    static constexpr size_t kDialogsKept = 64;

    // A page sent a text that is no message (or a malformed one): true when
    // the pages are to be told, at most once a second for each page.
    bool MayShowFailure(quint64 page);
    static constexpr qint64 kFailureGapMs = 1000;
    // The same: true when it may be logged, within the bound of log lines
    // that pages may cause (the server's, when given; else one of its own).
    bool MayLogFailure(quint64 page) { return mLogLimit->Admit(page); }
    void SetLogLimit(PageLogLimit& limit) { mLogLimit = &limit; }

    // The width in pixel columns the pages' charts asked for last: the whole
    // test goes out at this width when the records were replaced.
    int ChartColumns() const { return miChartColumns; }
    void SetChartColumns(int iColumns) { miChartColumns = iColumns; }

    // The print and device-search dialogs running for a page, and the
    // finished ones kept until the next page request of their kind.
    WidgetPrintSet* pWebPrintDialog = nullptr;
    WidgetPrintSet* pPrevWebPrintDialog = nullptr;
    WidgetSearchDevice* pWebSearchDialog = nullptr;
    WidgetSearchDevice* pPrevWebSearchDialog = nullptr;

private:
    int miRowsPerPage = DefaultRowsPerPage;
    int miPageIndex = 0;
    // By page, in the order they opened their dialogs.
    std::map<quint64, std::pair<quint64, std::string>> mModalMsgs;
    quint64 mllModalsOpened = 0;
    int miChartColumns = 600;
    QElapsedTimer mClock;
    std::unordered_map<quint64, qint64> mLastFailureMs; // by page
    PageLogLimit mOwnLogLimit;
    PageLogLimit* mLogLimit = &mOwnLogLimit;
};
