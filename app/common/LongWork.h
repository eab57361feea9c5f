#pragma once
#include <QObject>
#include <QString>

// Long work that reads or fills a store while the window goes on: an Excel
// export, a PDF report, the reading of a record file. Started once, it tells
// how far it is (Progress, in its own words) and ends exactly once
// (Finished), also when it was cancelled; Cancel stops it at its next step
// and leaves nothing of it under the name it was to write. The command path
// runs every kind the same way (CommandPath::Run): the busy state, the
// progress on the desktop and the pages, and either side's Cancel.
class LongWork : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~LongWork() override;

    virtual void Start() = 0;
    // Nothing when the work has ended.
    virtual void Cancel() = 0;
    // Cancel, for the program's end, when no event loop runs any more: when
    // this returns, the work's threads and programs have ended, what it made
    // is gone and Finished has come. The default is Cancel, for work that
    // ends at once.
    virtual void CancelNow();

signals:
    // Percent of the whole, and what is being done in words.
    void Progress(int iPercent, QString strText);
    // The outcome: done (bOk), or not and why (strErr, empty when cancelled).
    void Finished(bool bOk, bool bCancelled, QString strErr);
};
