#pragma once
#include <QSharedPointer>
#include <QString>

#include <string>

#include "SampleData.h"

// Builds the messages that tell the web pages the program's state and
// broadcasts each to every connected page. Every message is one JSON object.
// Most are written by hand in a fixed form: members in a fixed order, flags as
// 0 and 1, numbers with 6 significant digits (times keep their milliseconds),
// non-finite numbers as null. The history page is written by jsoncpp
// (sorted members, 17 significant digits, a final line feed).
// All operations run on the GUI thread and read the shared sample store.
class WebsocketProcess
{
public:
    static QSharedPointer<WebsocketProcess> Instance();
    virtual ~WebsocketProcess() = default;

    void SendText(std::string text);
    void SendStatus(bool bSerialOpen, bool bOnTest, bool bFileOpen, bool bBusy);
    // Long work's progress: percent and the window's words for it.
    void SendWorkProgress(int iPercent, const QString& strText);
    void SendStatusBarMsg(QString strMsg, int iColor, int iTimeoutMs);
    void SendLanguageChange(int iLanguageIndex);
    void SendModeChanged();
    void SendCalcElectricEnergyChanged();
    void SendUnitPrecision();
    void SendLimit();
    void SendNewestSampleData();
    void SendRecord(std::string strMsgType, int iIndex, SampleTuple& record);
    void SendMinMaxAverageData();
    void SendExceedLimit();
    void SendClearData();
    void SendPageSampleData(int iPageIndex, int iRowsPerPage);
    void SendModalClose();

    // The text forms, shared with the page handler's own messages.
    static std::string JsonNumber(double value);
    // A time in seconds: like JsonNumber, but never fewer than 3 decimals' worth.
    static std::string JsonTime(double seconds);
    static std::string JsonString(const QString& text);
    static std::string JsonString(const std::string& utf8);

private:
    WebsocketProcess() = default;
};
