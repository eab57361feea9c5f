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

void QtuHttpWebSocket::OnMessage(uWS::WebSocket<uWS::SERVER>*, char* message, size_t length, uWS::OpCode)
{
    if (!message || length == 0)
        return;
    emit SignalWebMsg(QString::fromUtf8(message, static_cast<int>(length)));
}
