// The tool bar's commands as the pages give them: new record file, single
// shot, start of a test, Excel export, count-down, limits, units and
// decimals, PDF report and device search. Most run in two steps: the
// tool-bar message opens a question or dialog on the pages, the page answers
// with the user's input. Every field of an answer is read and checked before
// anything is applied, within the same ranges the desktop dialogs allow.
#include "PageCommands.h"

#include <QDebug>

#include <json/json.h>

#include <array>
#include <cmath>

#include "CommandPath.h"
#include "FileCommands.h"
#include "LimitRules.h"
#include "PageFields.h"
#include "PageProtocol.h"
#include "PathText.h"
#include "QtKSerialPort.h"
#include "SampleData.h"
#include "StartChoices.h"
#include "TestControl.h"
#include "WebsocketProcess.h"
#include "WidgetPrintSet.h"
#include "WidgetSearchDevice.h"
#include "WindowText.h"
#include "StoreSettings.h"

namespace {
// The print setting that names the report's logo file.
constexpr char kLogoField[] = "lineEditLogoPath";

std::string Key(int q, const char* suffix)
{
    return SampleData::TupleKey(q).toStdString() + suffix;
}

} // namespace

// ---------------------------------------------------------------------------
// New record file and single shot
// ---------------------------------------------------------------------------

void PageCommands::NewFile(const Json::Value&)
{
    if (mFiles.NewFileClosesRecords()) {
        OpenModal(WebsocketProcess::QuestionMessage(PageMsg::NewFileQuestion));
        return;
    }
    mFiles.NewFile();
}

void PageCommands::NewFileConfirm(const Json::Value&)
{
    mFiles.NewFile();
    CloseModal();
}

void PageCommands::OneShot(const Json::Value&)
{
    // A shot clears a test of another mode that is shown: the user is asked.
    if (mTest.OneShotClearsShownTest()) {
        OpenModal(WebsocketProcess::QuestionMessage(PageMsg::OneShotQuestion));
        return;
    }
    mTest.OneShot();
}

void PageCommands::OneShotConfirm(const Json::Value&)
{
    mTest.ClearAndShoot();
    CloseModal();
}

// ---------------------------------------------------------------------------
// Start of a test and count-down
// ---------------------------------------------------------------------------

void PageCommands::StartDialog(const Json::Value&)
{
    OpenModal(mPusher.StartDialogMessage(mTest.CountDown()));
}

void PageCommands::StartTest(const Json::Value& msg)
{
    const int iSelected = PageFields::Int(msg, "selected");
    const int iStartType = PageFields::IntIn(msg, "btnType", 0, 3);
    const RangedFields fields = PageRanges::Start(*mStore);
    EnumTestMode mode = TestModeNormal;
    int iInterval = 0;
    int iTriggerDurationMs = 0;
    double dbTriggerCurrent = 0.0;
    std::tuple<int, int, int, int> countDown{0, 0, 0, 0};
    if (iSelected == 0) {
        mode = TestModeNormal;
        iInterval = PageFields::IntIn(msg, "interval", fields);
        countDown = PageFields::CountDown(msg);
    } else if (iSelected == 1) {
        mode = TestModeTrigger;
        iTriggerDurationMs = PageFields::IntIn(msg, "triggerDuration", fields) * 1000;
        dbTriggerCurrent = PageFields::DoubleIn(msg, "triggerCurrent", fields);
    } else {
        PageFields::Refuse("selected", WindowText::tr("未知测试模式"));
    }
    const bool bEnergy = PageFields::Int(msg, "calcElectricEnergy") != 0;
    // The start dialog's rule: only the buttons it offers for the stored test.
    const EnumTestMode stored = mStore->TestMode();
    if (!StartChoices::For(stored, mode).Offers(iStartType))
        PageFields::Refuse("btnType", StartChoices::Refusal(stored, mode, iStartType));
    CloseModal();
    mTest.Start(iStartType, mode, iInterval, iTriggerDurationMs, dbTriggerCurrent, countDown, bEnergy);
}

void PageCommands::CountDownDialog(const Json::Value&)
{
    OpenModal(WebsocketProcess::CountDownDialogMessage(mTest.CountDown()));
}

void PageCommands::SetCountDown(const Json::Value& msg)
{
    const std::tuple<int, int, int, int> countDown = PageFields::CountDown(msg);
    CloseModal();
    mTest.SetCountDown(countDown);
}

// ---------------------------------------------------------------------------
// Excel export
// ---------------------------------------------------------------------------

void PageCommands::ExportDialog(const Json::Value&)
{
    if (mFiles.RefusedEmpty(false))
        return;
    OpenModal(WebsocketProcess::QuestionMessage(PageMsg::ExportQuestion));
}

void PageCommands::ExportExcel(const Json::Value& msg)
{
    const QString name =
        PageFields::FileName(msg, "excelName", QStringLiteral(".xlsx"), WindowText::tr("Excel名称不能为空"));
    // Refused with the dialog still open, as the print is.
    if (mFiles.RefusedEmpty(false))
        return;
    const QString path = DownloadPath(PageSession::ExcelFolder, name);
    CloseModal();
    // The file is the asking page's: only it is offered the download.
    const quint64 page = Asking();
    mFiles.ExportExcel(path, [this, name, page](bool bWritten) {
        if (bWritten)
            mPusher.SendDownload(PageSession::ExcelFolder, name, page);
    });
}

// ---------------------------------------------------------------------------
// Limits, units and decimals
// ---------------------------------------------------------------------------

void PageCommands::LimitDialog(const Json::Value&)
{
    // The desktop's dialog offers the named limit sets of "limit.xml": so
    // does the page's, read afresh as the desktop's reads them.
    const QVector<ProductLimit> sets = mSettings.ReadLimitXml();
    OpenModal(mPusher.LimitDialogMessage(sets));
}

void PageCommands::SaveLimits(const Json::Value& msg)
{
    // The desktop's limit dialog's fields, checked and applied by its rules
    // (LimitRules); the current sum, which the desktop's dialog does not
    // set, only when the page sends it.
    LimitRules::Bounds bounds = LimitRules::InForce(*mStore);
    const RangedFields fields = PageRanges::Limits(*mStore);
    for (int q = LimitRules::kFirst; q <= TupleCurrentSum; ++q) {
        if (q > LimitRules::kLast && !msg.isMember(Key(q, "-lower")) && !msg.isMember(Key(q, "-upper")))
            continue;
        bounds[q].first = PageFields::DoubleIn(msg, Key(q, "-lower"), fields);
        bounds[q].second = PageFields::DoubleIn(msg, Key(q, "-upper"), fields);
    }
    if (const int q = LimitRules::LowerAboveUpper(bounds))
        PageFields::Refuse(Key(q, "-lower"), LimitRules::LowerAboveUpperText(*mStore, q));
    if (bounds[TupleCurrentSum].first > bounds[TupleCurrentSum].second)
        PageFields::Refuse(Key(TupleCurrentSum, "-lower"), LimitRules::LowerAboveUpperText(*mStore, TupleCurrentSum));
    // The set saved under the product's name, as the desktop's dialog keeps
    // it: first in "limit.xml", which is written only when its sets change.
    const QString strProduct = msg.isMember("product") ? PageFields::String(msg, "product").trimmed() : QString();
    const QVector<ProductLimit> sets = mSettings.ReadLimitXml();
    QStringList names;
    for (const ProductLimit& set : sets)
        names.push_back(set.first);
    const QVector<ProductLimit> saved =
        LimitRules::SavedSets(sets, strProduct, LimitRules::SetBounds(*mStore, bounds), names);
    CloseModal();
    if (!LimitRules::SameSets(saved, sets))
        mSettings.SaveLimitXml(saved);
    bool bChanged = LimitRules::Differ(*mStore, bounds);
    if (bChanged)
        LimitRules::Apply(*mStore, bounds);
    const std::pair<double, double> sum = mStore->Limit(TupleCurrentSum);
    if (bounds[TupleCurrentSum] != sum) {
        mStore->SetLimit(TupleCurrentSum, {mStore->FromDisplayUnit(bounds[TupleCurrentSum].first, TupleCurrentSum),
                                           mStore->FromDisplayUnit(bounds[TupleCurrentSum].second, TupleCurrentSum)});
        bChanged = true;
    }
    if (bChanged)
        mPath.ShowNewLimits();
}

void PageCommands::UnitDialog(const Json::Value&)
{
    OpenModal(mPusher.UnitDialogMessage());
}

void PageCommands::SaveUnits(const Json::Value& msg)
{
    std::array<int, TupleCount> unitIndex{};
    std::array<int, TupleCount> precision{};
    const RangedFields fields = PageRanges::Units();
    for (int q = TupleVoltage; q <= TupleCurrentSum; ++q) {
        PageFields::Bool(msg, Key(q, "-auto"));
        PageFields::String(msg, Key(q, "-unit"));
        // Only voltage, current and power have a choice of unit.
        unitIndex[q] = q <= TuplePower ? PageFields::IntIn(msg, Key(q, "-unit-index"), 0, 2)
                                       : PageFields::Int(msg, Key(q, "-unit-index"));
        precision[q] = PageFields::IntIn(msg, Key(q, "-precision"), fields);
    }
    const std::array<int, 3> fixedUnit = {mStore->VoltageUnit(), mStore->CurrentUnit(), mStore->PowerUnit()};
    int iChanged = 0;
    for (int q = TupleVoltage; q <= TupleCurrentSum; ++q) {
        const int i = unitIndex[q];
        if (q <= TuplePower && i == 0 && !mStore->IsAutoUnit(q)) {
            mStore->SetAutoUnit(q, true);
            ++iChanged;
        } else if (q <= TuplePower && i != 0 && i != fixedUnit[q - 1] + 1) {
            mStore->SetAutoUnit(q, false);
            if (q == TupleVoltage)
                mStore->SetVoltageUnit(i - 1);
            else if (q == TupleCurrent)
                mStore->SetCurrentUnit(i - 1);
            else
                mStore->SetPowerUnit(i - 1);
            ++iChanged;
        }
        if (mStore->Precision(q) != precision[q]) {
            mStore->SetPrecision(q, precision[q]);
            ++iChanged;
        }
    }
    CloseModal();
    if (iChanged > 0)
        mPath.ShowNewUnits();
}

// ---------------------------------------------------------------------------
// PDF report
// ---------------------------------------------------------------------------

void PageCommands::PrintDialog(const Json::Value&)
{
    if (mFiles.RefusedEmpty(true))
        return;
    std::vector<ControlValue> values;
    WidgetPrintSet::ReadPrintSetting(values);
    // The page's form shows the defaults in the language in force.
    WidgetPrintSet::FollowLanguage(values);
    // The logo is the desktop's file; a page sees its name, never where it
    // lies (a home folder would name the user), whichever separator the
    // stored path uses (one written on Windows has backslashes).
    for (ControlValue& value : values) {
        if (std::get<1>(value) == QLatin1String(kLogoField))
            std::get<2>(value) = PathText::FileName(std::get<2>(value));
    }
    OpenModal(mPusher.PrintDialogMessage(values));
}

void PageCommands::Print(const Json::Value& msg)
{
    std::vector<ControlValue> values;
    if (msg.isMember("printSet")) {
        const Json::Value& list = msg["printSet"];
        const PageFields::Error notList{"printSet", WindowText::tr("json字段(%1)的值不是数组").arg(QStringLiteral("printSet")),
                                        false};
        if (!list.isArray())
            throw notList;
        for (const Json::Value& item : list) {
            if (!item.isObject())
                throw notList;
            values.emplace_back(PageFields::String(item, "type"), PageFields::String(item, "name"),
                                PageFields::String(item, "val"));
        }
    }
    const QString name = PageFields::FileName(msg, "fileName", QStringLiteral(".pdf"), WindowText::tr("PDF名称不能为空"));
    if (mSession.pWebPrintDialog) {
        mPath.Refuse(WindowText::tr("正在打印中。。。"));
        return;
    }
    if (mFiles.RefusedEmpty(true))
        return;
    const QString path = DownloadPath(PageSession::ReportFolder, name);
    // Refused now, not after the report was made.
    const QString why = WidgetPrintSet::WhyNotWritable(path, false);
    if (!why.isEmpty()) {
        mPath.ShowMessage(why, MsgColorRed);
        return;
    }
    delete mSession.pPrevWebPrintDialog;
    mSession.pPrevWebPrintDialog = nullptr;
    mPath.ShowMessage(WindowText::tr("开始打印"), MsgColorGreen);
    CloseModal();

    // The page's logo path is not taken: the automatic dialog ignores it, so
    // no local file a page names can end up in a report it downloads.
    auto* dialog = new WidgetPrintSet(true, PrintParts{mStore, &mSettings, mSeams.converter, mSeams.iAutoPrintDelayMs}, mDialogParent);
    mFiles.FollowReport(*dialog);
    mSession.pWebPrintDialog = dialog;
    dialog->ApplySetting(values);
    const quint64 page = Asking();
    connect(dialog, &QDialog::finished, this, [this, name, page](int result) { PrintFinished(result, name, page); });
    connect(dialog, &WidgetPrintSet::StatusMsg, this,
            [this, page](const QString& strMsg, int iType) { DialogStatus(strMsg, iType, page, PageMsg::Print); });
    dialog->AutoPrint(path);
}

void PageCommands::PrintFinished(int result, const QString& strFileName, quint64 page)
{
    qDebug().noquote() << WindowText::tr("非模态打印结束：") << result;
    if (mSession.pWebPrintDialog) {
        mSession.pPrevWebPrintDialog = mSession.pWebPrintDialog;
        mSession.pWebPrintDialog = nullptr;
    }
    if (result == QDialog::Accepted)
        mPusher.SendDownload(PageSession::ReportFolder, strFileName, page);
}

void PageCommands::DialogStatus(const QString& strMsg, int iType, quint64 page, const char* command)
{
    mPath.ShowMessage(strMsg, static_cast<StatusBarMsgColor>(iType));
    // While the page's command is carried out, its reason goes with the answer.
    if (page != 0 && iType == MsgColorRed && !mHandling)
        mPusher.SendRefused(page, command, strMsg, std::string());
}

// ---------------------------------------------------------------------------
// Device search
// ---------------------------------------------------------------------------

void PageCommands::SearchDialog(const Json::Value&)
{
    const QStringList ports = mSeams.ports ? mSeams.ports() : QStringList();
    if (ports.isEmpty()) {
        mPath.Refuse(WindowText::tr("没有找到串口设备"));
        return;
    }
    mSettings.ReadDeviceConfig();
    OpenModal(mPusher.SearchDialogMessage(ports, WindowText::tr("自动")));
}

void PageCommands::SearchDevice(const Json::Value& msg)
{
    const QString comText = PageFields::String(msg, "comText");
    const int comIndex = PageFields::Int(msg, "comIndex");
    const QString deviceText = PageFields::String(msg, "deviceText");
    PageFields::Int(msg, "deviceType");
    PageFields::Int(msg, "deviceIndex");
    if (mSession.pWebSearchDialog) {
        mPath.Refuse(WindowText::tr("正在搜索设备中。。。"));
        return;
    }
    delete mSession.pPrevWebSearchDialog;
    mSession.pPrevWebSearchDialog = nullptr;
    mPath.ShowMessage(WindowText::tr("开始搜索设备"), MsgColorGreen);
    CloseModal();

    auto* dialog = new WidgetSearchDevice(DeviceSearchParts{mStore, &mSettings, mFile, mSeams.ports}, mDialogParent, true);
    mFiles.FollowSearch(*dialog);
    mSession.pWebSearchDialog = dialog;
    dialog->SetTestRunning(mPath.FactsOfNow().bRun);
    connect(dialog, &QDialog::finished, this, &PageCommands::SearchFinished);
    const quint64 page = Asking();
    connect(dialog, &WidgetSearchDevice::StatusMsg, this, [this, page](const QString& strMsg, int iType) {
        DialogStatus(strMsg, iType, page, PageMsg::SearchDevice);
    });
    dialog->AutoSearchDevice(comText, comIndex, deviceText);
}

void PageCommands::SearchFinished(int result)
{
    qDebug().noquote() << WindowText::tr("非模态搜索设备结束：") << result;
    if (mSession.pWebSearchDialog) {
        mSession.pPrevWebSearchDialog = mSession.pWebSearchDialog;
        mSession.pWebSearchDialog = nullptr;
    }
    // The search ran unseen on the desktop: the user is told it succeeded.
    if (result == QDialog::Accepted)
        mFiles.ShowFoundDevice(true);
}
