// Record-file, export, limit, unit, device search and print actions.
#include "ORPEX.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>

#include "KAppFolder.h"
#include "KModal.h"
#include "KSql.h"
#include "WebsocketProcess.h"
#include "WidgetLimit.h"
#include "WidgetPrintSet.h"
#include "WidgetSearchDevice.h"
#include "WidgetUnit.h"

namespace {
// The user's name with the suffix added when none was given, so the file can
// be found and opened by its type.
QString WithSuffix(const QString& strPath, const QString& strSuffix)
{
    if (strPath.isEmpty() || !QFileInfo(strPath).suffix().isEmpty())
        return strPath;
    return strPath + QLatin1Char('.') + strSuffix;
}
} // namespace

bool ORPEX::AskToContinue(const QString& strQuestion)
{
    return KModal::Question(this, tr("提示"), strQuestion, {tr("继续"), tr("取消")}, 0, -1) == 0;
}

void ORPEX::SlotActionNewFile()
{
    if (IsOnTest()) {
        SlotStatusBarMessage(tr("测试中不能新建文件"), MsgColorRed, 8000);
        return;
    }
    if (!SampleData::GetInstance()->IsEmpty() && !AskToContinue(tr("新建文件将会关闭当前文件，是否继续？")))
        return;
    NewFile();
}

void ORPEX::NewFile()
{
    if (IsOnTest()) {
        SlotStatusBarMessage(tr("测试中不能新建文件"), MsgColorRed, 8000);
        return;
    }
    KSql* sql = KSql::GetInstance();
    if (!sql->NewFile()) {
        SlotStatusBarMessage(sql->GetErr(), MsgColorRed, 8000);
        return;
    }
    SlotClear();
    SlotRefresh();
    UpdateToolBarState();
    UpdateStatusBarInfo();
    SlotStatusBarMessage(tr("新建文件成功"), MsgColorGreen, 8000);
}

void ORPEX::SlotActionOpenFile()
{
    if (IsOnTest()) {
        SlotStatusBarMessage(tr("测试中不能打开新文件"), MsgColorRed, 8000);
        return;
    }
    QString strFolder = KAppFolder::FilePath(QStringLiteral("RecordFiles"));
    const QString strLast = SampleData::GetInstance()->ReadLastSaveFolder();
    if (!strLast.isEmpty())
        strFolder = strLast;
    if (!QDir(strFolder).exists())
        strFolder.clear();
    const QString strFile = KModal::OpenFileName(this, tr("打开文件"), strFolder, tr("电参数 (*.ed)"));
    if (strFile.isEmpty())
        return;
    qDebug() << strFile;
    // A page may have started a test while the chooser was open.
    if (IsOnTest()) {
        SlotStatusBarMessage(tr("测试中不能打开新文件"), MsgColorRed, 8000);
        return;
    }
    KSql* sql = KSql::GetInstance();
    // A file that cannot be opened changes nothing: it is checked before the
    // shown test is cleared. The open adds the file's records to the store,
    // so the store is emptied only once the file has passed.
    if (!sql->CheckFile(strFile)) {
        SlotStatusBarMessage(tr("打开失败，错误：%1").arg(sql->GetErr()), MsgColorRed, 8000);
        return;
    }
    const QString strPrevious = sql->IsOpen() ? sql->GetFileName() : QString();
    SlotClear();
    if (!sql->OpenFile(strFile)) {
        const QString strErr = sql->GetErr();
        // The file changed after its check: the previous file, still open,
        // fills the store again, so window and file keep agreeing.
        if (!strPrevious.isEmpty() && sql->OpenFile(strPrevious))
            ShowOpenedFile();
        SlotStatusBarMessage(tr("打开失败，错误：%1").arg(strErr), MsgColorRed, 8000);
        return;
    }
    ShowOpenedFile();
    SlotStatusBarMessage(tr("打开文件成功"), MsgColorGreen, 8000);
}

void ORPEX::ShowOpenedFile()
{
    mCharts->FitValueAxes();
    SlotRefresh();
    SlotUnitChanged(); // the file's device brought its units
    UpdateToolBarState();
    UpdateStatusBarInfo();
    UpdateIntervalLabel();
}

void ORPEX::SlotActionSave()
{
    SlotStatusBarMessage(tr("保存文件成功"), MsgColorGreen, 8000);
}

void ORPEX::SlotActionSaveAs()
{
    SaveAs();
}

bool ORPEX::SaveAs()
{
    auto store = SampleData::GetInstance();
    const QString strProposed = store->ReadLastSaveFolder() + QStringLiteral("test.ed");
    const QString strFile =
        WithSuffix(KModal::SaveFileName(this, tr("保存文件"), strProposed, tr("电参数 (*.ed)")), QStringLiteral("ed"));
    if (strFile.isEmpty())
        return true;
    qDebug() << strFile;
    KSql* sql = KSql::GetInstance();
    if (!sql->SaveAs(strFile)) {
        SlotStatusBarMessage(tr("保存失败，错误：%1").arg(sql->GetErr()), MsgColorRed, 8000);
        return false;
    }
    UpdateStatusBarInfo();
    UpdateToolBarState();
    SlotStatusBarMessage(tr("保存文件成功"), MsgColorGreen, 8000);
    store->SaveLastSaveFile(strFile);
    return true;
}

void ORPEX::SlotExportExcel()
{
    auto store = SampleData::GetInstance();
    const QString strProposed = store->ReadLastSaveFolder() + QStringLiteral("test.xlsx");
    const QString strFile = WithSuffix(
        KModal::SaveFileName(this, tr("导出Excel文件"), strProposed, tr("EXCEL files(*.xlsx)")),
        QStringLiteral("xlsx"));
    if (strFile.isEmpty())
        return;
    qDebug() << strFile;
    if (ExportExcel(strFile))
        KModal::OpenUrl(QUrl::fromLocalFile(strFile));
    store->SaveLastSaveFile(strFile);
}

bool ORPEX::ExportExcel(QString fileName)
{
    QString strErr;
    if (!SampleData::GetInstance()->ExportExcel(fileName, strErr)) {
        SlotStatusBarMessage(tr("导出Excel失败，错误：%1").arg(strErr), MsgColorRed, 8000);
        return false;
    }
    UpdateStatusBarInfo();
    UpdateToolBarState();
    SlotStatusBarMessage(tr("导出Excel成功"), MsgColorGreen, 8000);
    return true;
}

void ORPEX::SlotActionSetLimit()
{
    WidgetLimit dialog(this);
    if (KModal::Exec(&dialog) != QDialog::Accepted)
        return;
    SampleData::GetInstance()->RecheckLimits();
    KSql::GetInstance()->UpdateTestInfo();
    SlotRefresh();
    UpdateStatusBarInfo();
    WebsocketProcess::Instance()->SendLimit();
}

void ORPEX::SlotSearchDevice()
{
    // The search replaces the record file and clears the shown test.
    if (IsOnTest()) {
        SlotStatusBarMessage(tr("请先停止测试"), MsgColorRed, 8000);
        return;
    }
    if (!SampleData::GetInstance()->IsEmpty() && !AskToContinue(tr("打开新的串口将会关闭当前文件，是否继续？")))
        return;
    WidgetSearchDevice dialog(this, false);
    dialog.SetTestRunning(IsOnTest());
    mDesktopSearchDialog = &dialog;
    const int result = KModal::Exec(&dialog);
    mDesktopSearchDialog = nullptr;
    if (result != QDialog::Accepted)
        return;
    SlotClear();
    SlotRefresh();
    SlotUnitChanged(); // the found device brought its units
    UpdateToolBarState();
    UpdateStatusBarInfo();
}

void ORPEX::SlotSetUnit()
{
    WidgetUnit dialog(this);
    if (KModal::Exec(&dialog) == QDialog::Accepted)
        SlotUnitChanged();
}

void ORPEX::SlotPrint()
{
    WidgetPrintSet dialog(false, this);
    KModal::Exec(&dialog);
}

void ORPEX::SlotSqlOpenStatusChanged(bool bOpen)
{
    UpdateToolBarState();
    UpdateStatusBarInfo();
    if (!bOpen)
        mStatusView->HideFileName();
}
