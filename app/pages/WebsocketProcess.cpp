/*
 * Builds the JSON text messages the web pages receive from the store's state and hands them to the
 * sink, either broadcast or to a single page. Most messages are concatenated by hand through the
 * helpers above, with numbers written by JsonNumber (6 significant digits) or JsonExact (shortest
 * round-trip text). The history page and the print and search dialogs go through jsoncpp and
 * JsonCompact instead. Each Send operation that reads the store returns silently when none is
 * attached, and SendToPage routes page 0 to SendText (broadcast) and other numbers to the sink's
 * SendTo. The dialog builders only return text for the page handler to send, and
 * StartDialogMessage and LimitDialogMessage return an empty string without a store.
 */
#include "WebsocketProcess.h"

#include <json/json.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <sstream>

#include "ActionStates.h"
#include "FieldRanges.h"
#include "LimitRules.h"
#include "PageProtocol.h"
#include "StartChoices.h"
#include "KPageSink.h"
#include "KGraphDatasInterface.h"

namespace {

// Appends ,"<key><suffix>":<value> to a message being written.
void Member(std::string& out, const QString& key, const char* suffix, const std::string& value)
{
    // The leading comma requires the message to already hold its first member; every caller here
    // starts from PageMsg::Head or a msgType member. The key is copied without escaping.
    out += ",\"";
    out += key.toStdString();
    out += suffix;
    out += "\":";
    out += value;
}

// Flags travel as the digits 1 and 0 rather than JSON true and false, so the pages compare
// numbers.
std::string Flag(bool b)
{
    return b ? "1" : "0";
}

// jsoncpp writes a non-finite double as null or as +-1e+9999; the pages get null.
void NullNonFinite(Json::Value& value)
{
    // Recurses through arrays and objects; iterating a Json::Value yields member references, so
    // the replacement happens in place.
    if (value.isDouble() && !std::isfinite(value.asDouble())) {
        value = Json::Value();
    } else if (value.isArray() || value.isObject()) {
        for (Json::Value& member : value)
            NullNonFinite(member);
    }
}

// A bound of a range: the shortest text that reads back as the same double,
// without an exponent (100000, not 1e+05).
std::string Bound(double value)
{
    // Fixed notation without a precision gives the shortest round-trip digits without an exponent,
    // e.g. 1e5 becomes "100000" and 0.1 becomes "0.1". The 400-byte buffer holds the largest
    // finite double, whose fixed form has 309 integer digits.
    if (!std::isfinite(value))
        return "null";
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

// ,"ranges":{"<field>":[lowest,highest,decimals,too many decimals,out of
// range],...},"reasons":{"notNumber":...,"notWhole":...}: each field's range
// and the reasons its check gives, in the words and language of the
// desktop's dialogs, so that the page's form says what they say.
std::string RangesMember(const RangedFields& fields)
{
    std::string out = ",\"ranges\":{";
    for (const RangedField& field : fields) {
        // The first entry is recognised by the text still ending in '{', so only later entries get
        // a comma.
        out += out.back() == '{' ? "\"" : ",\"";
        out += field.name;
        out += "\":[" + Bound(field.range.dbMin) + "," + Bound(field.range.dbMax) + ","
               + std::to_string(field.range.iDecimals) + ","
               + WebsocketProcess::JsonString(FieldRanges::TooManyDecimals(field.range.iDecimals)) + ","
               + WebsocketProcess::JsonString(FieldRanges::OutOfRange(field.range)) + "]";
    }
    // The reasons object follows the closed ranges object and does not depend on any field.
    return out + "},\"reasons\":{\"notNumber\":" + WebsocketProcess::JsonString(FieldRanges::NotANumber())
           + ",\"notWhole\":" + WebsocketProcess::JsonString(FieldRanges::NotWhole()) + "}";
}

// ,"shown":[...]: the quantities the views show in the store's test now
// (IsQuantityShown), the desktop's rule.
std::string ShownMember(const SampleData& store)
{
    std::string out = ",\"shown\":[";
    // Quantities run from TupleVoltage up to, but not including, TupleCount; each shown one is
    // sent as its integer index.
    for (int q = TupleVoltage; q < TupleCount; ++q) {
        if (!IsQuantityShown(store.TestMode(), store.IsCalcElectricEnergy(), q))
            continue;
        out += out.back() == '[' ? "" : ",";
        out += std::to_string(q);
    }
    return out + "]";
}

// ,"offered":[[...],[...]]: the start types the start dialog offers for a
// normal and for a trigger test (the kinds a page starts, by "selected").
std::string OfferedMember(EnumTestMode stored)
{
    std::string out = ",\"offered\":[";
    // Always two inner lists in fixed order, normal first and trigger second; only the first opens
    // without a comma.
    for (const EnumTestMode chosen : {TestModeNormal, TestModeTrigger}) {
        out += chosen == TestModeNormal ? "[" : ",[";
        const StartChoices choices = StartChoices::For(stored, chosen);
        const char* separator = "";
        // Start types 0 through 3 inclusive are checked, and only those the choices offer are
        // listed.
        for (int iStartType = 0; iStartType <= 3; ++iStartType) {
            if (!choices.Offers(iStartType))
                continue;
            out += separator + std::to_string(iStartType);
            separator = ",";
        }
        out += "]";
    }
    return out + "]";
}

std::string CountDownMembers(const std::tuple<int, int, int, int>& countDown)
{
    // The tuple is read in the order day, hour, minute, second.
    return ",\"day\":" + std::to_string(std::get<0>(countDown)) + ",\"hour\":" + std::to_string(std::get<1>(countDown))
           + ",\"minute\":" + std::to_string(std::get<2>(countDown))
           + ",\"second\":" + std::to_string(std::get<3>(countDown));
}

// The compact form of jsoncpp's FastWriter, with its final line feed.
std::string JsonCompact(const Json::Value& value)
{
    // The settings give one line with no indentation, 17 significant digits, non-ASCII escaped
    // (emitUTF8 false) and null members kept. jsoncpp stores object members in a map, so keys come
    // out sorted.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["commentStyle"] = "None";
    builder["precision"] = 17;
    builder["precisionType"] = "significant";
    builder["emitUTF8"] = false;
    builder["enableYAMLCompatibility"] = false;
    builder["dropNullPlaceholders"] = false;
    builder["useSpecialFloats"] = false;
    return Json::writeString(builder, value) + "\n";
}

}

QSharedPointer<WebsocketProcess> WebsocketProcess::Instance()
{
    // A function-local static is created once, on first call, by the default constructor, so store
    // and sink stay null and nothing is sent until Attach.
    static QSharedPointer<WebsocketProcess> instance(new WebsocketProcess);
    return instance;
}

WebsocketProcess::WebsocketProcess(QSharedPointer<SampleData> store, KPageSink* sink)
{
    // Delegates to Attach so both constructors set the members the same way.
    Attach(std::move(store), sink);
}

void WebsocketProcess::Attach(QSharedPointer<SampleData> store, KPageSink* sink)
{
    // Replaces both; a null sink makes every send a no-op, and a null store makes the
    // store-reading operations return early.
    mStore = std::move(store);
    mSink = sink;
}

std::string WebsocketProcess::JsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    char buf[32];
    // General format with precision 6 behaves like %g, e.g. 3.14159265 becomes "3.14159" and
    // 1234567 becomes "1.23457e+06"; 32 bytes hold the longest result.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

std::string WebsocketProcess::JsonExact(double value)
{
    if (!std::isfinite(value))
        return "null";
    char buf[32];
    // With no format given, to_chars picks the shortest text that reads back exactly, fixed or
    // scientific whichever is shorter, e.g. 0.1 becomes "0.1" and 1e-7 becomes "1e-07".
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string WebsocketProcess::JsonString(const std::string& utf8)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    // Only the quote, the backslash and control bytes are escaped; all other bytes, including
    // multi-byte UTF-8 sequences, are copied unchanged.
    for (const char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The cast keeps bytes of 0x80 and above, which are negative as plain char, from
            // counting as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += kHex[(c >> 4) & 0xF];
                out += kHex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string WebsocketProcess::JsonString(const QString& text)
{
    // toStdString converts the QString to UTF-8 before escaping.
    return JsonString(text.toStdString());
}

void WebsocketProcess::SendText(std::string text)
{
    // Without a sink the message is dropped.
    if (mSink)
        mSink->Broadcast(std::move(text));
}

void WebsocketProcess::SendStatus(bool bSerialOpen, bool bOnTest, bool bFileOpen, bool bBusy, quint64 page)
{
    // The tool bar's states themselves go with the facts: the pages apply
    // them as the window does and keep no rule of their own.
    const ActionStates states = ActionStates::For(bSerialOpen, bOnTest, bFileOpen, bBusy);
    // The four facts go first, followed by a states object holding every member of
    // ActionStates::kMembers.
    std::string text = PageMsg::Head(PageMsg::Status) + ", \"SerialOpenStatus\":" + Flag(bSerialOpen)
                       + ", \"IsOnTest\":" + Flag(bOnTest) + ", \"FileIsOpen\":" + Flag(bFileOpen)
                       + ", \"IsBusy\":" + Flag(bBusy) + ",\"states\":{";
    // The first member is found by comparing its address with the array start, so it gets no
    // comma; each value is read through the pointer-to-member m.field.
    for (const ActionStates::Member& m : ActionStates::kMembers)
        text += std::string(&m == ActionStates::kMembers ? "\"" : ",\"") + m.name + "\":" + Flag(states.*m.field);
    // The two braces close the states object and then the message.
    SendToPage(page, text + "}}");
}

void WebsocketProcess::SendWorkProgress(int iPercent, const QString& strText)
{
    // Progress always goes to every page; this operation takes no page argument.
    SendText(PageMsg::Head(PageMsg::WorkProgress) + ",\"percent\":" + std::to_string(iPercent) + ",\"text\":"
             + JsonString(strText) + "}");
}

void WebsocketProcess::SendStatusBarMsg(QString strMsg, int iColor, int iTimeoutMs, quint64 page)
{
    SendToPage(page, PageMsg::Head(PageMsg::StatusBarMsg) + ", \"msg\":" + JsonString(strMsg)
                         + ", \"color\":" + std::to_string(iColor) + ", \"timeoutMs\":" + std::to_string(iTimeoutMs)
                         + "}");
}

void WebsocketProcess::SendLanguageChange(int iLanguageIndex, quint64 page)
{
    // The pager's range and the reasons of the number checks, in the
    // language now in force (a dialog brings its own with its data).
    SendToPage(page, PageMsg::Head(PageMsg::LanguageChange) + ",\"languageIndex\":" + std::to_string(iLanguageIndex)
             + RangesMember(PageRanges::Pager()) + "}");
}

void WebsocketProcess::SendModeChanged(quint64 page)
{
    if (!mStore)
        return;
    // The shown list is rebuilt here because IsQuantityShown depends on the test mode.
    SendToPage(page, PageMsg::Head(PageMsg::ModeChanged) + ", \"mode\":" + std::to_string(mStore->TestMode())
             + ShownMember(*mStore) + "}");
}

void WebsocketProcess::SendCalcElectricEnergyChanged(quint64 page)
{
    if (!mStore)
        return;
    // The shown list depends on the energy setting too, so it is resent with it.
    SendToPage(page, PageMsg::Head(PageMsg::CalcElectricEnergyChanged) + ", \"calcElectricEnergy\":"
             + Flag(mStore->IsCalcElectricEnergy()) + ShownMember(*mStore) + "}");
}

void WebsocketProcess::SendUnitPrecision(quint64 page)
{
    if (!mStore)
        return;
    const QSharedPointer<SampleData>& store = mStore;
    std::string text = PageMsg::Head(PageMsg::UnitPrecision);
    // Each quantity from TupleVoltage on yields three members, named by its TupleKey with the
    // suffixes -unit, -auto and -precision.
    for (int q = TupleVoltage; q < TupleCount; ++q) {
        const QString key = SampleData::TupleKey(q);
        Member(text, key, "-unit", JsonString(store->TupleUnit(q)));
        Member(text, key, "-auto", Flag(store->IsAutoUnit(q)));
        Member(text, key, "-precision", std::to_string(store->Precision(q)));
    }
    SendToPage(page, text + "}");
}

void WebsocketProcess::SendLimit(quint64 page)
{
    if (!mStore)
        return;
    const QSharedPointer<SampleData>& store = mStore;
    std::string text = PageMsg::Head(PageMsg::Limit);
    for (int q = TupleVoltage; q < TupleCount; ++q) {
        const QString key = SampleData::TupleKey(q);
        // The pair is read as first lower and second upper; with JsonNumber an infinite limit is
        // sent as null.
        const std::pair<double, double> limit = store->Limit(static_cast<SampleTupleIndex>(q));
        Member(text, key, "-lower", JsonNumber(limit.first));
        Member(text, key, "-upper", JsonNumber(limit.second));
    }
    SendToPage(page, text + "}");
}

void WebsocketProcess::SendNewestSampleData(quint64 page)
{
    if (!mStore)
        return;
    const QSharedPointer<SampleData>& store = mStore;
    const bool bTrigger = store->TestMode() == TestModeTrigger;
    int index = 0;
    SampleTuple record;
    // In a normal test a single call passes true. In a trigger test, the call with false supplies
    // the NewestSampleData record and a second call with true supplies the NewestSampleDataNormal
    // one. Each is sent only when LastRecord returns true, and index and record are reused between
    // calls.
    if (store->LastRecord(index, record, !bTrigger))
        SendRecord(PageMsg::NewestSampleData, index, record, page);
    if (bTrigger && store->LastRecord(index, record, true))
        SendRecord(PageMsg::NewestSampleDataNormal, index, record, page);
}

void WebsocketProcess::SendRecord(std::string strMsgType, int iIndex, SampleTuple& record, quint64 page)
{
    // The head is written here from the given type, and the loop starts at TupleTime so the record
    // carries its time, unlike the per-quantity messages that start at TupleVoltage.
    std::string text = "{\"msgType\":" + JsonString(strMsgType) + ",\"index\":" + std::to_string(iIndex);
    for (int q = TupleTime; q < TupleCount; ++q) {
        const double value = SampleData::RecordValueOriginal(record, q);
        Member(text, SampleData::TupleKey(q), "", JsonExact(value));
    }
    SendToPage(page, text + "}");
}

void WebsocketProcess::SendMinMaxAverageData(quint64 page)
{
    if (!mStore)
        return;
    const QSharedPointer<SampleData>& store = mStore;
    std::string text = PageMsg::Head(PageMsg::MinMaxAverageData);
    for (int q = TupleVoltage; q < TupleCount; ++q) {
        const auto index = static_cast<SampleTupleIndex>(q);
        const QString key = SampleData::TupleKey(q);
        // The entry is read as a (time, value) pair for the minimum first and for the maximum
        // second; all five values are sent exactly.
        const MinMaxEntry mm = store->MinMaxOriginal(index);
        Member(text, key, "-min-time", JsonExact(mm.first.first));
        Member(text, key, "-min-val", JsonExact(mm.first.second));
        Member(text, key, "-max-time", JsonExact(mm.second.first));
        Member(text, key, "-max-val", JsonExact(mm.second.second));
        Member(text, key, "-average-val", JsonExact(store->AverageOriginal(index)));
    }
    SendToPage(page, text + "}");
}

void WebsocketProcess::SendExceedLimit(quint64 page)
{
    if (!mStore)
        return;
    SendToPage(page,
               PageMsg::Head(PageMsg::ExceedLimit) + ",\"count\":" + std::to_string(mStore->ExceedRecordCount()) + "}");
}

void WebsocketProcess::SendClearData()
{
    if (!mStore)
        return;
    // Always broadcast, carrying the store's current count of records over the limits.
    SendText(PageMsg::Head(PageMsg::ClearData) + ",\"count\":" + std::to_string(mStore->ExceedRecordCount()) + "}");
}

void WebsocketProcess::SendPageSampleData(int iPageIndex, int iRowsPerPage, quint64 page)
{
    if (!mStore)
        return;
    Json::Value root(Json::objectValue);
    root["msgType"] = PageMsg::PageSampleData;
    root["newPageIndex"] = iPageIndex;
    // HistoryPageToJson fills the rest of root, and only after that are non-finite numbers
    // replaced, so its values are covered too.
    mStore->HistoryPageToJson(iPageIndex, iRowsPerPage, root);
    NullNonFinite(root);
    SendToPage(page, JsonCompact(root));
}

void WebsocketProcess::SendModalClose(quint64 page)
{
    SendToPage(page, PageMsg::Plain(PageMsg::ModalClose));
}

void WebsocketProcess::SendHello(quint64 page)
{
    SendToPage(page, PageMsg::Plain(PageMsg::Hello));
}

void WebsocketProcess::SendCompany(bool bShow, quint64 page)
{
    SendToPage(page, PageMsg::Plain(bShow ? PageMsg::ShowCompany : PageMsg::HideCompany));
}

void WebsocketProcess::SendRowsPerPage(int iRows, int iPageIndex, quint64 page)
{
    SendToPage(page, PageMsg::Head(PageMsg::RowsPerPage) + ",\"RowsPerPage\":" + std::to_string(iRows)
                         + ",\"PageIndex\":" + std::to_string(iPageIndex) + RangesMember(PageRanges::Pager()) + "}");
}

void WebsocketProcess::SendDownload(const char* folder, const QString& strName, quint64 page)
{
    // The folder is read as Latin-1 and joined to the name with '/', e.g. folder "x" and name
    // "a.csv" give "x/a.csv".
    SendToPage(page, PageMsg::Head(PageMsg::DownloadFile) + ",\"filePath\":"
             + JsonString(QString::fromLatin1(folder) + QLatin1Char('/') + strName)
             + ",\"fileName\":" + JsonString(strName) + "}");
}

std::string WebsocketProcess::QuestionMessage(const char* type)
{
    return PageMsg::Plain(type);
}

std::string WebsocketProcess::StartDialogMessage(const std::tuple<int, int, int, int>& countDown) const
{
    if (!mStore)
        return std::string();
    const SampleData& store = *mStore;
    // Whole seconds: an interval of 0 (as often as a test samples) is kept,
    // one below a second (a trigger test's) offers 5.
    const int iIntervalMs = store.IntervalTimeMs();
    // For example, 0 or below gives 0, 250 ms gives 5, and 2500 ms gives 2, since the division
    // truncates.
    const int iInterval = iIntervalMs <= 0 ? 0 : iIntervalMs < 1000 ? 5 : iIntervalMs / 1000;
    return PageMsg::Head(PageMsg::StartDialog) + ",\"interval\":" + std::to_string(iInterval)
           + CountDownMembers(countDown)
           + ",\"triggerDuration\":" + std::to_string(store.TriggerDurationTimeMs() / 1000)
           + ",\"triggerCurrent\":" + JsonNumber(store.TriggerCurrent())
           + ",\"calcElectricEnergy\":" + Flag(store.IsCalcElectricEnergy()) + RangesMember(PageRanges::Start(store))
           + OfferedMember(store.TestMode()) + "}";
}

std::string WebsocketProcess::CountDownDialogMessage(const std::tuple<int, int, int, int>& countDown)
{
    return PageMsg::Head(PageMsg::CountDownDialog) + CountDownMembers(countDown)
           + RangesMember(PageRanges::CountDown()) + "}";
}

std::string WebsocketProcess::LimitDialogMessage(const QVector<ProductLimit>& sets) const
{
    if (!mStore)
        return std::string();
    const SampleData& store = *mStore;
    // The named sets with their bounds in the units shown, and the one the
    // desktop's dialog would show as chosen ("" when none).
    std::string products;
    for (const ProductLimit& set : sets) {
        // Each set's bounds are converted by LimitRules into the units shown before being written.
        const LimitRules::Bounds bounds = LimitRules::FromSet(store, set.second);
        products += products.empty() ? "{\"name\":" : ",{\"name\":";
        products += JsonString(set.first);
        for (int q = LimitRules::kFirst; q <= LimitRules::kLast; ++q) {
            Member(products, SampleData::TupleKey(q), "-lower", JsonExact(bounds[q].first));
            Member(products, SampleData::TupleKey(q), "-upper", JsonExact(bounds[q].second));
        }
        products += "}";
    }
    // Preselected yields an index into sets or a negative value; a negative value sends an empty
    // product name.
    const int iChosen = LimitRules::Preselected(sets, LimitRules::SetBounds(store, LimitRules::InForce(store)));
    return PageMsg::Head(PageMsg::LimitDialog) + RangesMember(PageRanges::Limits(store)) + ",\"products\":["
           + products + "],\"product\":" + JsonString(iChosen >= 0 ? sets[iChosen].first : QString()) + "}";
}

std::string WebsocketProcess::UnitDialogMessage() const
{
    return PageMsg::Head(PageMsg::UnitDialog) + RangesMember(PageRanges::Units()) + "}";
}

std::string WebsocketProcess::PrintDialogMessage(const std::vector<ControlValue>& values) const
{
    Json::Value out;
    out["msgType"] = PageMsg::PrintDialog;
    // Without a store the flag is 0 rather than the message being withheld.
    out["calcElectricEnergy"] = mStore && mStore->IsCalcElectricEnergy() ? 1 : 0;
    for (const ControlValue& value : values) {
        Json::Value item;
        item["type"] = std::get<0>(value).toStdString();
        item["name"] = std::get<1>(value).toStdString();
        item["val"] = std::get<2>(value).toStdString();
        // Appending to a missing member creates it as an array; with no values, printSet is absent
        // from the message.
        out["printSet"].append(item);
    }
    return JsonCompact(out);
}

std::string WebsocketProcess::SearchDialogMessage(const QStringList& ports, const QString& strAuto) const
{
    Json::Value out;
    out["msgType"] = PageMsg::SearchDialog;
    // strAuto always comes first in com, followed by the ports in the order given.
    out["com"].append(strAuto.toStdString());
    for (const QString& port : ports)
        out["com"].append(port.toStdString());
    if (mStore) {
        for (const DeviceConfig& device : mStore->DeviceConfigs()) {
            Json::Value item;
            item["name"] = device.strDisplayName.toStdString();
            item["protocolType"] = static_cast<int>(device.protocolType);
            out["device"].append(item);
        }
    }
    return JsonCompact(out);
}

void WebsocketProcess::SendToPage(quint64 page, std::string text)
{
    // Page 0 means every page; SendText then broadcasts.
    if (page == 0)
        SendText(std::move(text));
    else if (mSink)
        mSink->SendTo(page, std::move(text));
}

void WebsocketProcess::SendRefused(quint64 page, const std::string& strCommand, const QString& strWhy,
                                   const std::string& strField)
{
    SendToPage(page, RefusedText(strCommand, strWhy, strField));
}

std::string WebsocketProcess::RefusedText(const std::string& strCommand, const QString& strWhy,
                                          const std::string& strField)
{
    // The field is sent as an empty string when there is none, never omitted.
    return PageMsg::Head(PageMsg::Refused) + ",\"command\":" + JsonString(strCommand) + ",\"reason\":"
           + JsonString(strWhy) + ",\"field\":" + JsonString(strField) + "}";
}

void WebsocketProcess::SendChartHistory(quint64 page, int iColumns)
{
    if (!mStore)
        return;
    const QSharedPointer<SampleData>& store = mStore;
    // The width is clamped to 16..4096, e.g. 10 becomes 16 and 5000 becomes 4096.
    const int columns = qBound(kMinChartColumns, iColumns, kMaxChartColumns);
    // With no samples the index is -1 and no quantity members follow.
    const int n = store->Count(true);
    std::string text = PageMsg::Head(PageMsg::ChartHistory) + ",\"columns\":" + std::to_string(columns)
                       + ",\"index\":" + std::to_string(n - 1);
    if (n > 0) {
        // The charts draw the samples (in a trigger test too), each quantity
        // as a line of its graph: 1 to 5 alone, the energies together in 6.
        const double first = store->Value(0, TupleTime, true);
        const double last = store->Value(n - 1, TupleTime, true);
        KKeyColumns keys;
        keys.origin = first;
        // Maps time to columns, e.g. first 0 s, last 200 s and 100 columns give 0.5 columns per
        // second; a single sample, where last equals first, uses 1.
        keys.factor = last > first ? columns / (last - first) : 1.0;
        QVector<QPointF> points;
        for (int q = TupleVoltage; q <= TupleEInvalidEnergy; ++q) {
            const int graph = q < TupleEValidEnergy ? q : 6;
            const int line = q < TupleEValidEnergy ? 0 : q - TupleEValidEnergy;
            points.clear();
            // The raw samples are used only when the summary yields nothing and there are at most
            // four per column, e.g. at most 64 for 16 columns; otherwise the array stays empty.
            if (!store->GetLineDataColumns(line, graph, {first, last}, keys, &points, nullptr)
                && n <= 4 * columns) {
                // A test the charts do not draw (single shots): few samples, all of them.
                for (int i = 0; i < n; ++i)
                    points.push_back(QPointF(store->Value(i, TupleTime, true), store->Value(i, q, true)));
            }
            // The chart's points are in the unit shown; the pages take the stored one.
            std::string pairs;
            for (const QPointF& p : points) {
                pairs += pairs.empty() ? "" : ",";
                pairs += JsonExact(p.x());
                pairs += ',';
                // Times stay exact, while values are converted back from the display unit and
                // written with 6 significant digits.
                pairs += JsonNumber(store->FromDisplayUnit(p.y(), q));
            }
            Member(text, SampleData::TupleKey(q), "", "[" + pairs + "]");
        }
    }
    SendToPage(page, text + "}");
}
