#pragma once
#include <QObject>
#include <QString>

#include "uHttpWebSocket.h"

// The process's web server joined to Qt: every WebSocket text a page sends is
// emitted as SignalWebMsg on the thread this object lives in (the GUI thread),
// in the order each page sent them. Texts waiting for that thread are bounded
// (Limits): a page that floods a busy GUI thread is closed.
class QtuHttpWebSocket : public QObject, public uWS::uHttpWebSocket
{
    Q_OBJECT
public:
    // The one instance of the process, built on first use.
    static QtuHttpWebSocket* GetInstance();
    ~QtuHttpWebSocket() override;

signals:
    // The whole received text, decoded as UTF-8.
    void SignalWebMsg(QString strType);

protected:
    void OnMessage(uWS::WebSocket<uWS::SERVER>* ws, char* message, size_t length, uWS::OpCode opCode) override;

private:
    QtuHttpWebSocket() = default;
};
