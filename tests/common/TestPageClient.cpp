/*
 * Decodes the program's JSON page messages and drives a loopback WebSocket client that appends
 * every text message to mReceived as it arrives. Received and the wait helpers run the event loop
 * through QTest::qWaitFor, so messages are collected only while an event loop turns. Received
 * takes messages out of the list up to a marker, while WaitForLast and WaitForType only read it.
 */
#include "TestPageClient.h"

#include <QTest>
#include <QUrl>

#include <memory>

Json::Value TestPageJson::Parse(const QString& text)
{
    Json::Value v;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const std::string s = text.toStdString();
    std::string err;
    // Any parse failure gives a null value, which Type turns into an empty string.
    if (!reader->parse(s.data(), s.data() + s.size(), &v, &err))
        return Json::Value();
    return v;
}

QString TestPageJson::Type(const QString& text)
{
    const Json::Value v = Parse(text);
    // A value that is not an object, null included, or one without "msgType", gives an empty
    // string.
    return v.isObject() ? QString::fromStdString(v.get("msgType", "").asString()) : QString();
}

QStringList TestPageJson::Types(const QStringList& texts)
{
    QStringList out;
    for (const QString& t : texts)
        out << Type(t);
    return out;
}

QStringList TestPageJson::TakeStatusPushes(QStringList& texts)
{
    QStringList pushes;
    QStringList rest;
    // The texts are rebuilt from the messages that are not pushes, kept in their order.
    for (const QString& t : qAsConst(texts)) {
        if (Type(t) == QLatin1String("statusBarMsg"))
            pushes << QString::fromStdString(Parse(t)["msg"].asString());
        else
            rest << t;
    }
    texts = rest;
    return pushes;
}

int TestPageJson::LastBusy(const QStringList& texts, int from)
{
    int busy = -1;
    for (int i = from; i < texts.size(); ++i) {
        // A later Status overwrites an earlier one. For example, IsBusy 1 followed by IsBusy 0
        // returns 0.
        if (Type(texts[i]) == QLatin1String("Status"))
            busy = Parse(texts[i])["IsBusy"].asInt();
    }
    return busy;
}

bool TestPageClient::Open(int iPort, int iTimeoutMs)
{
    // UniqueConnection prevents a repeated Open from adding a second handler that would store each
    // message twice.
    connect(&mSocket, &QWebSocket::textMessageReceived, this, [this](const QString& text) { mReceived << text; },
            Qt::UniqueConnection);
    mSocket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(iPort)));
    return QTest::qWaitFor([this] { return mSocket.state() == QAbstractSocket::ConnectedState; }, iTimeoutMs);
}

QStringList TestPageClient::Received(const std::function<void()>& sendMarker, const QString& strMarker,
                                     int iTimeoutMs)
{
    sendMarker();
    if (!QTest::qWaitFor([&] { return mReceived.contains(strMarker); }, iTimeoutMs))
        return {QStringLiteral("timed out")};
    // The first copy of the marker is used. It is erased along with everything before it, and
    // later messages stay held. For example, [a, b, end, c] returns [a, b] and leaves [c].
    const int marker = mReceived.indexOf(strMarker);
    QStringList got = mReceived.mid(0, marker);
    mReceived.erase(mReceived.begin(), mReceived.begin() + marker + 1);
    return got;
}

QString TestPageClient::WaitForLast(const std::function<bool(const QString&)>& matches, int iTimeoutMs,
                                    const std::function<void()>& onLook)
{
    QString found;
    (void)QTest::qWaitFor(
        [&] {
            if (onLook)
                onLook();
            // The whole held list is scanned at each look, so the last match wins. A matching
            // message that is empty counts as not found.
            for (const QString& t : qAsConst(mReceived)) {
                if (matches(t))
                    found = t;
            }
            return !found.isEmpty();
        },
        iTimeoutMs);
    return found;
}

QString TestPageClient::WaitForType(const QString& strType, int iTimeoutMs, const std::function<void()>& onLook)
{
    return WaitForLast([&strType](const QString& t) { return TestPageJson::Type(t) == strType; }, iTimeoutMs, onLook);
}
