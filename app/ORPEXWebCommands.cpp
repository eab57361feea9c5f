// The tool bar's commands as the pages give them: new record file, single
// shot, start of a test, Excel export, count-down, limits, units and
// decimals, PDF report and device search. Most run in two steps: the
// tool-bar message opens a question or dialog on the pages, the page answers
// with the user's input. Every field of an answer is read and checked before
// anything is applied, within the same ranges the desktop dialogs allow.
#include "ORPEX.h"

#include <QDebug>
#include <QDir>

#include <json/json.h>

#include <array>
#include <cmath>

#include "KSql.h"
#include "PageProtocol.h"
#include "QtKSerialPort.h"
#include "WebsocketProcess.h"
#include "WidgetPrintSet.h"
#include "WidgetSearchDevice.h"

namespace {
// The ranges of the start and count-down dialogs and of the unit dialog.
constexpr int kMaxIntervalSeconds = 3600;
// Seconds; converted to milliseconds only after the range check in WebStartTest.
constexpr int kMaxTriggerDurationSeconds = 3600;
// Given in milliamperes and converted to the current display unit before it bounds a page's
// trigger current.
constexpr double kMaxTriggerCurrentMa = 1000.0;
// Upper bound of the count-down's day field; hours, minutes and seconds have their clock ranges.
constexpr int kMaxCountDownDays = 99;
// Largest number of decimals a page may set for any quantity.
constexpr int kMaxPrecision = 6;

// A quantity's key followed by a suffix such as "-lower", giving the field names of the limit and
// unit dialogs.
std::string Key(int q, const char* suffix)
{
    return SampleData::TupleKey(q).toStdString() + suffix;
}

std::string CountDownFields(const std::tuple<int, int, int, int>& countDown)
{
    // Yields bare fields without braces for the caller to wrap; (1, 2, 3, 4) gives
    // "day":1,"hour":2,"minute":3,"second":4.
    return "\"day\":" + std::to_string(std::get<0>(countDown)) + ",\"hour\":" + std::to_string(std::get<1>(countDown))
           + ",\"minute\":" + std::to_string(std::get<2>(countDown))
           + ",\"second\":" + std::to_string(std::get<3>(countDown));
}

std::string WriteJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    // An empty indentation makes jsoncpp write the value compactly, without line breaks.
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}
} // namespace

// ---------------------------------------------------------------------------
// Checked fields
// ---------------------------------------------------------------------------

int ORPEX::GetJsonIntIn(const Json::Value& obj, const std::string& strField, int iMin, int iMax)
{
    // Both bounds are inclusive, and the error text names the allowed range.
    const int i = GetJsonInt(obj, strField);
    if (i < iMin || i > iMax)
        throw tr("json字段(%1)的值超出范围%2 - %3").arg(QString::fromStdString(strField)).arg(iMin).arg(iMax);
    return i;
}

double ORPEX::GetJsonDoubleIn(const Json::Value& obj, const std::string& strField, double dbMin, double dbMax)
{
    const double db = GetJsonDouble(obj, strField);
    // The finiteness check refuses NaN and infinities even where the bounds are themselves
    // infinite, as in WebSaveLimits.
    if (!std::isfinite(db) || db < dbMin || db > dbMax)
        throw tr("json字段(%1)的值超出范围").arg(QString::fromStdString(strField));
    return db;
}

std::tuple<int, int, int, int> ORPEX::GetJsonCountDown(const Json::Value& obj)
{
    // Fields are read in this order and the first one out of range throws, so a faulty answer
    // applies nothing.
    const int d = GetJsonIntIn(obj, "day", 0, kMaxCountDownDays);
    const int h = GetJsonIntIn(obj, "hour", 0, 23);
    const int m = GetJsonIntIn(obj, "minute", 0, 59);
    const int s = GetJsonIntIn(obj, "second", 0, 59);
    return {d, h, m, s};
}

QString ORPEX::WebFileName(const Json::Value& obj, const std::string& strField, const QString& strSuffix,
                           const QString& strEmptyMsg)
{
    // Surrounding blanks are dropped first; an empty name shows the caller's message and returns
    // an empty string, which every caller treats as refusal.
    const QString name = GetJsonString(obj, strField).trimmed();
    if (name.isEmpty()) {
        SlotStatusBarMessage(strEmptyMsg, MsgColorRed, 8000);
        return QString();
    }
    // The name stays inside its folder and is no path, and nothing else than
    // the file type the folder holds can be made to be served from it.
    bool bControl = false;
    // Every character is tested, so one control or format character anywhere refuses the name.
    for (const QChar c : name)
        bControl = bControl || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    // ".." is refused anywhere in the name, so "a..b" fails as well as "..".
    if (bControl || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1String(".."))) {
        SlotStatusBarMessage(tr("文件名称不能包含路径分隔符、\"..\"或控制字符"), MsgColorRed, 8000);
        return QString();
    }
    // The suffix is added unless it is already there in any case: "data" becomes "data.xlsx",
    // while "Data.XLSX" stays as it is.
    return name.endsWith(strSuffix, Qt::CaseInsensitive) ? name : name + strSuffix;
}

// action points at one member of ActionStates; the flag is read from the current states on every
// call, never from a stored copy.
bool ORPEX::RefusedByActionState(bool ActionStates::*action)
{
    // An enabled action passes silently.
    if (CurrentActionStates().*action)
        return false;
    // Every action is disabled for one of these reasons, in this order.
    QString strWhy;
    // A running test gives the "test running" text; otherwise an open record file means only the
    // device is missing, and with neither a device nor a file both are named.
    if (IsOnTest())
        strWhy = tr("测试中不能再次开始");
    else if (HasFile())
        strWhy = tr("没有连接设备");
    else
        strWhy = tr("没有连接设备，也没有打开记录文件");
    SlotStatusBarMessage(strWhy, MsgColorRed, 8000);
    return true;
}

void ORPEX::SendWebDownload(const char* folder, const QString& strName)
{
    // filePath is the folder's name and the file name joined by "/", relative to the served root;
    // both strings are escaped as JSON.
    WebsocketProcess::Instance()->SendText(
        PageMsg::Head(PageMsg::DownloadFile) + ",\"filePath\":"
        + WebsocketProcess::JsonString(QString::fromLatin1(folder) + QLatin1Char('/') + strName)
        + ",\"fileName\":" + WebsocketProcess::JsonString(strName) + "}");
}

QString ORPEX::WebDownloadPath(const char* folder, const QString& strName) const
{
    // The folder under the web root is created when missing, and the full local path is returned
    // for writing.
    const QString strFolder = QDir(mWebRootPath).filePath(QString::fromLatin1(folder));
    QDir().mkpath(strFolder);
    return QDir(strFolder).filePath(strName);
}

// ---------------------------------------------------------------------------
// New record file and single shot
// ---------------------------------------------------------------------------

void ORPEX::WebNewFile(const Json::Value&)
{
    // Only a store holding data asks first; an empty one gets the new file at once.
    if (!SampleData::GetInstance()->IsEmpty()) {
        OpenWebModal(PageMsg::Plain(PageMsg::NewFileQuestion));
        return;
    }
    NewFile();
}

void ORPEX::WebNewFileConfirm(const Json::Value&)
{
    // The confirmation does not test for data again; it creates the file and then closes the
    // question on all pages.
    NewFile();
    CloseWebModal();
}

void ORPEX::WebOneShot(const Json::Value&)
{
    // A shot clears a test of another mode that is shown: the user is asked.
    if (mTest->OneShotClearsShownTest()) {
        // The question opens on all pages and is remembered for pages that greet later.
        OpenWebModal(PageMsg::Plain(PageMsg::OneShotQuestion));
        return;
    }
    OneShot();
}

void ORPEX::WebOneShotConfirm(const Json::Value&)
{
    // Clears and shoots without asking again.
    mTest->ClearAndShoot();
    CloseWebModal();
}

// ---------------------------------------------------------------------------
// Start of a test and count-down
// ---------------------------------------------------------------------------

void ORPEX::WebStartDialog(const Json::Value&)
{
    auto store = SampleData::GetInstance();
    // The page's interval field is in whole seconds; a stored interval below 1000 ms shows as 5,
    // and 2500 ms shows as 2.
    const int iInterval = store->IntervalTimeMs() < 1000 ? 5 : store->IntervalTimeMs() / 1000;
    // The trigger duration is truncated to whole seconds, and the energy choice is sent as 1 or 0.
    OpenWebModal(PageMsg::Head(PageMsg::StartDialog) + ",\"interval\":" + std::to_string(iInterval) + ","
                 + CountDownFields(mTest->CountDown())
                 + ",\"triggerDuration\":" + std::to_string(store->TriggerDurationTimeMs() / 1000)
                 + ",\"triggerCurrent\":" + WebsocketProcess::JsonNumber(store->TriggerCurrent())
                 + ",\"calcElectricEnergy\":" + (store->IsCalcElectricEnergy() ? "1" : "0") + "}");
}

void ORPEX::WebStartTest(const Json::Value& msg)
{
    auto store = SampleData::GetInstance();
    // selected picks the mode (0 normal, 1 trigger), and btnType, 0 to 3, becomes the start type.
    const int iSelected = GetJsonInt(msg, "selected");
    const int iStartType = GetJsonIntIn(msg, "btnType", 0, 3);
    EnumTestMode mode = TestModeNormal;
    int iInterval = 0;
    int iTriggerDurationMs = 0;
    double dbTriggerCurrent = 0.0;
    std::tuple<int, int, int, int> countDown{0, 0, 0, 0};
    if (iSelected == 0) {
        mode = TestModeNormal;
        // Normal mode reads the interval and count-down only; the trigger fields keep their zeros.
        iInterval = GetJsonIntIn(msg, "interval", 1, kMaxIntervalSeconds);
        countDown = GetJsonCountDown(msg);
    } else if (iSelected == 1) {
        mode = TestModeTrigger;
        // A duration of 2 seconds becomes 2000 ms.
        iTriggerDurationMs = GetJsonIntIn(msg, "triggerDuration", 0, kMaxTriggerDurationSeconds) * 1000;
        dbTriggerCurrent = GetJsonDoubleIn(msg, "triggerCurrent", 0.0,
                                           store->ToDisplayUnit(kMaxTriggerCurrentMa, TupleCurrent));
    } else {
        // An unknown mode leaves the start dialog open on the pages.
        SlotStatusBarMessage(tr("未知测试模式"), MsgColorRed, 8000);
        return;
    }
    // Any nonzero value turns energy calculation on; this field is read last, so the modal closes
    // only after every field has passed.
    const bool bEnergy = GetJsonInt(msg, "calcElectricEnergy") != 0;
    CloseWebModal();
    StartTest(iStartType, mode, iInterval, iTriggerDurationMs, dbTriggerCurrent, countDown, bEnergy);
}

void ORPEX::WebCountDownDialog(const Json::Value&)
{
    OpenWebModal(PageMsg::Head(PageMsg::CountDownDialog) + "," + CountDownFields(mTest->CountDown()) + "}");
}

void ORPEX::WebSetCountDown(const Json::Value& msg)
{
    // Read before closing, so a faulty count-down leaves the dialog open on the pages.
    const std::tuple<int, int, int, int> countDown = GetJsonCountDown(msg);
    CloseWebModal();
    SetCountDown(countDown);
}

// ---------------------------------------------------------------------------
// Excel export
// ---------------------------------------------------------------------------

void ORPEX::WebExportDialog(const Json::Value&)
{
    OpenWebModal(PageMsg::Plain(PageMsg::ExportQuestion));
}

void ORPEX::WebExportExcel(const Json::Value& msg)
{
    // A refused or empty name has already shown its message, and the export dialog stays open.
    const QString name = WebFileName(msg, "excelName", QStringLiteral(".xlsx"), tr("Excel名称不能为空"));
    if (name.isEmpty())
        return;
    // The file is written under the served Excel folder, which is created when missing.
    const QString path = WebDownloadPath(PageSession::ExcelFolder, name);
    CloseWebModal();
    // The pages are offered the download only when the export reports success.
    if (ExportExcel(path))
        SendWebDownload(PageSession::ExcelFolder, name);
}

// ---------------------------------------------------------------------------
// Limits, units and decimals
// ---------------------------------------------------------------------------

void ORPEX::WebLimitDialog(const Json::Value&)
{
    // The page builds the limit dialog from the limits WebHello and SendLimit already sent it.
    OpenWebModal(PageMsg::Plain(PageMsg::LimitDialog));
}

// Three passes: every bound is read, then each lower bound is compared with its upper bound, and
// only then is anything stored, so a bad field or pair changes nothing.
void ORPEX::WebSaveLimits(const Json::Value& msg)
{
    auto store = SampleData::GetInstance();
    std::array<std::pair<double, double>, TupleCount> bounds;
    for (int q = TupleVoltage; q <= TupleCurrentSum; ++q) {
        // The infinite bounds leave only the finiteness check of GetJsonDoubleIn in force.
        bounds[q].first = GetJsonDoubleIn(msg, Key(q, "-lower"), -HUGE_VAL, HUGE_VAL);
        bounds[q].second = GetJsonDoubleIn(msg, Key(q, "-upper"), -HUGE_VAL, HUGE_VAL);
    }
    for (int q = TupleVoltage; q <= TupleCurrentSum; ++q) {
        if (bounds[q].first > bounds[q].second) {
            // The first quantity whose lower bound exceeds its upper bound is named, and the
            // dialog stays open.
            SlotStatusBarMessage(tr("%1 下限值不能大于上限值！").arg(store->TupleTitle(q, false)), MsgColorRed, 8000);
            return;
        }
    }
    const bool bEnergy = store->IsCalcElectricEnergy();
    int iChanged = 0;
    for (int q = TupleVoltage; q <= TupleCurrentSum; ++q) {
        const auto index = static_cast<SampleTupleIndex>(q);
        const std::pair<double, double> current = store->Limit(index);
        // Counts how many of the two bounds differ from store->Limit; a quantity with neither
        // changed is skipped.
        const int iDiffer = (bounds[q].first != current.first ? 1 : 0) + (bounds[q].second != current.second ? 1 : 0);
        if (iDiffer == 0)
            continue;
        iChanged += iDiffer;
        // Without energy calculation the energies have no limits.
        const bool bEnergyQuantity = q >= TupleEValidEnergy && q <= TupleEInvalidEnergy;
        // The three energy quantities keep the empty limit while energy calculation is off,
        // whatever the page sent.
        if (!bEnergy && bEnergyQuantity)
            store->SetLimit(index, {0.0, 0.0});
        else
            store->SetLimit(index, {store->FromDisplayUnit(bounds[q].first, q),
                                    store->FromDisplayUnit(bounds[q].second, q)});
    }
    // The dialog closes even when nothing changed.
    CloseWebModal();
    if (iChanged == 0)
        return;
    // Only after a change are the limits checked again, the test information saved, the views
    // refreshed and the limits sent to the pages.
    store->RecheckLimits();
    KSql::GetInstance()->UpdateTestInfo();
    SlotRefresh();
    UpdateStatusBarInfo();
    WebsocketProcess::Instance()->SendLimit();
}

void ORPEX::WebUnitDialog(const Json::Value&)
{
    OpenWebModal(PageMsg::Plain(PageMsg::UnitDialog));
}

void ORPEX::WebSaveUnits(const Json::Value& msg)
{
    std::array<int, TupleCount> unitIndex{};
    std::array<int, TupleCount> precision{};
    for (int q = TupleVoltage; q <= TupleCurrentSum; ++q) {
        // These two fields are only checked for presence and type; their values are not used.
        GetJsonBool(msg, Key(q, "-auto"));
        GetJsonString(msg, Key(q, "-unit"));
        // Only voltage, current and power have a choice of unit.
        unitIndex[q] = q <= TuplePower ? GetJsonIntIn(msg, Key(q, "-unit-index"), 0, 2)
                                       : GetJsonInt(msg, Key(q, "-unit-index"));
        // Every quantity's precision must lie within 0..kMaxPrecision.
        precision[q] = GetJsonIntIn(msg, Key(q, "-precision"), 0, kMaxPrecision);
    }
    auto store = SampleData::GetInstance();
    // fixedUnit[q - 1] is the stored fixed unit of voltage, current or power.
    const std::array<int, 3> fixedUnit = {store->VoltageUnit(), store->CurrentUnit(), store->PowerUnit()};
    int iChanged = 0;
    for (int q = TupleVoltage; q <= TupleCurrentSum; ++q) {
        const int i = unitIndex[q];
        // Index 0 means automatic unit; it counts as a change only when automatic was off.
        if (q <= TuplePower && i == 0 && !store->IsAutoUnit(q)) {
            store->SetAutoUnit(q, true);
            ++iChanged;
        } else if (q <= TuplePower && i != 0 && i != fixedUnit[q - 1] + 1) {
            store->SetAutoUnit(q, false);
            if (q == TupleVoltage)
                store->SetVoltageUnit(i - 1);
            else if (q == TupleCurrent)
                store->SetCurrentUnit(i - 1);
            else
                store->SetPowerUnit(i - 1);
            ++iChanged;
        }
        // The decimal count counts as a change only when it differs from the stored one.
        if (store->Precision(q) != precision[q]) {
            store->SetPrecision(q, precision[q]);
            ++iChanged;
        }
    }
    CloseWebModal();
    // Charts, tables and pages are refreshed only when at least one unit or precision changed.
    if (iChanged > 0)
        SlotUnitChanged();
}

// ---------------------------------------------------------------------------
// PDF report
// ---------------------------------------------------------------------------

void ORPEX::WebPrintDialog(const Json::Value&)
{
    // The stored print settings go to the pages as a printSet array, one object per setting,
    // holding its type, name and value.
    std::vector<ControlValue> values;
    WidgetPrintSet::ReadPrintSetting(values);
    Json::Value out;
    out["msgType"] = PageMsg::PrintDialog;
    out["calcElectricEnergy"] = SampleData::GetInstance()->IsCalcElectricEnergy() ? 1 : 0;
    for (const ControlValue& value : values) {
        Json::Value item;
        item["type"] = std::get<0>(value).toStdString();
        item["name"] = std::get<1>(value).toStdString();
        item["val"] = std::get<2>(value).toStdString();
        out["printSet"].append(item);
    }
    OpenWebModal(WriteJson(out));
}

void ORPEX::WebPrint(const Json::Value& msg)
{
    std::vector<ControlValue> values;
    // printSet is optional: without it the report uses an empty list of settings.
    if (msg.isMember("printSet")) {
        const Json::Value& list = msg["printSet"];
        // Both a non-array list and a non-object item throw the same error text.
        if (!list.isArray())
            throw tr("json字段(%1)的值不是数组").arg(QStringLiteral("printSet"));
        for (const Json::Value& item : list) {
            if (!item.isObject())
                throw tr("json字段(%1)的值不是数组").arg(QStringLiteral("printSet"));
            // Every item needs all three string fields; the first faulty item aborts before
            // anything is printed.
            values.emplace_back(GetJsonString(item, "type"), GetJsonString(item, "name"), GetJsonString(item, "val"));
        }
    }
    const QString name = WebFileName(msg, "fileName", QStringLiteral(".pdf"), tr("PDF名称不能为空"));
    if (name.isEmpty())
        return;
    // Only one page-started report runs at a time; pWebPrintDialog is set from here until the
    // dialog finishes.
    if (mPageSession.pWebPrintDialog) {
        SlotStatusBarMessage(tr("正在打印中。。。"), MsgColorRed, 8000);
        return;
    }
    const QString path = WebDownloadPath(PageSession::ReportFolder, name);
    // The dialog of the previous report is deleted only now, not from the handler of its own
    // finished signal.
    delete mPageSession.pPrevWebPrintDialog;
    mPageSession.pPrevWebPrintDialog = nullptr;
    // The modal closes on the pages before the report runs.
    SlotStatusBarMessage(tr("开始打印"), MsgColorGreen, 8000);
    CloseWebModal();

    // The page's logo path is not taken: the automatic dialog ignores it, so
    // no local file a page names can end up in a report it downloads.
    auto* dialog = new WidgetPrintSet(true, this);
    mPageSession.pWebPrintDialog = dialog;
    dialog->ApplySetting(values);
    // The lambda keeps the file name so the download can be offered once the dialog finishes.
    connect(dialog, &QDialog::finished, this, [this, name](int result) { OnWebPrintDialogFinished(result, name); });
    connect(dialog, &WidgetPrintSet::StatusMsg, this, &ORPEX::SlotWebDialogStatus);
    // The report is written to the served report folder under the checked name.
    dialog->AutoPrint(path);
}

void ORPEX::OnWebPrintDialogFinished(int result, QString strFileName)
{
    // The running dialog moves to the previous slot, to be deleted when the next report starts.
    qDebug().noquote() << tr("非模态打印结束：") << result;
    if (mPageSession.pWebPrintDialog) {
        mPageSession.pPrevWebPrintDialog = mPageSession.pWebPrintDialog;
        mPageSession.pWebPrintDialog = nullptr;
    }
    // Only an accepted dialog offers the file for download.
    if (result == QDialog::Accepted)
        SendWebDownload(PageSession::ReportFolder, strFileName);
}

void ORPEX::SlotWebDialogStatus(QString strMsg, int iType)
{
    // The dialog's message type is taken as a status bar colour, shown for 8000 ms.
    SlotStatusBarMessage(strMsg, static_cast<StatusBarMsgColor>(iType), 8000);
}

// ---------------------------------------------------------------------------
// Device search
// ---------------------------------------------------------------------------

void ORPEX::WebSearchDialog(const Json::Value&)
{
    // Without any serial port the dialog does not open on the pages.
    const QStringList ports = QtKSerialPort::AvailablePorts();
    if (ports.isEmpty()) {
        SlotStatusBarMessage(tr("没有找到串口设备"), MsgColorRed, 8000);
        return;
    }
    auto store = SampleData::GetInstance();
    // The device list is read again before it is sent, so the pages see the current configuration.
    store->ReadDeviceConfig();
    Json::Value out;
    out["msgType"] = PageMsg::SearchDialog;
    // The first port entry is the translated "automatic" choice, followed by each port found.
    out["com"].append(tr("自动").toStdString());
    for (const QString& port : ports)
        out["com"].append(port.toStdString());
    for (const DeviceConfig& device : store->DeviceConfigs()) {
        Json::Value item;
        item["name"] = device.strDisplayName.toStdString();
        item["protocolType"] = static_cast<int>(device.protocolType);
        out["device"].append(item);
    }
    OpenWebModal(WriteJson(out));
}

void ORPEX::WebSearchDevice(const Json::Value& msg)
{
    const QString comText = GetJsonString(msg, "comText");
    const int comIndex = GetJsonInt(msg, "comIndex");
    const QString deviceText = GetJsonString(msg, "deviceText");
    // deviceType and deviceIndex are only checked to be integers; their values are not used.
    GetJsonInt(msg, "deviceType");
    GetJsonInt(msg, "deviceIndex");
    // As with printing, only one page-started search runs at a time.
    if (mPageSession.pWebSearchDialog) {
        SlotStatusBarMessage(tr("正在搜索设备中。。。"), MsgColorRed, 8000);
        return;
    }
    // The previous finished search dialog is deleted only when a new search starts.
    delete mPageSession.pPrevWebSearchDialog;
    mPageSession.pPrevWebSearchDialog = nullptr;
    SlotStatusBarMessage(tr("开始搜索设备"), MsgColorGreen, 8000);
    CloseWebModal();

    auto* dialog = new WidgetSearchDevice(this, true);
    mPageSession.pWebSearchDialog = dialog;
    // The dialog learns whether a test is running before the search begins.
    dialog->SetTestRunning(IsOnTest());
    connect(dialog, &QDialog::finished, this, &ORPEX::OnWebSearchDialogFinished);
    connect(dialog, &WidgetSearchDevice::StatusMsg, this, &ORPEX::SlotWebDialogStatus);
    dialog->AutoSearchDevice(comText, comIndex, deviceText);
}

void ORPEX::OnWebSearchDialogFinished(int result)
{
    qDebug().noquote() << tr("非模态搜索设备结束：") << result;
    // The running dialog moves to the previous slot, to be deleted when the next search starts.
    if (mPageSession.pWebSearchDialog) {
        mPageSession.pPrevWebSearchDialog = mPageSession.pWebSearchDialog;
        mPageSession.pWebSearchDialog = nullptr;
    }
    // A search that was not accepted leaves the records and views unchanged.
    if (result != QDialog::Accepted)
        return;
    // As after the desktop's search: the new record file shows empty.
    SlotClear();
    SlotRefresh();
    UpdateToolBarState();
    UpdateStatusBarInfo();
    SlotStatusBarMessage(tr("搜索设备成功"), MsgColorGreen, 8000);
}
