#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

#include "WidgetSave.h"

class KCurveChart;
namespace Ui {
class WidgetPrintSet;
}

// The print settings dialog: logo, header and footer lines, title, which
// charts and tables go into the PDF report, five chart previews; its
// settings live in "printSetting.xml". Its print button builds the report
// from the templates in "reporterTemplate" and converts it to PDF.
//
// Two ways to use it:
//  - desktop: WidgetPrintSet dialog(false, this); KModal::Exec(&dialog);
//    the user prints as often as he likes; messages are message boxes.
//  - automatic (for a web page): auto* p = new WidgetPrintSet(true, this);
//    p->ApplySetting(pageValues); connect finished() and StatusMsg();
//    p->AutoPrint(pdfPath); the dialog shows itself without modality,
//    prints after AutoPrintDelayMs, sends every message as StatusMsg and
//    closes itself: accepted when the PDF was written, rejected otherwise.
class WidgetPrintSet : public QDialog
{
    Q_OBJECT

public:
    explicit WidgetPrintSet(bool bAutoPrint, QWidget* parent = nullptr);
    ~WidgetPrintSet() override;

    void LoadSetting();
    void SaveSetting();
    // The stored settings (for a web page); false when the file cannot be read.
    static bool ReadPrintSetting(std::vector<ControlValue>& values);
    // Settings from a web page. In automatic mode a logo path among them is
    // ignored: a local file named by the page would end up in a PDF the page
    // can download.
    void ApplySetting(const std::vector<ControlValue>& values);
    void InitChartPreview();
    void LoadLogo(QString strPath, bool bShowError);
    // iType is a StatusBarMsgColor level (1 success, 3 error).
    void ShowMsg(QString strMsg, int iType);
    // {日期} / {DATE}: today's date; {设备类型} / {DeviceType}: the device's name.
    QString ReplacePlaceholders(QString strText);
    void AutoPrint(QString strPdfPath);

    // Delays of the automatic print and of the desktop previews' rescale (tests shorten them).
    static void SetDelays(int iAutoPrintMs, int iPreviewMs);
    // History rows on one PDF page, and PDF pages converted by one run of
    // the converter (tests make the runs small).
    static constexpr int HistoryRowsPerPage = 52;
    static void SetHistoryPagesPerChunk(int iPages);
    static int HistoryPagesPerChunk();

signals:
    void StatusMsg(QString strMsg, int iType);

private slots:
    void on_BtnBrowse_clicked();
    void on_BtnPrint_clicked();
    void SlotTextEdited(QString strText);
    void SlotEditingFinished();
    void SlotTimeoutDelay();
    void SlotTimeoutDelayAutoPrint();
    void SlotPdfProgress(int iProgress);

private:
    struct Templates {
        QString strMain;
        QString strHeader;
        QString strFooter;
    };
    // The files handed to the converter: the main pages in order (the first
    // is "main.html"), the header and the footer.
    struct ReportFiles {
        QStringList mains;
        QString strHeader;
        QString strFooter;
    };
    // Builds the report's files in the working folder "tmp"; false (after a
    // message) when it cannot.
    bool BuildReport(const Templates& templates, ReportFiles& files);
    QString LogoElement(const QString& strWorkFolder);
    QString JoinLines(const QStringList& names);
    QStringList SummaryLines() const;
    bool SaveChartImages(const QString& strWorkFolder, QStringList& images);
    void RescalePreviews();

    Ui::WidgetPrintSet* ui;
    QVector<KCurveChart*> m_charts;
    bool m_bAutoPrint = false;
    QString m_strPdfPath;
};
