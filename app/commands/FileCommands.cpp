/*
 * Carries out the file and device commands through the command path, reporting each outcome as a
 * coloured status message. Long work (reading a record file, the Excel export, a device
 * connection) is created as a child of this object and handed to mPath.Run with a completion
 * callback that deletes it later; when Run refuses, the job is deleted at once and never starts.
 * The store (mStore) and the record file (mFile) are shared with the path, so a change of either
 * is followed by ShowReplacedStore or ShowFacts. mOpening tracks the open that is running so that
 * program shutdown can stop it.
 */
#include "FileCommands.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

#include <vector>

#include "DeviceConnect.h"
#include "ExcelExport.h"
#include "KLeftovers.h"
#include "KSql.h"
#include "LongWork.h"
#include "SampleData.h"
#include "StoreFile.h"
#include "StoreFileOpen.h"
#include "StoreSettings.h"
#include "WidgetPrintSet.h"
#include "WidgetSearchDevice.h"
#include "WindowText.h"
#include "QtKLog.h"

using StoreChange = CommandPath::StoreChange;

// mOpening is a QPointer, so it is null once the open has been deleted, and the delete at quit
// then does nothing.
FileCommands::FileCommands(CommandPath& path, QSharedPointer<SampleData> store, KSql* file, StoreSettings& settings,
                           WindowSeams seams, QObject* parent)
    : QObject(parent)
    , mPath(path)
    , mStore(std::move(store))
    , mFile(file)
    , mSettings(settings)
    , mSeams(std::move(seams))
{
    // An open still reading when the program ends is stopped first: its
    // connection must be gone before the database driver is.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { delete mOpening; });
}

FileCommands::~FileCommands()
{
    // Only direct DeviceConnect children are deleted. Deleting them here, before the QObject base
    // destroys its children, means they go while this object's members, which their callbacks use,
    // still exist.
    qDeleteAll(findChildren<DeviceConnect*>(QString(), Qt::FindDirectChildrenOnly));
}

bool FileCommands::NewFileClosesRecords() const
{
    // True as soon as the store holds any record, so an empty store needs no question.
    return !mStore->IsEmpty();
}

void FileCommands::NewFile()
{
    // When the path refuses the action, the store and file stay as they were.
    if (mPath.Refused(&ActionStates::bNew))
        return;
    // On failure the file's own error is shown in red and the shown store is not replaced.
    if (!StoreFile::NewFile(*mStore, *mFile)) {
        mPath.ShowMessage(mFile->GetErr(), MsgColorRed);
        return;
    }
    mPath.ShowReplacedStore(StoreChange::NewFile);
    mPath.ShowMessage(WindowText::tr("新建文件成功"), MsgColorGreen);
}

bool FileCommands::OpenFile(const QString& strFile)
{
    return Open(strFile, {});
}

void FileCommands::OpenAtStart(const QString& strFile, std::function<void(const QString& strWhy)> failed)
{
    Open(strFile, std::move(failed));
}

bool FileCommands::Open(const QString& strFile, std::function<void(const QString& strWhy)> failed)
{
    // The open is a child of this object. Its done callback ignores the outcome arguments and asks
    // the open itself, through ShowOpened.
    auto* open = new StoreFileOpen(strFile, *mStore, *mFile, mSeams.ports, this);
    const bool bRuns = mPath.Run(CommandPath::Work::Open, &ActionStates::bOpen, *open,
                                 [this, open, failed](bool, bool, const QString&) {
                                     // Deleted later rather than at once, so the open stays valid
                                     // while ShowOpened below reads it.
                                     open->deleteLater();
                                     const QString strWhy = ShowOpened(*open);
                                     if (!strWhy.isEmpty() && failed)
                                         failed(strWhy);
                                 });
    // A refused run never started, so nothing else holds the open; mOpening keeps whatever it held
    // before.
    if (!bRuns)
        delete open;
    else
        mOpening = open;
    return bRuns;
}

QString FileCommands::ShowOpened(StoreFileOpen& open)
{
    // A cancelled open returns no reason, so the caller's failed callback is not told.
    if (open.Cancelled()) {
        mPath.ShowMessage(WindowText::tr("打开文件已取消"), MsgColorBlue);
        return QString();
    }
    // Only a file read and checked whole replaces the shown test.
    if (!open.TakeOver([this] { mPath.ClearShownTest(); }, StoreFileOpen::Reconnect::Later)) {
        // The open's error is copied into the file, so GetErr gives the same text as the message.
        mFile->SetErr(open.Error());
        const QString strWhy = WindowText::tr("打开失败，错误：%1").arg(mFile->GetErr());
        mPath.ShowMessage(strWhy, MsgColorRed);
        return strWhy;
    }
    mPath.ShowReplacedStore(StoreChange::OpenedFile);
    // A file of a newer version is only shown: the user is told so, and the
    // message stays while nothing else is said.
    const QString strReadOnly = mFile->ReadOnlyReason();
    if (strReadOnly.isEmpty())
        mPath.ShowMessage(WindowText::tr("打开文件成功"), MsgColorGreen);
    else
        mPath.ShowMessage(WindowText::tr("打开文件成功，但%1").arg(strReadOnly), MsgColorBlue, 0);
    // The device the file names answers while the file is shown.
    const RecordDeviceInfo* device = open.DeviceToConnect();
    if (!device)
        return QString();
    const QString strDevice = device->strDevice;
    // The callback keeps its own copy of the device name, because the device comes from the open,
    // which is deleted later. A failed connection is only shown: the file counts as opened and
    // failed is not called.
    ConnectDevice(*device, [this, strDevice](bool bOk, bool bCancelled, const QString& strErr) {
        if (bOk)
            return;
        const QString strWhy =
            bCancelled ? WindowText::tr("连接设备已取消") : StoreFileOpen::ReconnectFailed(strDevice, strErr);
        qWarning().noquote() << QtKLog::Excerpt(strWhy);
        mPath.ShowMessage(strWhy, bCancelled ? MsgColorBlue : MsgColorRed);
    });
    return QString();
}

bool FileCommands::SaveAs(const QString& strFile)
{
    // On success the facts are refreshed, and only then is the name remembered in the settings.
    if (!mFile->SaveAs(strFile)) {
        mPath.ShowMessage(WindowText::tr("保存失败，错误：%1").arg(mFile->GetErr()), MsgColorRed);
        return false;
    }
    mPath.ShowFacts();
    mPath.ShowMessage(WindowText::tr("保存文件成功"), MsgColorGreen);
    mSettings.SaveLastSaveFile(strFile);
    return true;
}

QString FileCommands::WhyNothingToExport(bool bReport) const
{
    // Both a test mode and at least one sample are needed. For example, a test mode with an empty
    // store still returns the reason.
    if (mStore->TestMode() != TestModeNone && !mStore->IsEmpty())
        return QString();
    return bReport ? WindowText::tr("没有可打印的样本") : WindowText::tr("没有可导出的样本");
}

bool FileCommands::RefusedEmpty(bool bReport)
{
    const QString strWhy = WhyNothingToExport(bReport);
    if (strWhy.isEmpty())
        return false;
    // The reason is shown through the path, and the caller stops.
    mPath.Refuse(strWhy);
    return true;
}

bool FileCommands::ExportExcel(const QString& strFile, std::function<void(bool bWritten)> done)
{
    // The action check comes first, so its reason wins over emptiness.
    if (mPath.Refused(&ActionStates::bExportExcel) || RefusedEmpty(false))
        return false;
    // What an export into this folder left when it was killed goes first.
    KLeftovers::RemoveExcelTemporaries(QFileInfo(strFile).absolutePath());
    // Same pattern as Open: child job, deleted later from its callback, or at once when Run
    // refuses.
    auto* job = new ExcelExport(*mStore, strFile, this);
    const bool bRuns = mPath.Run(CommandPath::Work::Export, &ActionStates::bExportExcel, *job,
                                 [this, job, done](bool bOk, bool bCancelled, const QString& strErr) {
                                     job->deleteLater();
                                     if (bCancelled)
                                         mPath.ShowMessage(WindowText::tr("导出Excel已取消"), MsgColorBlue);
                                     else if (!bOk)
                                         mPath.ShowMessage(WindowText::tr("导出Excel失败，错误：%1").arg(strErr),
                                                           MsgColorRed);
                                     else
                                         mPath.ShowMessage(WindowText::tr("导出Excel成功"), MsgColorGreen);
                                     // done also hears a cancelled export, as false.
                                     if (done)
                                         done(bOk);
                                 });
    if (!bRuns)
        delete job;
    return bRuns;
}

// The returned function starts the work only when the path allows the action, with no done
// callback, and returns an empty string when it started or the refusal reason otherwise.
std::function<QString(LongWork&)> FileCommands::Runner(CommandPath::Work kind, bool ActionStates::*action)
{
    return [this, kind, action](LongWork& work) -> QString {
        const QString strWhy = mPath.WhyRefused(action);
        if (strWhy.isEmpty())
            mPath.Run(kind, action, work, {});
        return strWhy;
    };
}

void FileCommands::FollowReport(WidgetPrintSet& dialog)
{
    // The dialog tells its own outcome; the path holds the store meanwhile.
    // A report of nothing is refused before it begins, as the export is.
    const auto runner = Runner(CommandPath::Work::Report, &ActionStates::bPrint);
    // Order of checks: refusal, then emptiness, then the runner; the runner asks WhyRefused again
    // before running.
    dialog.SetPrintRunner([this, runner](LongWork& print) -> QString {
        QString strWhy = mPath.WhyRefused(&ActionStates::bPrint);
        if (strWhy.isEmpty())
            strWhy = WhyNothingToExport(true);
        return strWhy.isEmpty() ? runner(print) : strWhy;
    });
}

// The dialog's connect work is refused with the path's reason while searching is not allowed.
void FileCommands::FollowSearch(WidgetSearchDevice& dialog)
{
    // The dialog tells its own outcome; meanwhile nothing else connects,
    // searches or replaces the records.
    dialog.SetConnectRunner(Runner(CommandPath::Work::Connect, &ActionStates::bSearch));
}

// The job is a child of this object, which is why the destructor deletes leftover DeviceConnect
// children. The callback does not capture this.
bool FileCommands::ConnectDevice(const RecordDeviceInfo& device, CommandPath::WorkDone done)
{
    auto* job = new DeviceConnect(*mStore, device, this);
    const bool bRuns = mPath.Run(CommandPath::Work::Connect, &ActionStates::bSearch, *job,
                                 [job, done](bool bOk, bool bCancelled, const QString& strErr) {
                                     job->deleteLater();
                                     if (done)
                                         done(bOk, bCancelled, strErr);
                                 });
    if (!bRuns)
        delete job;
    return bRuns;
}

// Row indices are gathered in ascending order. For example, rows 1 and 3 checked out of 5 give {1,
// 3}.
void FileCommands::RemoveCheckedRows()
{
    if (mPath.Refused(&ActionStates::bRemoveRows))
        return;
    std::vector<int> checked;
    for (int i = 0; i < mStore->Count(); ++i) {
        if (mStore->IsChecked(i))
            checked.push_back(i);
    }
    // With nothing checked, neither the file nor the store is touched.
    if (checked.empty())
        return;
    // The same rows leave the record file (in one transaction) first, so a
    // reopened file shows what the window shows; when the file refuses,
    // nothing is removed.
    if (mFile->IsOpen() && !mFile->RemoveDataRows(checked)) {
        mPath.ShowMessage(WindowText::tr("删除勾选数据失败：%1").arg(mFile->GetErr()), MsgColorRed);
        return;
    }
    // The view is refreshed only when the store actually removed something.
    if (mStore->RemoveCheckedRecords() > 0)
        mPath.ShowReplacedStore(StoreChange::RowsRemoved);
}

void FileCommands::ReconnectLastDevice(std::function<void(const QString& strWhy)> failed)
{
    std::vector<ControlValue> records;
    // Each saved record is a tuple whose element 1 is the field name and element 2 its text.
    WidgetSearchDevice::ReadLastSearchSetting(records);
    QString strPort;
    QString strDevice;
    // -1 marks an unread baud rate; the protocol falls back to 1. Numbers that do not parse leave
    // these defaults, so a baud text "abc" keeps -1.
    int iBaud = -1;
    int iProtocol = 1;
    for (const ControlValue& record : records) {
        const QString& name = std::get<1>(record);
        const QString& value = std::get<2>(record);
        bool bOk = false;
        if (name == QLatin1String("lineEditBaudRate")) {
            const int i = value.toInt(&bOk);
            if (bOk)
                iBaud = i;
        } else if (name == QLatin1String("lineEditProtocol")) {
            const int i = value.toInt(&bOk);
            if (bOk)
                iProtocol = i;
        } else if (name == QLatin1String("lineEditDeviceName")) {
            strDevice = value;
        } else if (name == QLatin1String("lineEditSerialName")) {
            strPort = value;
        }
    }
    // Without a port, a device name or a baud rate, nothing is tried and failed is not called.
    if (strPort.isEmpty() || strDevice.isEmpty() || iBaud == -1)
        return;

    const auto connected = [this, strPort, strDevice, iBaud, failed](bool bOk, bool bCancelled,
                                                                      const QString& strErr) {
        QString strWhy;
        // A cancelled connection is shown in blue and is not passed to failed.
        if (bCancelled) {
            mPath.ShowMessage(WindowText::tr("连接设备已取消"), MsgColorBlue);
            return;
        }
        if (!bOk) {
            // The connection has already closed the port; its own reason
            // follows the short message so the user knows what to fix.
            strWhy = WindowText::tr("打开串口失败");
            if (!strErr.isEmpty())
                strWhy += QStringLiteral(": ") + strErr;
        } else {
            // The device's catalogue entry brought its units: titles and
            // pages follow.
            mPath.ShowNewUnits();
            // A new record file starts only after the device has answered and its units are shown.
            if (StoreFile::NewFile(*mStore, *mFile)) {
                // The window and the pages already open show the new file.
                mPath.ShowReplacedStore(StoreChange::NewDevice);
                qInfo().noquote() << QtKLog::Excerpt(
                    QStringLiteral("reconnected the last device %1 on %2 at %3 baud, recording to %4")
                        .arg(strDevice, strPort)
                        .arg(iBaud)
                        .arg(mFile->GetFileName()));
                return;
            }
            strWhy = mFile->GetErr();
            // When the new file could not begin, the port is closed, and the file's error becomes
            // the reason.
            mStore->CloseSerialPort();
        }
        mPath.ShowMessage(strWhy, MsgColorRed);
        if (failed)
            failed(strWhy);
    };
    ConnectDevice(RecordDeviceInfo{strPort, iBaud, strDevice, static_cast<EnumProtocolType>(iProtocol)}, connected);
}

void FileCommands::ShowFoundDevice(bool bSayFound)
{
    // The store is shown as replaced in every case; only the success message depends on bSayFound.
    mPath.ShowReplacedStore(StoreChange::NewDevice);
    if (bSayFound)
        mPath.ShowMessage(WindowText::tr("搜索设备成功"), MsgColorGreen);
}
