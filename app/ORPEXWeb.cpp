// The web server, the page messages, the page address and its QR code.
#include "ORPEX.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <json/json.h>

#include <memory>
#include <stdexcept>

#include "KAppFolder.h"
#include "KModal.h"
#include "KQrCode.h"
#include "KSql.h"
#include "PageProtocol.h"
#include "QtuHttpWebSocket.h"
#include "WebsocketProcess.h"
#include "WidgetQrcode.h"

namespace {
// The first port the server tries (it moves up to 49 ports further when one
// is taken). Tests and a second program on one machine name their own with
// ORPEX_WEB_PORT.
int FirstWebPort()
{
    // An unset or non-numeric variable leaves bOk false; a number outside 1..65535 (for example 0
    // or 70000) is also rejected, and both fall back to 3000.
    bool bOk = false;
    const int iPort = qEnvironmentVariableIntValue("ORPEX_WEB_PORT", &bOk);
    return (bOk && iPort > 0 && iPort < 65536) ? iPort : 3000;
}

// The QR code's quiet zone in modules and the edge of a module in pixels.
const int kQrQuietZone = 4;
// Both sizes go to KQrCode::Generate, so the image's pixel size grows with the code's module count
// plus twice the quiet zone.
const int kQrModulePixels = 10;
} // namespace

// Defined here, where WidgetQrcode's full type is known, so the owner of mWidgetQrcode needs the
// complete type only in this file.
void ORPEX::QrcodeDialogDeleter::operator()(WidgetQrcode* p) const
{
    delete p;
}

// The served folder is wwwRoot inside the application folder; downloads written by WebDownloadPath
// land under it too.
void ORPEX::InitWebServer()
{
    mWebRootPath = QDir(KAppFolder::Path()).filePath(QStringLiteral("wwwRoot"));
    // The QR dialog exists even when the server then fails to start, so WebHello and
    // SlotActionQrCode always have an object to test.
    mWidgetQrcode.reset(new WidgetQrcode);
    QtuHttpWebSocket* server = QtuHttpWebSocket::GetInstance();
    // Every text a page sends arrives in SlotWebMsg.
    connect(server, &QtuHttpWebSocket::SignalWebMsg, this, &ORPEX::SlotWebMsg);
    // Exports and reports are offered to the browser under their own names.
    server->SetDownloadFolders({PageSession::ExcelFolder, PageSession::ReportFolder});
    // In the file-name encoding the exports and reports are written with.
    mbWebServerStarted = server->Start("127.0.0.1", FirstWebPort(), QFile::encodeName(mWebRootPath).toStdString(),
                                       "websocket.html");
    // mbWebServerStarted stays false after a failed start, which makes CreateQrCode do nothing and
    // SlotActionQrCode report the failure again.
    if (!mbWebServerStarted) {
        SlotStatusBarMessage(tr("HTTP服务初始化失败"), MsgColorRed, 8000);
        return;
    }
    // The tool bar's QR icon and tool tip are only made once the server has a port to point at.
    CreateQrCode();
}

// ---------------------------------------------------------------------------
// Field access
// ---------------------------------------------------------------------------

bool ORPEX::CheckJsonField(const Json::Value& obj, const std::string& strField)
{
    // A missing field and a field holding null are refused alike; errors are thrown as QString,
    // which SlotWebMsg catches and reports as parse failure 2.
    if (!obj.isMember(strField) || obj[strField].isNull())
        throw tr("json中%1字段不存在").arg(QString::fromStdString(strField));
    return true;
}

double ORPEX::GetJsonDouble(const Json::Value& obj, const std::string& strField)
{
    CheckJsonField(obj, strField);
    const Json::Value& value = obj[strField];
    const Json::ValueType type = value.type();
    // Integers of either sign and reals are accepted; booleans and numeric strings such as "1.5"
    // are not.
    if (type != Json::intValue && type != Json::uintValue && type != Json::realValue)
        throw tr("json字段(%1)的值不是double类型").arg(QString::fromStdString(strField));
    return value.asDouble();
}

int ORPEX::GetJsonInt(const Json::Value& obj, const std::string& strField)
{
    CheckJsonField(obj, strField);
    const Json::Value& value = obj[strField];
    // isInt: an integer, or an integral real, inside the signed 32-bit range.
    if (!value.isInt())
        throw tr("json字段(%1)的值不是整数").arg(QString::fromStdString(strField));
    // A real with a fraction (2.5) or a value beyond the signed 32-bit range fails isInt above, so
    // asInt never truncates here.
    return value.asInt();
}

QString ORPEX::GetJsonString(const Json::Value& obj, const std::string& strField)
{
    CheckJsonField(obj, strField);
    const Json::Value& value = obj[strField];
    if (!value.isString())
        throw tr("json字段(%1)的值不是字符串").arg(QString::fromStdString(strField));
    // The string's bytes are read as UTF-8.
    return QString::fromStdString(value.asString());
}

bool ORPEX::GetJsonBool(const Json::Value& obj, const std::string& strField)
{
    CheckJsonField(obj, strField);
    const Json::Value& value = obj[strField];
    // Only JSON true and false pass; the numbers 0 and 1 are refused.
    if (!value.isBool())
        throw tr("json字段(%1)的值不是布尔型").arg(QString::fromStdString(strField));
    return value.asBool();
}

// ---------------------------------------------------------------------------
// Receipt and dispatch
// ---------------------------------------------------------------------------

const std::vector<ORPEX::WebMsgRoute>& ORPEX::WebMsgRoutes()
{
    using A = ActionStates;
    // Built once on first use. Each entry names a message type, its handler and, when the command
    // is gated, the ActionStates flag that must be set; both steps of a two-step command share one
    // flag, so a page's answer is refused as well when the state changed after the question
    // opened. Entries without a flag always run.
    static const std::vector<WebMsgRoute> routes = {
        {PageMsg::Hello, &ORPEX::WebHello},
        {PageMsg::ModalClose, &ORPEX::WebModalClose},
        {PageMsg::NewFile, &ORPEX::WebNewFile, &A::bNew},
        {PageMsg::NewFileConfirm, &ORPEX::WebNewFileConfirm, &A::bNew},
        {PageMsg::OneShot, &ORPEX::WebOneShot, &A::bOneShot},
        {PageMsg::OneShotConfirm, &ORPEX::WebOneShotConfirm, &A::bOneShot},
        {PageMsg::StartDialog, &ORPEX::WebStartDialog, &A::bStartEnabled},
        {PageMsg::StartTest, &ORPEX::WebStartTest, &A::bStartEnabled},
        {PageMsg::StopTest, &ORPEX::WebStopTest},
        {PageMsg::ExportDialog, &ORPEX::WebExportDialog, &A::bExportExcel},
        {PageMsg::ExportExcel, &ORPEX::WebExportExcel, &A::bExportExcel},
        {PageMsg::CountDownDialog, &ORPEX::WebCountDownDialog, &A::bTimer},
        {PageMsg::SetCountDown, &ORPEX::WebSetCountDown, &A::bTimer},
        {PageMsg::LimitDialog, &ORPEX::WebLimitDialog, &A::bSetLimit},
        {PageMsg::SaveLimits, &ORPEX::WebSaveLimits, &A::bSetLimit},
        {PageMsg::UnitDialog, &ORPEX::WebUnitDialog, &A::bSetUnit},
        {PageMsg::SaveUnits, &ORPEX::WebSaveUnits, &A::bSetUnit},
        {PageMsg::PrintDialog, &ORPEX::WebPrintDialog, &A::bPrint},
        {PageMsg::Print, &ORPEX::WebPrint, &A::bPrint},
        {PageMsg::SearchDialog, &ORPEX::WebSearchDialog, &A::bSearch},
        {PageMsg::SearchDevice, &ORPEX::WebSearchDevice, &A::bSearch},
        {PageMsg::PageChanged, &ORPEX::WebPageChanged},
        {PageMsg::GotoPage, &ORPEX::WebGotoPage},
        {PageMsg::RowsPerPage, &ORPEX::WebSetRowsPerPage},
        {PageMsg::TranslateEn, &ORPEX::WebTranslateEn},
        {PageMsg::TranslateCh, &ORPEX::WebTranslateCh},
    };
    return routes;
}

void ORPEX::SlotWebMsg(QString strMsg)
{
    // jsoncpp works on the UTF-8 bytes of the received text.
    const std::string text = strMsg.toUtf8().toStdString();
    Json::Value msg;
    {
        // jsoncpp's default mode: comments allowed, any top value.
        Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string strError;
        bool bParsed = false;
        try {
            // On success msg holds the whole message; strError's text is not used further.
            bParsed = reader->parse(text.data(), text.data() + text.size(), &msg, &strError);
        } catch (const std::exception&) {
            // The reader throws rather than fails on a text nested deeper
            // than its stack limit: not JSON this program can take either.
            bParsed = false;
        }
        // Unparsable text is logged in full and reported as parse failure 1; no handler runs.
        if (!bParsed) {
            qDebug().noquote() << "json parse failed. json:" + strMsg;
            SlotStatusBarMessage(tr("Web消息解析失败1。"), MsgColorBlack, 8000);
            return;
        }
    }
    try {
        // A message without a string msgType throws here and is reported as parse failure 2.
        const QString strType = GetJsonString(msg, "msgType");
        for (const WebMsgRoute& route : WebMsgRoutes()) {
            // The routes are searched in table order and the first matching type wins; a type with
            // no route falls out of the loop and is silently ignored.
            if (strType != QLatin1String(route.msgType))
                continue;
            // A gated command whose flag is off is dropped after RefusedByActionState has shown
            // the reason.
            if (route.action && RefusedByActionState(route.action))
                return;
            // The handler is called as a member of this window with the whole parsed message.
            if (route.handler)
                (this->*route.handler)(msg);
            else
                qDebug().noquote() << "page command not carried out:" << strType;
            // Exactly one route is handled per message.
            return;
        }
    } catch (const QString& strError) {
        // Field errors thrown by the GetJson* readers inside a handler end up here with their own
        // text in the log.
        qDebug().noquote() << "json exception:" + strError + ".  json:" + strMsg;
        SlotStatusBarMessage(tr("Web消息解析失败2。"), MsgColorBlack, 8000);
    } catch (...) {
        // Any other exception type is only logged and reported as parse failure 3.
        qDebug().noquote() << "json exception. json:" + strMsg;
        SlotStatusBarMessage(tr("Web消息解析失败3。"), MsgColorBlack, 8000);
    }
}

// ---------------------------------------------------------------------------
// Greeting, dialog relay, stop and language
// ---------------------------------------------------------------------------

void ORPEX::WebHello(const Json::Value&)
{
    // A page that greets has been reached: the address is no longer needed.
    if (mWidgetQrcode && mWidgetQrcode->isVisible())
        mWidgetQrcode->accept();
    // A greeting page gets the whole current state, in this order, so a new or reloaded page
    // matches the window.
    auto web = WebsocketProcess::Instance();
    auto store = SampleData::GetInstance();
    web->SendText(PageMsg::Plain(PageMsg::Hello));
    web->SendText(PageMsg::Plain(store->IsShowCompany() ? PageMsg::ShowCompany : PageMsg::HideCompany));
    web->SendStatus(!store->PortName().isEmpty(), IsOnTest(), KSql::GetInstance()->IsOpen());
    // SlotLanguageChanged shows action_ch only while the language is not Chinese, so a visible
    // action_ch means index 1, English.
    web->SendLanguageChange(ui.action_ch->isVisible() ? 1 : 0);
    web->SendModeChanged();
    web->SendCalcElectricEnergyChanged();
    web->SendUnitPrecision();
    web->SendLimit();
    // Rows per page and page index go out before the history page, so the page can lay the rows
    // out first.
    SendWebRowsPerPage(mPageSession.RowsPerPage(), mPageSession.PageIndex());
    SendWebHistoryPage();
    web->SendNewestSampleData();
    web->SendMinMaxAverageData();
    web->SendExceedLimit();
    // A question or dialog still open on the pages is sent again, so the greeting page shows it
    // too.
    if (!mPageSession.ModalMsg().empty())
        web->SendText(mPageSession.ModalMsg());
}

// The text is remembered before it is sent, so WebHello can reopen it for pages that connect
// later.
void ORPEX::OpenWebModal(std::string strText)
{
    mPageSession.SetModalMsg(strText);
    WebsocketProcess::Instance()->SendText(std::move(strText));
}

// Every page is told to close, and the remembered text is dropped so no later greeting reopens it.
void ORPEX::CloseWebModal()
{
    WebsocketProcess::Instance()->SendModalClose();
    mPageSession.ClearModalMsg();
}

// A close from any one page closes the modal on all pages.
void ORPEX::WebModalClose(const Json::Value&)
{
    CloseWebModal();
}

void ORPEX::WebStopTest(const Json::Value&)
{
    SlotStop(0);
}

void ORPEX::WebTranslateEn(const Json::Value&)
{
    SlotLanguageChanged(1);
}

void ORPEX::WebTranslateCh(const Json::Value&)
{
    SlotLanguageChanged(0);
}

// ---------------------------------------------------------------------------
// History paging
// ---------------------------------------------------------------------------

qint64 ORPEX::WebRecordCount() const
{
    // The flag passed to Count is false only in trigger mode.
    auto store = SampleData::GetInstance();
    return store->Count(store->TestMode() != TestModeTrigger);
}

// The page is chosen by the session's current index and rows per page.
void ORPEX::SendWebHistoryPage()
{
    WebsocketProcess::Instance()->SendPageSampleData(mPageSession.PageIndex(), mPageSession.RowsPerPage());
}

void ORPEX::SendWebRowsPerPage(int iRows, int iPageIndex)
{
    // The message is built by hand: the head, then two number fields and the closing brace; for 20
    // rows on page 3 it ends with ,"RowsPerPage":20,"PageIndex":3}.
    WebsocketProcess::Instance()->SendText(PageMsg::Head(PageMsg::RowsPerPage) + ",\"RowsPerPage\":"
                                           + std::to_string(iRows) + ",\"PageIndex\":" + std::to_string(iPageIndex)
                                           + "}");
}

void ORPEX::WebPageChanged(const Json::Value& msg)
{
    // The session bounds the new index by the record count; the history page is sent whatever
    // index results.
    mPageSession.ChangePage(GetJsonInt(msg, "newPageIndex"), WebRecordCount());
    SendWebHistoryPage();
}

void ORPEX::WebGotoPage(const Json::Value& msg)
{
    // A refused page number only shows a red message; the pages get no new history page.
    if (!mPageSession.GotoPage(GetJsonInt(msg, "GotoPage"), WebRecordCount())) {
        SlotStatusBarMessage(tr("页码错误"), MsgColorRed, 8000);
        return;
    }
    SendWebHistoryPage();
}

void ORPEX::WebSetRowsPerPage(const Json::Value& msg)
{
    const int iRows = GetJsonInt(msg, "RowsPerPage");
    int iPreviousIndex = 0;
    // On success iPreviousIndex holds the index to report; a refusal sends nothing to the pages.
    if (!mPageSession.SetRowsPerPage(iRows, WebRecordCount(), iPreviousIndex)) {
        SlotStatusBarMessage(tr("每页行数不能小于0"), MsgColorRed, 8000);
        return;
    }
    // The page learns a corrected index from the history page that follows.
    SendWebRowsPerPage(iRows, iPreviousIndex);
    SendWebHistoryPage();
}

// ---------------------------------------------------------------------------
// Page address and QR code
// ---------------------------------------------------------------------------

ORPEX::QrCodeResult ORPEX::MakeQrCode(QString& strAddress, QByteArray& base64)
{
    // Only the first local address is used, with the port the server reports, which is not always
    // the first port tried.
    QtuHttpWebSocket* server = QtuHttpWebSocket::GetInstance();
    std::vector<std::string> list;
    server->GetLocalIpList(list);
    // Without any local address neither the icon nor base64 is touched.
    if (list.empty())
        return QrCodeNoAddress;
    strAddress = tr("http://%1:%2").arg(QString::fromStdString(list.front()), QString::number(server->Port()));
    const std::vector<unsigned char> bytes = KQrCode::GetInstance()->Generate(
        strAddress.toUtf8().toStdString(), KQrCode::FormatPng, kQrQuietZone, kQrModulePixels);
    QImage image;
    // An empty result or bytes that QImage cannot load give QrCodeNoImage, again before the icon
    // or base64 changes.
    if (bytes.empty() || !image.loadFromData(bytes.data(), static_cast<int>(bytes.size())))
        return QrCodeNoImage;
    // The icon shows the tool bar through the light modules.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) == 0xFFFFFFFFu)
                image.setPixel(x, y, 0x00FFFFFFu);
        }
    }
    // Only the icon uses the transparent copy; base64 is made from the untouched PNG bytes, so
    // tool tip and dialog show the code on white.
    ui.action_QrCode->setIcon(QIcon(QPixmap::fromImage(image)));
    base64 = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())).toBase64();
    return QrCodeMade;
}

// Called once the server has started and again after each language change, so the tool tip's text
// follows the language.
void ORPEX::CreateQrCode()
{
    // Without a server there is no page to point at.
    if (!mbWebServerStarted)
        return;
    QString strAddress;
    QByteArray base64;
    const QrCodeResult result = MakeQrCode(strAddress, base64);
    // Only a missing address is logged; a failed image returns silently.
    if (result == QrCodeNoAddress)
        qDebug().noquote() << QStringLiteral("获取本地IP地址失败");
    if (result != QrCodeMade)
        return;
    ui.action_QrCode->setToolTip(
        tr("<html><head/><body><p>同一局域网的手机扫描二维码<br/>或者浏览器地址栏输入：%1</p><p><img "
           "src=\"data:image/png;base64,%2\"/></p></body></html>")
            .arg(strAddress, QString::fromLatin1(base64)));
}

void ORPEX::SlotActionQrCode()
{
    // Unlike CreateQrCode, each failure is shown to the user in the status bar.
    if (!mbWebServerStarted) {
        SlotStatusBarMessage(tr("HTTP服务初始化失败"), MsgColorRed, 8000);
        return;
    }
    QString strAddress;
    QByteArray base64;
    switch (MakeQrCode(strAddress, base64)) {
    case QrCodeNoAddress:
        SlotStatusBarMessage(tr("获取本地IP地址失败"), MsgColorRed, 8000);
        return;
    case QrCodeNoImage:
        SlotStatusBarMessage(tr("二维码图像加载失败"), MsgColorRed, 8000);
        return;
    case QrCodeMade:
        break;
    }
    // The address appears twice: as the link's target and as its visible text.
    const QString addrHtml = tr("<html><head/><body><p>同一局域网的手机扫描二维码<br/>或者浏览器地址栏输入：<a "
                                "href=\"%1\">%1</a></p></body></html>")
                                 .arg(strAddress);
    const QString qrHtml = QStringLiteral("<html><head/><body><p><img style=\"width:100%;height:100%;\" "
                                          "src=\"data:image/png;base64,%1\"/></p></body></html>")
                               .arg(QString::fromLatin1(base64));
    // The same dialog object is reused each time; WebHello accepts it when a page greets, which
    // ends this modal run.
    mWidgetQrcode->SetAddrAndQrcode(addrHtml, qrHtml);
    KModal::Exec(mWidgetQrcode.get());
}
