// Receipt and dispatch of the page messages, the greeting, the dialog relay,
// the stop and language messages, the history paging and the downloads.
#include "PageCommands.h"

#include <QDebug>
#include <QDir>

#include <json/json.h>

#include <memory>
#include <stdexcept>

#include "CommandPath.h"
#include "FileCommands.h"
#include "KSql.h"
#include "PageFields.h"
#include "PageProtocol.h"
#include "QtKLog.h"
#include "SampleData.h"
#include "TestControl.h"
#include "WebsocketProcess.h"
#include "WidgetSearchDevice.h"
#include "WindowText.h"
#include "StoreSettings.h"

PageCommands::PageCommands(CommandPath& path, TestControl& test, FileCommands& files,
                           QSharedPointer<SampleData> store, KSql* file, StoreSettings& settings,
                           WebsocketProcess& pusher, WindowSeams seams, QString strWebRoot,
                           std::function<int()> languageIndex, QWidget* dialogParent, QObject* parent)
    : QObject(parent)
    , mPath(path)
    , mTest(test)
    , mFiles(files)
    , mStore(std::move(store))
    , mFile(file)
    , mSettings(settings)
    , mPusher(pusher)
    , mSeams(std::move(seams))
    , mstrWebRoot(std::move(strWebRoot))
    , mLanguageIndex(std::move(languageIndex))
    , mDialogParent(dialogParent)
{
    connect(&mPath, &CommandPath::Message, this,
            [this](const QString& strMsg, StatusBarMsgColor level, int) { NoteMessage(strMsg, level); });
    connect(&mTest, &TestControl::Message, this,
            [this](const QString& strMsg, StatusBarMsgColor level, int) { NoteMessage(strMsg, level); });
    connect(&mPath, &CommandPath::StoreReplaced, this, &PageCommands::ShowReplacedStore);
    mPath.SetRefusalTaker([this](const QString& strWhy) { return TakeRefusal(strWhy); });
}

PageCommands::~PageCommands()
{
    mPath.SetRefusalTaker({});
}

const std::vector<PageCommands::Route>& PageCommands::Routes()
{
    using A = ActionStates;
    using P = PageCommands;
    static const std::vector<Route> routes = {
        {PageMsg::Hello, &P::Hello},
        {PageMsg::ModalClose, &P::ModalClose},
        {PageMsg::NewFile, &P::NewFile, &A::bNew},
        {PageMsg::NewFileConfirm, &P::NewFileConfirm, &A::bNew},
        {PageMsg::OneShot, &P::OneShot, &A::bOneShot},
        {PageMsg::OneShotConfirm, &P::OneShotConfirm, &A::bOneShot},
        {PageMsg::StartDialog, &P::StartDialog, &A::bStartEnabled},
        {PageMsg::StartTest, &P::StartTest, &A::bStartEnabled},
        {PageMsg::StopTest, &P::StopTest},
        {PageMsg::ExportDialog, &P::ExportDialog, &A::bExportExcel},
        {PageMsg::ExportExcel, &P::ExportExcel, &A::bExportExcel},
        {PageMsg::CountDownDialog, &P::CountDownDialog, &A::bTimer},
        {PageMsg::SetCountDown, &P::SetCountDown, &A::bTimer},
        {PageMsg::LimitDialog, &P::LimitDialog, &A::bSetLimit},
        {PageMsg::SaveLimits, &P::SaveLimits, &A::bSetLimit},
        {PageMsg::UnitDialog, &P::UnitDialog, &A::bSetUnit},
        {PageMsg::SaveUnits, &P::SaveUnits, &A::bSetUnit},
        {PageMsg::PrintDialog, &P::PrintDialog, &A::bPrint},
        {PageMsg::Print, &P::Print, &A::bPrint},
        {PageMsg::SearchDialog, &P::SearchDialog, &A::bSearch},
        {PageMsg::SearchDevice, &P::SearchDevice, &A::bSearch},
        {PageMsg::PageChanged, &P::PageChanged},
        {PageMsg::GotoPage, &P::GotoPage},
        {PageMsg::RowsPerPage, &P::SetRowsPerPage},
        {PageMsg::TranslateEn, &P::TranslateEn},
        {PageMsg::TranslateCh, &P::TranslateCh},
        {PageMsg::ChartHistory, &P::ChartHistory},
        {PageMsg::WorkCancel, &P::WorkCancel},
    };
    return routes;
}

std::string PageCommands::MergeKey(const std::string& text)
{
    // Runs on the server's workers for every short text a page sends: texts
    // that cannot be either type are passed over without being parsed, and
    // each worker keeps its reader.
    if (text.find(PageMsg::Hello) == std::string::npos && text.find(PageMsg::PageChanged) == std::string::npos)
        return std::string();
    thread_local const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    Json::Value msg;
    std::string strError;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &msg, &strError) || !msg.isObject())
            return std::string();
    } catch (const std::exception&) {
        return std::string();
    }
    const Json::Value& type = msg["msgType"];
    if (!type.isString())
        return std::string();
    // Both answer with state alone: the later asks for all the earlier did.
    const std::string strType = type.asString();
    return strType == PageMsg::Hello || strType == PageMsg::PageChanged ? strType : std::string();
}

void PageCommands::Receive(const QString& strMsg, quint64 page)
{
    const std::string text = strMsg.toUtf8().toStdString();
    // A page that sends what is no message at all is told so at most once a
    // second; the log keeps each text's beginning only, and only as many
    // lines as the pages' bound allows (the status message is one more).
    const auto failure = [&](const char* why, const QString& strLog) {
        if (!mSession.MayLogFailure(page))
            return;
        qDebug().noquote() << strLog + QtKLog::Excerpt(strMsg);
        if (mSession.MayShowFailure(page))
            mPath.ShowMessage(WindowText::tr(why), MsgColorBlack);
    };
    Json::Value msg;
    {
        // jsoncpp's default mode: comments allowed, any top value.
        Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string strError;
        bool bParsed = false;
        try {
            bParsed = reader->parse(text.data(), text.data() + text.size(), &msg, &strError);
        } catch (const std::exception&) {
            // The reader throws rather than fails on a text nested deeper
            // than its stack limit: not JSON this program can take either.
            bParsed = false;
        }
        if (!bParsed) {
            failure(QT_TRANSLATE_NOOP("ORPEX", "Web消息解析失败1。"), QStringLiteral("json parse failed. json:"));
            return;
        }
    }
    Handling handling;
    handling.page = page;
    Handling* const outer = mHandling;
    mHandling = &handling;
    try {
        const QString strType = PageFields::String(msg, "msgType");
        for (const Route& route : Routes()) {
            if (strType != QLatin1String(route.msgType))
                continue;
            handling.command = route.msgType;
            // The command path tells why a command is not offered now.
            if (!route.action || !mPath.Refused(route.action))
                (this->*route.handler)(msg);
            break;
        }
    } catch (const PageFields::Error& error) {
        handling.field = error.field;
        handling.strWhy = error.strWhy;
        if (error.bValue) {
            // A value the command does not take: refused as the desktop's
            // dialogs refuse it.
            mPath.Refuse(error.strWhy);
        } else {
            failure(QT_TRANSLATE_NOOP("ORPEX", "Web消息解析失败2。"),
                    QStringLiteral("json exception:") + error.strWhy + QStringLiteral(".  json:"));
        }
    } catch (...) {
        failure(QT_TRANSLATE_NOOP("ORPEX", "Web消息解析失败3。"), QStringLiteral("json exception. json:"));
    }
    mHandling = outer;
    if (page != 0 && !handling.command.empty() && !handling.strWhy.isEmpty())
        mPusher.SendRefused(page, handling.command, handling.strWhy, handling.field);
}

std::string PageCommands::TooLongText(size_t length, size_t limit)
{
    return WebsocketProcess::RefusedText(
        std::string(), WindowText::tr("页面消息太长（%1字节），最多%2字节，未处理").arg(length).arg(limit), std::string());
}

void PageCommands::NoteMessage(const QString& strMsg, StatusBarMsgColor level)
{
    if (mHandling && level == MsgColorRed && mHandling->strWhy.isEmpty())
        mHandling->strWhy = strMsg;
}

bool PageCommands::TakeRefusal(const QString& strWhy)
{
    if (!mHandling || mHandling->page == 0)
        return false;
    if (mHandling->strWhy.isEmpty())
        mHandling->strWhy = strWhy;
    // The page is answered (Receive); the log hears of it within the bound
    // of the lines pages cause, however fast a page repeats the command.
    if (mSession.MayLogFailure(mHandling->page)) {
        qDebug().noquote() << QStringLiteral("page %1: %2 refused: %3")
                                  .arg(mHandling->page)
                                  .arg(QString::fromStdString(mHandling->command), QtKLog::Excerpt(strWhy));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Greeting, dialog relay, stop and language
// ---------------------------------------------------------------------------

quint64 PageCommands::Asking() const
{
    return mHandling ? mHandling->page : 0;
}

// The whole state, to the page that greets: the others have it.
void PageCommands::Hello(const Json::Value&)
{
    const quint64 page = Asking();
    emit Greeted(page);
    WebsocketProcess* web = &mPusher;
    web->SendHello(page);
    web->SendCompany(mSettings.IsShowCompany(), page);
    const CommandPath::Facts facts = mPath.FactsOfNow();
    web->SendStatus(facts.bPort, facts.bRun, facts.bFile, facts.bBusy, page);
    web->SendLanguageChange(mLanguageIndex(), page);
    SendTestState(page);
    if (page != 0 && !mSession.ModalMsg(page).empty())
        web->SendToPage(page, mSession.ModalMsg(page));
}

void PageCommands::SendTestState(quint64 page)
{
    WebsocketProcess* web = &mPusher;
    web->SendModeChanged(page);
    web->SendCalcElectricEnergyChanged(page);
    web->SendUnitPrecision(page);
    web->SendLimit(page);
    web->SendRowsPerPage(mSession.RowsPerPage(), mSession.PageIndex(), page);
    SendHistoryPage(page);
    web->SendNewestSampleData(page);
    web->SendMinMaxAverageData(page);
    web->SendExceedLimit(page);
}

void PageCommands::ShowReplacedStore()
{
    // The history page shown may be past the new records' last one.
    mSession.ChangePage(mSession.PageIndex(), RecordCount());
    SendTestState(0);
    mPusher.SendChartHistory(0, mSession.ChartColumns());
}

void PageCommands::ChartHistory(const Json::Value& msg)
{
    const int iColumns = PageFields::IntIn(msg, "columns", WebsocketProcess::kMinChartColumns,
                                           WebsocketProcess::kMaxChartColumns);
    mSession.SetChartColumns(iColumns);
    mPusher.SendChartHistory(Asking(), iColumns);
}

void PageCommands::OpenModal(std::string strText)
{
    const quint64 page = Asking();
    if (page != 0)
        mSession.SetModalMsg(page, strText);
    mPusher.SendToPage(page, std::move(strText));
}

void PageCommands::CloseModal()
{
    const quint64 page = Asking();
    mPusher.SendModalClose(page);
    mSession.ClearModalMsg(page);
}

void PageCommands::ModalClose(const Json::Value&)
{
    CloseModal();
}

void PageCommands::StopTest(const Json::Value&)
{
    mTest.Stop(int(TestControl::StopReason::User));
}

// Any page may stop the work any page or the desktop started, as the
// desktop's Cancel does; with no work under way it is nothing.
void PageCommands::WorkCancel(const Json::Value&)
{
    mPath.CancelWork();
}

void PageCommands::TranslateEn(const Json::Value&)
{
    emit LanguageRequested(1);
}

void PageCommands::TranslateCh(const Json::Value&)
{
    emit LanguageRequested(0);
}

void PageCommands::TellRunning(bool bRun)
{
    if (mSession.pWebSearchDialog && bRun)
        mSession.pWebSearchDialog->SetTestRunning(true);
}

// ---------------------------------------------------------------------------
// History paging
// ---------------------------------------------------------------------------

qint64 PageCommands::RecordCount() const
{
    return mStore->Count(mStore->TestMode() != TestModeTrigger);
}

void PageCommands::SendHistoryPage(quint64 page)
{
    mPusher.SendPageSampleData(mSession.PageIndex(), mSession.RowsPerPage(), page);
}

// A history page goes to the page that asked for it; the index is kept as
// the one a page that greets begins with.
void PageCommands::PageChanged(const Json::Value& msg)
{
    // Any index is kept: one outside the pages shows no records.
    mSession.SetPageIndex(PageFields::Int(msg, "newPageIndex"));
    SendHistoryPage(Asking());
}

void PageCommands::GotoPage(const Json::Value& msg)
{
    if (!mSession.GotoPage(PageFields::Int(msg, "GotoPage"), RecordCount())) {
        mPath.Refuse(WindowText::tr("页码错误"));
        return;
    }
    SendHistoryPage(Asking());
}

void PageCommands::SetRowsPerPage(const Json::Value& msg)
{
    const int iRows = PageFields::Int(msg, "RowsPerPage");
    const bool bChanged = iRows != mSession.RowsPerPage();
    int iPreviousIndex = 0;
    if (!mSession.SetRowsPerPage(iRows, RecordCount(), iPreviousIndex)) {
        mPath.Refuse(WindowText::tr("每页行数不能小于0"));
        return;
    }
    // The size is every page's: a new one goes to all of them, the one in
    // force back to the page that asked. The page learns a corrected index
    // from the history page that follows.
    const quint64 page = bChanged ? 0 : Asking();
    mPusher.SendRowsPerPage(iRows, iPreviousIndex, page);
    SendHistoryPage(page);
}

// ---------------------------------------------------------------------------
// Downloads
// ---------------------------------------------------------------------------

QString PageCommands::DownloadPath(const char* folder, const QString& strName) const
{
    const QString strFolder = QDir(mstrWebRoot).filePath(QString::fromLatin1(folder));
    QDir().mkpath(strFolder);
    return QDir(strFolder).filePath(strName);
}
