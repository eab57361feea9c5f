/*
 * Turns the store's state into JSON text messages for the web pages and hands each to the
 * WebSocket server's Broadcast. Most messages are built by string concatenation: a PageMsg head,
 * then members appended with a leading comma, then a closing brace added here. Numbers go through
 * JsonNumber (six significant digits, null when not finite), times through JsonTime and strings
 * through JsonString. The history page is the exception: it is filled as a jsoncpp tree, its
 * non-finite values are set to null, and it is written compactly. Every value is read from the
 * SampleData singleton at the moment of sending.
 */
#include "WebsocketProcess.h"

#include <json/json.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <sstream>

#include "PageProtocol.h"
#include "QtuHttpWebSocket.h"

namespace {

// Appends ,"<key><suffix>":<value> to a message being written.
void Member(std::string& out, const QString& key, const char* suffix, const std::string& value)
{
    // The comma comes first, so the text before it must already have opened the object.
    out += ",\"";
    out += key.toStdString();
    out += suffix;
    out += "\":";
    out += value;
}

std::string Flag(bool b)
{
    // Booleans reach the pages as the numbers 1 and 0, not as true and false.
    return b ? "1" : "0";
}

// jsoncpp writes a non-finite double as null or as +-1e+9999; the pages get null.
void NullNonFinite(Json::Value& value)
{
    // Arrays and objects are walked by reference, so a NaN nested at any depth is replaced in
    // place.
    if (value.isDouble() && !std::isfinite(value.asDouble())) {
        value = Json::Value();
    } else if (value.isArray() || value.isObject()) {
        for (Json::Value& member : value)
            NullNonFinite(member);
    }
}

// The compact form of jsoncpp's FastWriter, with its final line feed.
std::string JsonCompact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["commentStyle"] = "None";
    // Seventeen significant digits let every double read back unchanged; the line feed below is
    // added because writeString does not emit one.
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
    // A function-local static is built once, on the first call, and the same shared pointer is
    // returned afterwards.
    static QSharedPointer<WebsocketProcess> instance(new WebsocketProcess);
    return instance;
}

std::string WebsocketProcess::JsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    char buf[32];
    // General format with six digits, e.g. 230.123456 gives "230.123" and 1234567.0 gives
    // "1.23457e+06"; 32 bytes holds any such result.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

std::string WebsocketProcess::JsonTime(double seconds)
{
    // Six significant digits keep the milliseconds below 1000 s only.
    if (!std::isfinite(seconds) || std::fabs(seconds) < 1000.0)
        return JsonNumber(seconds);
    // Fixed format can run to over 300 digits for the largest doubles, hence the buffer size;
    // 1234.5678 is written as "1234.568".
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 3);
    std::string text(buf, r.ptr);
    // Only the fraction's zeros are removed: "1500.000" becomes "1500." and then "1500", and the
    // loop stops at the point, so the integer part keeps its zeros.
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

std::string WebsocketProcess::JsonString(const std::string& utf8)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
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
    // toStdString yields UTF-8, which the byte-wise escaping above expects.
    return JsonString(text.toStdString());
}

void WebsocketProcess::SendText(std::string text)
{
    QtuHttpWebSocket::GetInstance()->Broadcast(std::move(text));
}

void WebsocketProcess::SendStatus(bool bSerialOpen, bool bOnTest, bool bFileOpen)
{
    SendText(PageMsg::Head(PageMsg::Status) + ", \"SerialOpenStatus\":" + Flag(bSerialOpen) + ", \"IsOnTest\":" + Flag(bOnTest)
             + ", \"FileIsOpen\":" + Flag(bFileOpen) + "}");
}

void WebsocketProcess::SendStatusBarMsg(QString strMsg, int iColor, int iTimeoutMs)
{
    SendText(PageMsg::Head(PageMsg::StatusBarMsg) + ", \"msg\":" + JsonString(strMsg) + ", \"color\":" + std::to_string(iColor)
             + ", \"timeoutMs\":" + std::to_string(iTimeoutMs) + "}");
}

void WebsocketProcess::SendLanguageChange(int iLanguageIndex)
{
    SendText(PageMsg::Head(PageMsg::LanguageChange) + ",\"languageIndex\":" + std::to_string(iLanguageIndex) + "}");
}

void WebsocketProcess::SendModeChanged()
{
    // The mode goes out as its enum number.
    SendText(PageMsg::Head(PageMsg::ModeChanged) + ", \"mode\":" + std::to_string(SampleData::GetInstance()->TestMode()) + "}");
}

void WebsocketProcess::SendCalcElectricEnergyChanged()
{
    SendText(PageMsg::Head(PageMsg::CalcElectricEnergyChanged) + ", \"calcElectricEnergy\":"
             + Flag(SampleData::GetInstance()->IsCalcElectricEnergy()) + "}");
}

void WebsocketProcess::SendUnitPrecision()
{
    const QSharedPointer<SampleData> store = SampleData::GetInstance();
    std::string text = PageMsg::Head(PageMsg::UnitPrecision);
    // Every quantity except time gets three members, named by its key plus the suffix, e.g. the
    // key followed by -unit.
    for (int q = TupleVoltage; q < TupleCount; ++q) {
        const QString key = SampleData::TupleKey(q);
        Member(text, key, "-unit", JsonString(store->TupleUnit(q)));
        Member(text, key, "-auto", Flag(store->IsAutoUnit(q)));
        Member(text, key, "-precision", std::to_string(store->Precision(q)));
    }
    SendText(text + "}");
}

void WebsocketProcess::SendLimit()
{
    const QSharedPointer<SampleData> store = SampleData::GetInstance();
    std::string text = PageMsg::Head(PageMsg::Limit);
    for (int q = TupleVoltage; q < TupleCount; ++q) {
        const QString key = SampleData::TupleKey(q);
        // A bound that is not finite is sent as null.
        const std::pair<double, double> limit = store->Limit(static_cast<SampleTupleIndex>(q));
        Member(text, key, "-lower", JsonNumber(limit.first));
        Member(text, key, "-upper", JsonNumber(limit.second));
    }
    SendText(text + "}");
}

void WebsocketProcess::SendNewestSampleData()
{
    const QSharedPointer<SampleData> store = SampleData::GetInstance();
    const bool bTrigger = store->TestMode() == TestModeTrigger;
    int index = 0;
    SampleTuple record;
    // In a trigger test two messages go out: NewestSampleData from the call with false and
    // NewestSampleDataNormal from the call with true. In other modes only the first is sent, from
    // the call with true. Each is sent only when LastRecord succeeds.
    if (store->LastRecord(index, record, !bTrigger))
        SendRecord(PageMsg::NewestSampleData, index, record);
    if (bTrigger && store->LastRecord(index, record, true))
        SendRecord(PageMsg::NewestSampleDataNormal, index, record);
}

void WebsocketProcess::SendRecord(std::string strMsgType, int iIndex, SampleTuple& record)
{
    // This head already holds msgType and index, so each Member comma follows a member.
    std::string text = "{\"msgType\":" + JsonString(strMsgType) + ",\"index\":" + std::to_string(iIndex);
    for (int q = TupleTime; q < TupleCount; ++q) {
        const double value = SampleData::RecordValueOriginal(record, q);
        Member(text, SampleData::TupleKey(q), "", q == TupleTime ? JsonTime(value) : JsonNumber(value));
    }
    SendText(text + "}");
}

void WebsocketProcess::SendMinMaxAverageData()
{
    const QSharedPointer<SampleData> store = SampleData::GetInstance();
    std::string text = PageMsg::Head(PageMsg::MinMaxAverageData);
    for (int q = TupleVoltage; q < TupleCount; ++q) {
        const auto index = static_cast<SampleTupleIndex>(q);
        const QString key = SampleData::TupleKey(q);
        const MinMaxEntry mm = store->MinMaxOriginal(index);
        // Times go through JsonTime, so the milliseconds survive beyond 1000 s.
        Member(text, key, "-min-time", JsonTime(mm.first.first));
        Member(text, key, "-min-val", JsonNumber(mm.first.second));
        Member(text, key, "-max-time", JsonTime(mm.second.first));
        Member(text, key, "-max-val", JsonNumber(mm.second.second));
        Member(text, key, "-average-val", JsonNumber(store->AverageOriginal(index)));
    }
    SendText(text + "}");
}

void WebsocketProcess::SendExceedLimit()
{
    SendText(PageMsg::Head(PageMsg::ExceedLimit) + ",\"count\":" + std::to_string(SampleData::GetInstance()->ExceedRecordCount()) + "}");
}

void WebsocketProcess::SendClearData()
{
    // The clear message also carries the current count of records that exceed a limit.
    SendText(PageMsg::Head(PageMsg::ClearData) + ",\"count\":" + std::to_string(SampleData::GetInstance()->ExceedRecordCount()) + "}");
}

void WebsocketProcess::SendPageSampleData(int iPageIndex, int iRowsPerPage)
{
    Json::Value root(Json::objectValue);
    root["msgType"] = PageMsg::PageSampleData;
    root["newPageIndex"] = iPageIndex;
    SampleData::GetInstance()->HistoryPageToJson(iPageIndex, iRowsPerPage, root);
    // Needed because useSpecialFloats is off in JsonCompact; this way the pages get null rather
    // than an out-of-range number.
    NullNonFinite(root);
    SendText(JsonCompact(root));
}

void WebsocketProcess::SendModalClose()
{
    SendText(PageMsg::Plain(PageMsg::ModalClose));
}
