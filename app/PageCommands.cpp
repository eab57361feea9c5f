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
#include "SampleData.h"
#include "TestControl.h"
#include "WebsocketProcess.h"
#include "WidgetSearchDevice.h"
#include "WindowText.h"
#include "StoreSettings.h"

// Holds references to the command path, test control and file commands, so those objects must
// outlive this one; languageIndex is only read when a page says hello.
PageCommands::PageCommands(CommandPath& path, TestControl& test, FileCommands& files,
                           QSharedPointer<SampleData> store, KSql* file, QString strWebRoot,
                           std::function<int()> languageIndex, QWidget* dialogParent, QObject* parent)
    : QObject(parent)
    , mPath(path)
    , mTest(test)
    , mFiles(files)
    , mStore(std::move(store))
    , mFile(file)
    , mstrWebRoot(std::move(strWebRoot))
    , mLanguageIndex(std::move(languageIndex))
    , mDialogParent(dialogParent)
{
}

const std::vector<PageCommands::Route>& PageCommands::Routes()
{
    using A = ActionStates;
    using P = PageCommands;
    // Built once, on the first call, and shared after that. A route with no action member is never
    // refused; the first route whose type matches wins.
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
    };
    return routes;
}

void PageCommands::Receive(const QString& strMsg)
{
    // jsoncpp reads bytes, so the message is handed over as UTF-8.
    const std::string text = strMsg.toUtf8().toStdString();
    Json::Value msg;
    {
        // jsoncpp's default mode: comments allowed, any top value.
        Json::CharReaderBuilder builder;
        // The reader comes from newCharReader and is owned here, so it is freed on every return
        // path.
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
        // Text that does not parse is logged and reported, and it reaches no handler.
        if (!bParsed) {
            qDebug().noquote() << "json parse failed. json:" + strMsg;
            mPath.ShowMessage(WindowText::tr("Web消息解析失败1。"), MsgColorBlack);
            return;
        }
    }
    try {
        // Throws a translated QString when msgType is missing or not a string; the first catch
        // below takes it.
        const QString strType = PageFields::String(msg, "msgType");
        // A linear scan of the table. A type that matches no route is dropped without any message.
        for (const Route& route : Routes()) {
            if (strType != QLatin1String(route.msgType))
                continue;
            // The pages show one text for every command a running test
            // refuses; the desktop's own messages name the command.
            if (route.action && mPath.Refused(route.action))
                return;
            (this->*route.handler)(msg);
            // Exactly one handler runs per message, even if a later route had the same type.
            return;
        }
    } catch (const QString& strError) {
        qDebug().noquote() << "json exception:" + strError + ".  json:" + strMsg;
        mPath.ShowMessage(WindowText::tr("Web消息解析失败2。"), MsgColorBlack);
    } catch (...) {
        qDebug().noquote() << "json exception. json:" + strMsg;
        mPath.ShowMessage(WindowText::tr("Web消息解析失败3。"), MsgColorBlack);
    }
}

// ---------------------------------------------------------------------------
// Greeting, dialog relay, stop and language
// ---------------------------------------------------------------------------

void PageCommands::Hello(const Json::Value&)
{
    // Greeted is emitted first. The page then gets a greeting echo, the company flag, the status,
    // the language, the mode, the energy flag, the precision, the limits, the paging, the history
    // page, the newest sample, the statistics and the exceed list, in that order.
    emit Greeted();
    auto web = WebsocketProcess::Instance();
    web->SendText(PageMsg::Plain(PageMsg::Hello));
    web->SendText(PageMsg::Plain(StoreSettings::GetInstance().IsShowCompany() ? PageMsg::ShowCompany : PageMsg::HideCompany));
    const CommandPath::Facts facts = mPath.FactsOfNow();
    web->SendStatus(facts.bPort, facts.bRun, facts.bFile);
    web->SendLanguageChange(mLanguageIndex());
    web->SendModeChanged();
    web->SendCalcElectricEnergyChanged();
    web->SendUnitPrecision();
    web->SendLimit();
    SendRowsPerPage(mSession.RowsPerPage(), mSession.PageIndex());
    SendHistoryPage();
    web->SendNewestSampleData();
    web->SendMinMaxAverageData();
    web->SendExceedLimit();
    // An empty text means no dialog is open. Otherwise the page that just connected is shown the
    // same dialog again.
    if (!mSession.ModalMsg().empty())
        web->SendText(mSession.ModalMsg());
}

void PageCommands::OpenModal(std::string strText)
{
    // Stored before sending, so that a page which says hello later gets the same dialog from
    // Hello.
    mSession.SetModalMsg(strText);
    WebsocketProcess::Instance()->SendText(std::move(strText));
}

void PageCommands::CloseModal()
{
    // The page is told to close first; the stored text is cleared after that, so Hello no longer
    // replays it.
    WebsocketProcess::Instance()->SendModalClose();
    mSession.ClearModalMsg();
}

void PageCommands::ModalClose(const Json::Value&)
{
    CloseModal();
}

void PageCommands::StopTest(const Json::Value&)
{
    // The stop reason is passed as a plain int.
    mTest.Stop(int(TestControl::StopReason::User));
}

void PageCommands::TranslateEn(const Json::Value&)
{
    emit LanguageRequested(1);
}

void PageCommands::TranslateCh(const Json::Value&)
{
    emit LanguageRequested(0);
}

// Only a running test is forwarded, and only while a search dialog exists. A false leaves the
// dialog's running flag as it was.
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
    // The flag is false only in trigger mode.
    return mStore->Count(mStore->TestMode() != TestModeTrigger);
}

void PageCommands::SendHistoryPage()
{
    // Sends the page at the session's current index and size.
    WebsocketProcess::Instance()->SendPageSampleData(mSession.PageIndex(), mSession.RowsPerPage());
}

void PageCommands::SendRowsPerPage(int iRows, int iPageIndex)
{
    // Writes the JSON by hand after the head; for 20 rows on page 3 the tail reads
    // ,"RowsPerPage":20,"PageIndex":3}.
    WebsocketProcess::Instance()->SendText(PageMsg::Head(PageMsg::RowsPerPage) + ",\"RowsPerPage\":"
                                           + std::to_string(iRows) + ",\"PageIndex\":" + std::to_string(iPageIndex)
                                           + "}");
}

void PageCommands::PageChanged(const Json::Value& msg)
{
    // PageFields::Int throws if newPageIndex is missing or not an integer. The session gets the
    // current record count along with the index.
    mSession.ChangePage(PageFields::Int(msg, "newPageIndex"), RecordCount());
    SendHistoryPage();
}

void PageCommands::GotoPage(const Json::Value& msg)
{
    // When the session rejects the page number, a red message is shown and no page is sent.
    if (!mSession.GotoPage(PageFields::Int(msg, "GotoPage"), RecordCount())) {
        mPath.ShowMessage(WindowText::tr("页码错误"), MsgColorRed);
        return;
    }
    SendHistoryPage();
}

void PageCommands::SetRowsPerPage(const Json::Value& msg)
{
    const int iRows = PageFields::Int(msg, "RowsPerPage");
    int iPreviousIndex = 0;
    // iPreviousIndex is filled in by the session; on refusal nothing is sent to the page.
    if (!mSession.SetRowsPerPage(iRows, RecordCount(), iPreviousIndex)) {
        mPath.ShowMessage(WindowText::tr("每页行数不能小于0"), MsgColorRed);
        return;
    }
    // The page learns a corrected index from the history page that follows.
    SendRowsPerPage(iRows, iPreviousIndex);
    SendHistoryPage();
}

// ---------------------------------------------------------------------------
// Downloads
// ---------------------------------------------------------------------------

QString PageCommands::FileName(const Json::Value& msg, const std::string& strField, const QString& strSuffix,
                               const QString& strEmpty)
{
    // An empty result means the name was refused. The reason is already shown in red, so callers
    // only need to stop.
    QString strWhy;
    const QString name = PageFields::FileName(msg, strField, strSuffix, strEmpty, strWhy);
    if (name.isEmpty())
        mPath.ShowMessage(strWhy, MsgColorRed);
    return name;
}

QString PageCommands::DownloadPath(const char* folder, const QString& strName) const
{
    // The folder lies under the web root and is created with its parents when missing; a web root
    // "root", folder "export" and name "a.xlsx" give root/export/a.xlsx.
    const QString strFolder = QDir(mstrWebRoot).filePath(QString::fromLatin1(folder));
    QDir().mkpath(strFolder);
    return QDir(strFolder).filePath(strName);
}

void PageCommands::SendDownload(const char* folder, const QString& strName)
{
    // The page gets the path relative to the web root (folder/name) and the bare name, both
    // escaped by JsonString.
    WebsocketProcess::Instance()->SendText(
        PageMsg::Head(PageMsg::DownloadFile) + ",\"filePath\":"
        + WebsocketProcess::JsonString(QString::fromLatin1(folder) + QLatin1Char('/') + strName)
        + ",\"fileName\":" + WebsocketProcess::JsonString(strName) + "}");
}
