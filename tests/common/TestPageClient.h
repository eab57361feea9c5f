#pragma once
#include <QObject>
#include <QStringList>
#include <QWebSocket>

#include <functional>

#include <json/json.h>

// Reading the pages' messages in tests.
namespace TestPageJson {
// The message as JSON (null when it is none).
Json::Value Parse(const QString& text);
// Its "msgType", or empty.
QString Type(const QString& text);
// The "msgType" of each, in order.
QStringList Types(const QStringList& texts);
// Takes the status-bar pushes ("statusBarMsg") out of the texts and gives
// their messages, in order.
QStringList TakeStatusPushes(QStringList& texts);
// The busy state ("IsBusy") of the last tool-bar state ("Status") among the
// texts from index from on; -1 when there is none.
int LastBusy(const QStringList& texts, int from = 0);
} // namespace TestPageJson

// A web page for tests: a WebSocket client on the loopback address that
// keeps every text message it receives.
class TestPageClient : public QObject
{
    Q_OBJECT
public:
    // Connects to ws://127.0.0.1:port/; false when not connected in time.
    bool Open(int iPort, int iTimeoutMs = 30000);
    // The texts received up to the marker text, which sendMarker makes the
    // program send last; they are dropped from the client. {"timed out"}
    // when the marker does not come.
    QStringList Received(const std::function<void()>& sendMarker, const QString& strMarker = QStringLiteral("end"),
                         int iTimeoutMs = 30000);
    // What the client holds now, not yet taken by Received.
    const QStringList& Held() const { return mReceived; }
    // The last held message that matches, once one has come; empty when none
    // comes in time. onLook runs at every look, for what a test watches
    // meanwhile.
    QString WaitForLast(const std::function<bool(const QString&)>& matches, int iTimeoutMs = 30000,
                        const std::function<void()>& onLook = {});
    // The same for the last message of the type.
    QString WaitForType(const QString& strType, int iTimeoutMs = 30000, const std::function<void()>& onLook = {});
    void Send(const QString& text) { mSocket.sendTextMessage(text); }
    bool IsOpen() const { return mSocket.state() == QAbstractSocket::ConnectedState; }
    // How the program closed the connection (1000 while it is open).
    int CloseCode() const { return mSocket.closeCode(); }
    // Writes what was sent to the connection now, without the event loop.
    void Flush() { mSocket.flush(); }

private:
    QWebSocket mSocket;
    QStringList mReceived;
};
