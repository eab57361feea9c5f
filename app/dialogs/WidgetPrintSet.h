#pragma once
#include <QDialog>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

#include "WidgetSave.h"

class KCurveChart;
class KPdf;
class LongWork;
class ReportPrint;
class SampleData;
class StoreSettings;
namespace Ui {
class WidgetPrintSet;
}

// What a print works with besides its form, given by whoever makes the dialog.
struct PrintParts {
    QSharedPointer<SampleData> store; // the test printed
    StoreSettings* settings = nullptr; // the folder the last file was saved in
    KPdf* converter = nullptr;         // HTML to PDF
    // Automatic mode: the print begins this long after the dialog showed.
    int iAutoPrintDelayMs = 1500;
    // Desktop: the previews are fitted to the test this long after showing.
    int iPreviewDelayMs = 1000;
    // PDF pages of history converted by one run of the converter.
    int iHistoryPagesPerChunk = 40;
    // Desktop: what is done with a written PDF once the user was told (the
    // window opens it with the desktop's program, or says where it is);
    // none: it is left where it is.
    std::function<void(const QString& strPdf)> open = nullptr;
};

// The print settings dialog: logo, header and footer lines, title, which
// charts and tables go into the PDF report, five chart previews; its
// settings live in "printSetting.xml". Its print button builds the report
// from the templates in "reporterTemplate" and converts it to PDF.
//
// Two ways to use it:
//  - desktop: WidgetPrintSet dialog(false, parts, this); KModal::Exec(&dialog);
//    the user prints as often as he likes; messages are message boxes.
//  - automatic (for a web page): auto* p = new WidgetPrintSet(true, parts, this);
//    p->ApplySetting(pageValues); connect finished() and StatusMsg();
//    p->AutoPrint(pdfPath); the dialog shows itself without modality,
//    prints after AutoPrintDelayMs, sends every message as StatusMsg and
//    closes itself: accepted when the PDF was written, rejected otherwise.
//
// A print runs while the window goes on, as long work (ReportPrint): the
// report's files are built a piece at a time on the dialog's thread, then
// converted on the converter's own thread. Its progress shows in the dialog
// ("page x of y") and goes out as PrintProgress; its Cancel button (or
// CancelPrint) stops it and leaves no file under the PDF's name. Closing the
// dialog cancels a print too.
class WidgetPrintSet : public QDialog
{
    Q_OBJECT

public:
    WidgetPrintSet(bool bAutoPrint, PrintParts parts, QWidget* parent = nullptr);
    ~WidgetPrintSet() override;

    void LoadSetting();
    void SaveSetting();
    // The stored settings (for a web page); false when the file cannot be read.
    static bool ReadPrintSetting(std::vector<ControlValue>& values);
    // Settings as they print in the language in force: a footer line or
    // title that holds a default text of the form (in either language) takes
    // the field's own default in the language in force; what the user typed
    // stays as typed.
    static void FollowLanguage(std::vector<ControlValue>& values);
    // Settings from a web page. In automatic mode a logo path among them is
    // ignored: a local file named by the page would end up in a PDF the page
    // can download.
    void ApplySetting(const std::vector<ControlValue>& values);
    void InitChartPreview();
    void LoadLogo(QString strPath, bool bShowError);
    // iType is a StatusBarMsgColor level (1 success, 3 error).
    void ShowMsg(QString strMsg, int iType);
    // Why a PDF cannot be written to strPdf; empty when it can. Asked before
    // a print builds anything. The text names the whole path, or (for a
    // page, which must not learn the server's folders) its folder's name
    // and the file's.
    static QString WhyNotWritable(const QString& strPdf, bool bWholePath);
    // {日期} / {DATE}: today's date; {设备类型} / {DeviceType}: the device's name.
    QString ReplacePlaceholders(QString strText);
    void AutoPrint(QString strPdfPath);

    // Given a print about to begin (its file chosen), starts it, or gives the
    // reason it may not begin now and leaves it unstarted (the window runs it
    // as the command path's long work). Without a runner every print starts.
    using PrintRunner = std::function<QString(LongWork& print)>;
    void SetPrintRunner(PrintRunner runner);
    bool IsPrinting() const { return !mJob.isNull(); }

    // History rows on one PDF page.
    static constexpr int HistoryRowsPerPage = 52;

public slots:
    // Stops a running print; nothing when none runs.
    void CancelPrint();

signals:
    void StatusMsg(QString strMsg, int iType);
    // A running print's progress in percent, and in words.
    void PrintProgress(int iPercent, QString strText);
    // A print that began has ended, however.
    void PrintEnded();

private slots:
    void on_BtnBrowse_clicked();
    void on_BtnPrint_clicked();
    void SlotTextEdited(QString strText);
    void SlotEditingFinished();
    void SlotTimeoutDelay();
    void SlotTimeoutDelayAutoPrint();
    void SlotPdfProgress(int iProgress);

private:
    void ShowProgress(int iPercent, const QString& strText);
    // The print has ended: the dialog as it is between prints, PrintEnded,
    // then what the user is told.
    void PrintFinished(bool bOk, bool bCancelled, const QString& strErr);
    // The buttons and cursor while a print runs, or between prints.
    void ShowPrinting(bool bPrinting);
    // The lines of the named edits as they print: trimmed, tokens replaced,
    // empty ones left out.
    QStringList PrintedLines(const QStringList& names);
    void RescalePreviews();

    Ui::WidgetPrintSet* ui;
    const PrintParts mParts;
    QVector<KCurveChart*> m_charts;
    bool m_bAutoPrint = false;
    QString m_strPdfPath;
    PrintRunner mRunner;
    // The print running, a child of the dialog.
    QPointer<ReportPrint> mJob;
};
