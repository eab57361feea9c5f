#include "DesktopCommands.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include "CommandPath.h"
#include "FileCommands.h"
#include "FileNameRule.h"
#include "KAppFolder.h"
#include "KModal.h"
#include "KSql.h"
#include "SampleData.h"
#include "TestControl.h"
#include "WidgetAbout.h"
#include "WidgetCountDownTimer.h"
#include "WidgetLimit.h"
#include "WidgetPrintSet.h"
#include "WidgetSearchDevice.h"
#include "WidgetStartTest.h"
#include "WidgetUnit.h"
#include "WindowText.h"
#include "StoreSettings.h"
#include "QtKLog.h"

namespace {
using A = ActionStates;

// The user's name with the suffix added when none was given, so the file can
// be found and opened by its type.
QString WithSuffix(const QString& strPath, const QString& strSuffix)
{
    if (strPath.isEmpty() || !QFileInfo(strPath).suffix().isEmpty())
        return strPath;
    return strPath + QLatin1Char('.') + strSuffix;
}

bool Accepted(int result)
{
    return result == QDialog::Accepted;
}

// Why the chosen file's name breaks the rule every file name the program
// takes follows, the pages' too; empty when it does not (or none was chosen).
QString NameProblem(const QString& strFile)
{
    return strFile.isEmpty() ? QString() : FileNameRule::Problem(QFileInfo(strFile).fileName());
}
} // namespace

DesktopCommands::DesktopCommands(CommandPath& path, TestControl& test, FileCommands& files,
                                 QSharedPointer<SampleData> store, KSql* file, StoreSettings& settings,
                                 WindowSeams seams, QWidget* window)
    : QObject(window)
    , mPath(path)
    , mTest(test)
    , mFiles(files)
    , mStore(std::move(store))
    , mFile(file)
    , mSettings(settings)
    , mSeams(std::move(seams))
    , mWindow(window)
{
}

void DesktopCommands::Start()
{
    if (mPath.Refused(&A::bStartEnabled))
        return;
    WidgetStartTest dialog(mStore, mTest.CountDown(), mStore->IsCalcElectricEnergy(), mWindow);
    if (!mPath.AcceptedAndAllowed(Accepted(KModal::Exec(&dialog)), &A::bStartEnabled))
        return;
    mTest.Start(dialog.GetStartType(), dialog.GetTestMode(), dialog.GetInterval(), dialog.GetTriggerDuration(),
                dialog.GetTriggerCurrent(), dialog.GetTime(), dialog.IsCalcEnergy());
}

void DesktopCommands::OneShot()
{
    if (mPath.Refused(&A::bOneShot))
        return;
    if (!mTest.OneShotClearsShownTest()) {
        mTest.OneShot();
        return;
    }
    // The shot deletes the recorded test from the record file: the user is
    // told how much, and Enter keeps it.
    const QString strQuestion =
        WindowText::tr("单次测试将会从记录文件中删除当前测试的%1个样本，是否继续？").arg(mStore->Count());
    if (mPath.AskToContinue(&A::bOneShot, strQuestion, CommandPath::Default::Cancel))
        mTest.ClearAndShoot();
}

void DesktopCommands::CountDown()
{
    WidgetCountDownTimer dialog(mTest.CountDown(), mWindow);
    if (mPath.AcceptedAndAllowed(Accepted(KModal::Exec(&dialog)), &A::bTimer))
        mTest.SetCountDown(dialog.GetTime());
}

void DesktopCommands::NewFile()
{
    if (mPath.Refused(&A::bNew))
        return;
    if (mFiles.NewFileClosesRecords()
        && !mPath.AskToContinue(&A::bNew, WindowText::tr("新建文件将会关闭当前文件，是否继续？")))
        return;
    mFiles.NewFile();
}

void DesktopCommands::OpenFile()
{
    if (mPath.Refused(&A::bOpen))
        return;
    QString strFolder = KAppFolder::FilePath(QStringLiteral("RecordFiles"));
    const QString strLast = mSettings.ReadLastSaveFolder();
    if (!strLast.isEmpty())
        strFolder = strLast;
    if (!QDir(strFolder).exists())
        strFolder.clear();
    const QString strFile =
        KModal::OpenFileName(mWindow, WindowText::tr("打开文件"), strFolder, WindowText::tr("电参数 (*.ed)"));
    if (!mPath.AcceptedAndAllowed(!strFile.isEmpty(), &A::bOpen))
        return;
    qDebug().noquote() << QtKLog::Excerpt(strFile);
    mFiles.OpenFile(strFile);
}

bool DesktopCommands::SaveAs()
{
    const QString strProposed = mSettings.ReadLastSaveFolder() + QStringLiteral("test.ed");
    const QString strFile = WithSuffix(
        KModal::SaveFileName(mWindow, WindowText::tr("保存文件"), strProposed, WindowText::tr("电参数 (*.ed)")),
        QStringLiteral("ed"));
    if (strFile.isEmpty())
        return true;
    const QString strProblem = NameProblem(strFile);
    if (!strProblem.isEmpty()) {
        mPath.ShowMessage(strProblem, MsgColorRed);
        return false;
    }
    // A copy taken while a test a page started writes into the file would
    // miss the samples that follow.
    if (mPath.Refused(&A::bSaveAs))
        return false;
    qDebug().noquote() << QtKLog::Excerpt(strFile);
    return mFiles.SaveAs(strFile);
}

void DesktopCommands::ExportExcel()
{
    if (mPath.Refused(&A::bExportExcel) || mFiles.RefusedEmpty(false))
        return;
    const QString strProposed = mSettings.ReadLastSaveFolder() + QStringLiteral("test.xlsx");
    const QString strFile =
        WithSuffix(KModal::SaveFileName(mWindow, WindowText::tr("导出Excel文件"), strProposed,
                                        WindowText::tr("EXCEL files(*.xlsx)")),
                   QStringLiteral("xlsx"));
    if (!mPath.AcceptedAndAllowed(!strFile.isEmpty(), &A::bExportExcel))
        return;
    const QString strProblem = NameProblem(strFile);
    if (!strProblem.isEmpty()) {
        mPath.ShowMessage(strProblem, MsgColorRed);
        return;
    }
    qDebug().noquote() << QtKLog::Excerpt(strFile);
    // The desktop's user sees the workbook once it is written; a page's user
    // gets it as a download instead.
    QPointer<DesktopCommands> self(this);
    mFiles.ExportExcel(strFile, [self, strFile](bool bWritten) {
        if (bWritten && self)
            self->OpenWritten(strFile);
    });
    mSettings.SaveLastSaveFile(strFile);
}

void DesktopCommands::OpenWritten(const QString& strFile)
{
    QPointer<DesktopCommands> self(this);
    KModal::OpenUrl(QUrl::fromLocalFile(strFile), [self, strFile](bool bOpened) {
        // Nothing on the desktop opens it: the user is told where it is.
        if (!bOpened && self)
            self->mPath.ShowMessage(
                WindowText::tr("没有可以打开它的程序，文件保存在：%1").arg(QDir::toNativeSeparators(strFile)),
                MsgColorBlue, 0);
    });
}

void DesktopCommands::SetLimits()
{
    // The dialog sets the limits itself when it is accepted; nothing is left
    // to check afterwards.
    WidgetLimit dialog(mStore, mSettings, mWindow);
    if (Accepted(KModal::Exec(&dialog)))
        mPath.ShowNewLimits();
}

void DesktopCommands::SetUnits()
{
    // The dialog sets units and decimals itself when it is accepted.
    WidgetUnit dialog(mStore, mWindow);
    if (Accepted(KModal::Exec(&dialog)))
        mPath.ShowNewUnits();
}

void DesktopCommands::SearchDevice()
{
    // The search replaces the record file and clears the shown test.
    if (mPath.Refused(&A::bSearch))
        return;
    if (!mStore->IsEmpty()
        && !mPath.AskToContinue(&A::bSearch, WindowText::tr("打开新的串口将会关闭当前文件，是否继续？")))
        return;
    WidgetSearchDevice dialog(DeviceSearchParts{mStore, &mSettings, mFile, mSeams.ports}, mWindow, false);
    mFiles.FollowSearch(dialog);
    dialog.SetTestRunning(mPath.FactsOfNow().bRun);
    mSearchDialog = &dialog;
    const int result = KModal::Exec(&dialog);
    mSearchDialog = nullptr;
    // No check after the dialog: an accepted search has already connected
    // the device and begun its record file, which the views must show; the
    // dialog itself refuses to search while a test runs.
    if (Accepted(result))
        mFiles.ShowFoundDevice(false);
}

void DesktopCommands::Print()
{
    if (mPath.Refused(&A::bPrint) || mFiles.RefusedEmpty(true))
        return;
    // The dialog writes the report itself, as long work of the command path;
    // a written report opens as a written workbook does.
    PrintParts parts{mStore, &mSettings, mSeams.converter};
    QPointer<DesktopCommands> self(this);
    parts.open = [self](const QString& strPdf) {
        if (self)
            self->OpenWritten(strPdf);
    };
    WidgetPrintSet dialog(false, std::move(parts), mWindow);
    mFiles.FollowReport(dialog);
    KModal::Exec(&dialog);
}

void DesktopCommands::About()
{
    WidgetAbout about(mWindow);
    KModal::Exec(&about);
}

bool DesktopCommands::MayClose()
{
    // A running test's end time must reach its record file first.
    if (mPath.Refused(&A::bClose))
        return false;
    if (!mFile->IsNewFile() || mStore->IsEmpty())
        return true;
    const int answer =
        KModal::Question(mWindow, WindowText::tr("提示"), WindowText::tr("是否保存文件？"),
                         {WindowText::tr("保存"), WindowText::tr("退出"), WindowText::tr("取消")}, 0, -1);
    if (answer == 0 && !SaveAs())
        return false;
    return mPath.AcceptedAndAllowed(answer != 2, &A::bClose);
}

void DesktopCommands::TellRunning(bool bRun)
{
    if (mSearchDialog)
        mSearchDialog->SetTestRunning(bRun);
}
