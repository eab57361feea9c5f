#include "QtuHttpWebSocket.h"

QtuHttpWebSocket* QtuHttpWebSocket::GetInstance()
{
    static QtuHttpWebSocket instance;
    return &instance;
}

QtuHttpWebSocket::~QtuHttpWebSocket()
{
    // Before the signal's object goes away: no worker may emit any more.
    Stop();
}

void QtuHttpWebSocket::OnMessage(uWS::WebSocket<uWS::SERVER>* ws, char* message, size_t length, uWS::OpCode)
{
    std::shared_ptr<Backlog> page;
    if (!message || length == 0 || !AdmitReceived(ws, length, page))
        return;
    // Handed to this object's (the GUI) thread, where it leaves the backlog
    // as it is emitted; a busy GUI thread makes a flooding page close. A
    // message that was still on its way when the server stopped is dropped
    // there: its page is gone, and an answer to it would go to pages that
    // did not ask (or to none, when they have not connected again yet).
    const QString text = QString::fromUtf8(message, static_cast<int>(length));
    const unsigned run = Run();
    QMetaObject::invokeMethod(
        this,
        [this, page, text, length, run] {
            ReleaseReceived(*page, length);
            if (run == Run())
                emit SignalWebMsg(text);
        },
        Qt::QueuedConnection);
}
