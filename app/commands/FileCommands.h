#pragma once
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include <functional>

#include "CommandPath.h"
#include "StoreFileOpen.h"
#include "WindowSeams.h"

class KSql;
class SampleData;
class StoreSettings;
class WidgetPrintSet;
class WidgetSearchDevice;

// The commands on the record file and the device that writes into it, as the
// desktop and the pages share them once their questions and dialogs have
// been answered: a new record file, opening one, saving it under another
// name, the Excel export and the report's long work, removing checked rows,
// reconnecting the last device at start-up and showing a device a search
// found. Each reports its outcome in the status bar and goes through the
// command path.
class FileCommands : public QObject
{
    Q_OBJECT
public:
    // settings: where the last saved folder is kept; seams: the serial
    // ports a reopened file's device is looked for on.
    FileCommands(CommandPath& path, QSharedPointer<SampleData> store, KSql* file, StoreSettings& settings,
                 WindowSeams seams, QObject* parent = nullptr);
    // A connection still on its way is given up while what it reports to
    // is there.
    ~FileCommands() override;

    // A new record file would close the records shown: the user is asked first.
    bool NewFileClosesRecords() const;
    void NewFile();
    // Opens a record file in place of the one shown, as the command path's
    // long work: the file is read and checked on a thread of its own, with
    // its progress and Cancel on both sides, and shown once all of it
    // passed. A file that cannot be opened, or an open cancelled, changes
    // nothing. False, after a red message, when the open cannot begin now;
    // opened, a file is shown later (StoreReplaced).
    bool OpenFile(const QString& strFile);
    // Opens the record file named on the command line, the same way;
    // failed hears why it was not opened, once that was shown.
    void OpenAtStart(const QString& strFile, std::function<void(const QString& strWhy)> failed = {});
    // The open that runs, if any.
    // Copies the record file; false, after a red message, on failure.
    bool SaveAs(const QString& strFile);
    // Why an export (or, bReport, a report) has nothing to show now: no
    // test, or no sample in it; empty when it has. Both sides ask this
    // before they ask for a file name, and again before the work begins.
    QString WhyNothingToExport(bool bReport) const;
    // True, after a red message with that reason, when there is nothing.
    bool RefusedEmpty(bool bReport);
    // Writes the workbook while the window goes on, as the command path's
    // long work (with its progress and Cancel); done hears the outcome, true
    // when the workbook was written. False, after a red message, when the
    // export cannot start; a small workbook is written before this returns.
    bool ExportExcel(const QString& strFile, std::function<void(bool bWritten)> done = {});
    // A print dialog's report runs as the command path's long work: it
    // begins only when printing is allowed, shows its progress on both
    // sides and hears their Cancel.
    void FollowReport(WidgetPrintSet& dialog);
    // The checked rows leave the record file and the store.
    void RemoveCheckedRows();
    // The device of the last search, connected again while the window goes
    // on (the command path's long work: a meter that does not answer is
    // waited for up to its time-out); once it has answered, a new record
    // file begins for it. failed hears what went wrong, once it was shown.
    void ReconnectLastDevice(std::function<void(const QString& strWhy)> failed = {});
    // A device search dialog connects the device it found as the command
    // path's long work.
    void FollowSearch(WidgetSearchDevice& dialog);
    // A device search found and connected a device and began a new record
    // file. bSayFound: the search ran unseen on the desktop (a page's), so
    // the status bar and the pages are told it succeeded; the desktop's
    // search dialog has shown that itself.
    void ShowFoundDevice(bool bSayFound);

private:
    bool Open(const QString& strFile, std::function<void(const QString& strWhy)> failed);
    // An open has ended: its file shown, or why not (returned too).
    QString ShowOpened(StoreFileOpen& open);
    // Runs a dialog's long work of the kind through the command path, when
    // its action is allowed; the reason it is not otherwise.
    std::function<QString(LongWork&)> Runner(CommandPath::Work kind, bool ActionStates::*action);
    // Connects the device as the command path's long work; done hears the
    // outcome. False, after the red reason, when it cannot begin now.
    bool ConnectDevice(const RecordDeviceInfo& device, CommandPath::WorkDone done);

    CommandPath& mPath;
    QSharedPointer<SampleData> mStore;
    KSql* mFile;
    StoreSettings& mSettings;
    const WindowSeams mSeams;
    QPointer<StoreFileOpen> mOpening;
};
