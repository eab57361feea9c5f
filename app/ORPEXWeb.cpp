// The web server, the page messages, the page address and its QR code.
#include "ORPEX.h"

#include <QDir>

#include "KAppFolder.h"
#include "QtuHttpWebSocket.h"

namespace {
// The first port the server tries (it moves up to 49 ports further when one
// is taken). Tests and a second program on one machine name their own with
// ORPEX_WEB_PORT.
int FirstWebPort()
{
    bool bOk = false;
    const int iPort = qEnvironmentVariableIntValue("ORPEX_WEB_PORT", &bOk);
    return (bOk && iPort > 0 && iPort < 65536) ? iPort : 3000;
}
} // namespace

void ORPEX::InitWebServer()
{
    mWebRootPath = QDir(KAppFolder::Path()).filePath(QStringLiteral("wwwRoot"));
    QtuHttpWebSocket* server = QtuHttpWebSocket::GetInstance();
    connect(server, &QtuHttpWebSocket::SignalWebMsg, this, &ORPEX::SlotWebMsg);
    if (!server->Start("127.0.0.1", FirstWebPort(), QDir::toNativeSeparators(mWebRootPath).toLocal8Bit().toStdString(),
                       "websocket.html")) {
        SlotStatusBarMessage(tr("HTTP服务初始化失败"), MsgColorRed, 8000);
        return;
    }
    CreateQrCode();
}

void ORPEX::SlotWebMsg(QString strMsg)
{
    Q_UNUSED(strMsg);
}

void ORPEX::CreateQrCode()
{
}

void ORPEX::SlotActionQrCode()
{
}
