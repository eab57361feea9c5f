#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// Turns HTML pages into an A4 PDF with a page header and a page footer on
// every page. The pages are laid out by the wkhtmltopdf program (run as a
// child process, never through a shell); the header and the footer are
// converted on their own, one page each, and stamped onto every page of the
// main document together with the rule lines and the page numbers.
//
// A long document may come as several main pages (chunks): each is converted
// by its own run of the program, so the memory of one run stays bounded, and
// the results are joined in order before the header, the footer and the page
// numbers ("n / total") are stamped across the whole.
//
// The PDF is written to a temporary file beside the target and renamed onto
// it, so a failed conversion never leaves a file under the target's name.
class KPdf : public QObject
{
    Q_OBJECT
public:
    // Replaces the whole conversion (tests of the dialogs and the report):
    // gets the main pages, header, footer and target; returns the outcome.
    using Converter = std::function<bool(const QStringList& htmls, const QString& strHeader,
                                         const QString& strFooter, const QString& strPdf)>;

    static KPdf* GetInstance();
    ~KPdf() override;

    // One main page. html, header and footer are local files (or URLs);
    // local files may load only files of their own folder.
    bool WKHtmlToPdf(QString html, QString header, QString footer, QString pdf);
    // Several main pages, joined in order into one document.
    bool WKHtmlToPdf(const QStringList& htmls, const QString& header, const QString& footer, const QString& pdf);

    // The program to run ("wkhtmltopdf" on the PATH by default).
    static void SetProgram(const QString& strProgram);
    static QString Program();
    // Longest time one run of the program may take before it is ended.
    static void SetTimeoutMs(int iMs);
    static int TimeoutMs();
    // An empty converter restores the real one.
    static void SetConverter(Converter converter);

    // Page geometry, in millimetres.
    static constexpr double PageWidthMm = 210.0;
    static constexpr double PageHeightMm = 297.0;
    static constexpr double MarginTopMm = 23.0;
    static constexpr double MarginBottomMm = 21.0;
    static constexpr double MarginSideMm = 10.0;
    // Between the header (footer) and the page's content.
    static constexpr double SpacingMm = 2.0;

signals:
    // Progress of the whole conversion in percent.
    void SignalPdfProgress(int iProgress);

private:
    explicit KPdf(QObject* parent = nullptr);
    // Runs the program once; progress of this run is mapped into
    // [iDoneUnits, iDoneUnits + 1) of iTotalUnits.
    bool RunProgram(const QStringList& args, const QString& strInput, int iDoneUnits, int iTotalUnits);
    void ReportProgress(int iPercent);
    int miLastProgress = -1;
};
