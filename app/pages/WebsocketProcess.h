#pragma once
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

#include <string>
#include <tuple>
#include <vector>

#include "PageRanges.h"
#include "SampleData.h"
#include "WidgetSave.h"

class KPageSink;

// Builds every message the program sends the web pages: the program's state,
// the greeting's own messages, the questions and dialogs the page handler
// opens on the pages (with the ranges of their fields, PageRanges) and the
// downloads; broadcasts each to every connected page, or sends it to one page
// (by the number the server gave it; 0 is every page). Every message is one JSON
// object. Most are written by hand in a fixed form: members in a fixed order,
// flags as 0 and 1, settings with 6 significant digits, non-finite numbers as
// null; samples and their statistics travel exactly (the shortest text that
// reads back as the same double), so that the page shows the very numbers and
// times the desktop shows. The history page is written by jsoncpp (sorted
// members, 17 significant digits, a final line feed).
// All operations run on the GUI thread and read the store the pusher is set
// to; the messages go to its sink (the web server). Without both it sends
// nothing.
class WebsocketProcess
{
public:
    // The program's pusher; the window sets it to the program's store and
    // web server (Attach).
    static QSharedPointer<WebsocketProcess> Instance();
    WebsocketProcess() = default;
    WebsocketProcess(QSharedPointer<SampleData> store, KPageSink* sink);
    virtual ~WebsocketProcess() = default;
    void Attach(QSharedPointer<SampleData> store, KPageSink* sink);

    // Every operation that takes `page` sends to that page alone, to every
    // page when it is 0: a change of the program's state goes to all, the
    // answer to a page's request to the page that asked.
    void SendText(std::string text);
    void SendStatus(bool bSerialOpen, bool bOnTest, bool bFileOpen, bool bBusy, quint64 page = 0);
    // Long work's progress: percent and the window's words for it.
    void SendWorkProgress(int iPercent, const QString& strText);
    void SendStatusBarMsg(QString strMsg, int iColor, int iTimeoutMs, quint64 page = 0);
    void SendLanguageChange(int iLanguageIndex, quint64 page = 0);
    void SendModeChanged(quint64 page = 0);
    void SendCalcElectricEnergyChanged(quint64 page = 0);
    void SendUnitPrecision(quint64 page = 0);
    void SendLimit(quint64 page = 0);
    void SendNewestSampleData(quint64 page = 0);
    void SendRecord(std::string strMsgType, int iIndex, SampleTuple& record, quint64 page = 0);
    void SendMinMaxAverageData(quint64 page = 0);
    void SendExceedLimit(quint64 page = 0);
    void SendClearData();
    void SendPageSampleData(int iPageIndex, int iRowsPerPage, quint64 page = 0);
    void SendModalClose(quint64 page = 0);
    // The greeting's own messages.
    void SendHello(quint64 page = 0);
    void SendCompany(bool bShow, quint64 page = 0);
    // The history's page size and the page shown.
    void SendRowsPerPage(int iRows, int iPageIndex, quint64 page = 0);
    // A file the page may download: its folder of the web root and its
    // name; to the page that asked for it (0: every page).
    void SendDownload(const char* folder, const QString& strName, quint64 page = 0);

    // The questions and dialogs the page handler opens on the pages, whole:
    // the handler keeps the text for pages that greet later and sends it
    // (SendText). A dialog with number fields carries their ranges
    // ("ranges": each field's name with [lowest, highest, decimals]).
    static std::string QuestionMessage(const char* type);
    // The start dialog: the store's settings, the count-down given, and the
    // start types offered for a normal and a trigger test ("offered", by
    // "selected"; StartChoices).
    std::string StartDialogMessage(const std::tuple<int, int, int, int>& countDown) const;
    static std::string CountDownDialogMessage(const std::tuple<int, int, int, int>& countDown);
    // The limit and unit dialogs: the pages fill them from the last "limit"
    // and "unitPrecision"; the limit dialog offers the named limit sets
    // ("products", each with its bounds in the units shown) and names the
    // one shown as chosen ("product").
    std::string LimitDialogMessage(const QVector<ProductLimit>& sets) const;
    std::string UnitDialogMessage() const;
    // The print dialog with the settings as given (type, name, value).
    std::string PrintDialogMessage(const std::vector<ControlValue>& values) const;
    // The device search with the ports offered after strAuto (all of them),
    // and the store's device catalogue.
    std::string SearchDialogMessage(const QStringList& ports, const QString& strAuto) const;

    // To one page (0: every page).
    void SendToPage(quint64 page, std::string text);
    // Why a command the page sent was refused or failed: the command's
    // message type, the reason as shown, and the field it concerns (empty
    // when none).
    void SendRefused(quint64 page, const std::string& strCommand, const QString& strWhy,
                     const std::string& strField);
    // The text of that message.
    static std::string RefusedText(const std::string& strCommand, const QString& strWhy, const std::string& strField);
    // The whole test for a chart iColumns pixels wide: of each pixel column,
    // the first, smallest, largest and last sample of each quantity it
    // draws, from the store's summary; the page appends the samples after
    // the last one it holds.
    void SendChartHistory(quint64 page, int iColumns);
    static constexpr int kMinChartColumns = 16;
    static constexpr int kMaxChartColumns = 4096;

    // The text forms, shared with the page handler's own messages.
    static std::string JsonNumber(double value);
    // The shortest text that reads back as the same double (null when not
    // finite).
    static std::string JsonExact(double value);
    static std::string JsonString(const QString& text);
    static std::string JsonString(const std::string& utf8);

private:
    QSharedPointer<SampleData> mStore;
    KPageSink* mSink = nullptr;
};
