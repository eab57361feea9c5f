#pragma once
#include <QString>
#include <QTimer>

#include <memory>

#include "LongWork.h"

class KPdf;
class ReportDocument;

// One print of the report, from its first piece to the converter's outcome:
// the report's files are built a piece at a time between the window's events
// (a piece holds the thread at most SliceMs), then converted to the PDF on
// the converter's own thread. Cancel ends the converter's program or the
// building; nothing is left under the PDF's name, nor of the report's files
// in the working folder. A print destroyed before
// it ended is cancelled and says so (Finished), so that whoever runs it is
// never left waiting.
class ReportPrint : public LongWork
{
    Q_OBJECT
public:
    ReportPrint(std::unique_ptr<ReportDocument> document, KPdf& converter, QString strPdf,
                QObject* parent = nullptr);
    ~ReportPrint() override;

    void Start() override;
    void Cancel() override;
    // Waits for the converter's program and thread to end.
    void CancelNow() override;
    const QString& Pdf() const { return mstrPdf; }

    // Time one piece of the report's building may hold the thread.
    static constexpr int SliceMs = 15;

signals:
    // The report's files are all built; the conversion begins.
    void Built();

private:
    void Continue();
    void ConversionProgress(int iPercent);
    void ConversionStep(int iStep, int iDone, int iTotal);
    void ConversionFinished(bool bOk, bool bCancelled);
    void ShowProgress(int iPercent, const QString& strText);
    void Finish(bool bOk, bool bCancelled, const QString& strErr);

    std::unique_ptr<ReportDocument> mDocument;
    KPdf& mConverter;
    const QString mstrPdf;
    bool mbStarted = false;
    bool mbConverting = false;
    bool mbFinished = false;
    int miPercent = 0;
    QString mstrText;
    // Runs the next pieces of the report as a timer, not as a posted call:
    // posted calls made one after the other can run back to back, while the
    // timers due meanwhile (the window's clock and sample timer) get their
    // turn between any two firings of this one.
    QTimer mContinue;
};
