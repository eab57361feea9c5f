#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QThread;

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
//
// Start runs the conversion on a thread of its own, so the window goes on:
// progress and the outcome come back as signals to the thread that started
// it. That thread and the programs (KPdfProgram) are batch work: a thread
// that wakes up (the window's) goes first, while a busy machine does not
// stretch the report more than its share. Cancel ends the running program
// (and the joining) and leaves no file under the target's name. One
// conversion runs at a time.
class KPdf : public QObject
{
    Q_OBJECT
public:
    // Replaces the whole conversion (tests of the dialogs and the report):
    // gets the main pages, header, footer and target; returns the outcome.
    using Converter = std::function<bool(const QStringList& htmls, const QString& strHeader,
                                         const QString& strFooter, const QString& strPdf)>;

    // What a conversion is doing (SignalPdfStep).
    enum Step {
        StepConvert, // main page iDone of iTotal (counted from 1) being converted
        StepStamp,   // header, footer and number stamped on page iDone of iTotal
        StepWrite,   // the whole document written, iDone of iTotal (100) percent
    };

    // Whether a PDF can be written to a path, as the conversion writes it (a
    // temporary file beside it, renamed onto it): asked before a conversion,
    // so that a place that cannot be written is refused before the work.
    enum class Target {
        Writable,
        NoFolder,          // the folder it would go into is not there
        FolderNotWritable, // nothing can be made in that folder
        NotAFile,          // a folder (or other non-file) has the name
        FileNotWritable,   // a file of that name that may not be changed
    };
    static Target CheckTarget(const QString& strPdf);

    // The program's converter; tests make converters of their own.
    static KPdf* GetInstance();
    explicit KPdf(QObject* parent = nullptr);
    // Ends a running conversion and waits for its thread.
    ~KPdf() override;

    // One main page. html, header and footer are local files (or URLs);
    // local files may load only files of their own folder. These convert on
    // the caller's thread and return the outcome.
    bool WKHtmlToPdf(QString html, QString header, QString footer, QString pdf);
    // Several main pages, joined in order into one document.
    bool WKHtmlToPdf(const QStringList& htmls, const QString& header, const QString& footer, const QString& pdf);

    // The same conversion on a thread of its own; SignalPdfFinished follows,
    // once. False, with no signal, while another conversion runs.
    bool Start(const QStringList& htmls, const QString& header, const QString& footer, const QString& pdf);
    // Stops the running conversion: its program is ended at once, and
    // SignalPdfFinished(false, true) follows.
    void Cancel();
    bool IsRunning() const { return mThread != nullptr; }
    // Waits until a conversion's thread has ended (its signal may still be
    // on the way).
    void Wait();

    // The program to run ("wkhtmltopdf" on the PATH by default). Set
    // before a conversion starts.
    void SetProgram(const QString& strProgram);
    QString Program() const;
    // Longest time one run of the program may take before it is ended.
    void SetTimeoutMs(int iMs);
    int TimeoutMs() const;
    // An empty converter restores the real one.
    void SetConverter(Converter converter);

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
    // What the conversion is doing now (a Step).
    void SignalPdfStep(int iStep, int iDone, int iTotal);
    // A started conversion has ended: the PDF was written (bOk), or not, or
    // it was cancelled.
    void SignalPdfFinished(bool bOk, bool bCancelled);

private:
    bool Convert(const QStringList& htmls, const QString& header, const QString& footer, const QString& pdf);
    // Runs the program once; progress of this run is mapped into
    // [iDoneUnits, iDoneUnits + 1) of iTotalUnits.
    bool RunProgram(const QStringList& args, const QString& strInput, int iDoneUnits, int iTotalUnits);
    void ReportProgress(int iPercent);
    void ThreadEnded(QThread* thread);

    QString mstrProgram = QStringLiteral("wkhtmltopdf");
    int miTimeoutMs = 10 * 60 * 1000;
    Converter mConverter;
    int miLastProgress = -1;
    // Set by Cancel, read by the converting thread between its steps.
    std::atomic<bool> mbCancel{false};
    QThread* mThread = nullptr;
    bool mbThreadResult = false;
};
