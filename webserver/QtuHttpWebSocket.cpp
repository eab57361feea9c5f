#include "QtuHttpWebSocket.h"

#include <QDebug>
#include <QElapsedTimer>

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

void QtuHttpWebSocket::OnTooLong(uWS::WebSocket<uWS::SERVER>* ws, std::uint64_t length)
{
    const size_t limit = GetLimits().pageText;
    const std::uint64_t page = PageOf(ws);
    if (mLogLimit.Admit(page)) {
        qDebug().noquote() << QStringLiteral("page %1 began a text of %2 bytes, longer than a page message may be (%3): "
                                             "refused, the page closed")
                                  .arg(page)
                                  .arg(length)
                                  .arg(limit);
    }
    if (const RefusalText text = mRefusalText) {
        const std::string answer = text(static_cast<size_t>(length), limit);
        SendOwn(ws, answer.data(), answer.size());
    }
}

void QtuHttpWebSocket::OnPageClosed(std::uint64_t page, const std::string& address, const char* why)
{
    if (mLogLimit.Admit(page))
        qDebug().noquote() << QStringLiteral("page %1 from %2 closed: %3").arg(page).arg(QString::fromStdString(address), QLatin1String(why));
}

void QtuHttpWebSocket::OnMessage(uWS::WebSocket<uWS::SERVER>* ws, char* message, size_t length, uWS::OpCode)
{
    if (!message || length == 0)
        return;
    std::shared_ptr<Backlog> page;
    if (!AdmitReceived(ws, length, page))
        return;
    // Waits for this object's (the GUI) thread, where it leaves the backlog
    // as it is emitted; a busy GUI thread makes a flooding page close.
    Waiting waiting;
    waiting.text = QString::fromUtf8(message, static_cast<int>(length));
    waiting.length = length;
    waiting.backlog = page;
    waiting.run = Run();
    const MergeKey key = mMergeKey;
    if (key && length <= kMergeBytes)
        waiting.key = key(std::string(message, length));
    bool bAsk = false;
    std::shared_ptr<Backlog> merged;
    size_t mergedLength = 0;
    {
        std::lock_guard<std::mutex> lock(mInboxMutex);
        std::deque<Waiting>& texts = mInbox[page->page];
        if (!waiting.key.empty() && !texts.empty() && texts.back().key == waiting.key) {
            merged = std::move(texts.back().backlog);
            mergedLength = texts.back().length;
            texts.back() = std::move(waiting);
        } else {
            if (texts.empty())
                mTurns.push_back(page->page);
            texts.push_back(std::move(waiting));
        }
        bAsk = !mbBatchAsked;
        mbBatchAsked = true;
    }
    if (merged)
        ReleaseReceived(*merged, mergedLength);
    if (bAsk)
        QMetaObject::invokeMethod(this, &QtuHttpWebSocket::HandOnBatch, Qt::QueuedConnection);
}

void QtuHttpWebSocket::HandOnBatch()
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kBatchTexts && clock.elapsed() < kBatchMs; ++i) {
        Waiting waiting;
        quint64 page = 0;
        {
            std::lock_guard<std::mutex> lock(mInboxMutex);
            if (mTurns.empty())
                break;
            page = mTurns.front();
            mTurns.pop_front();
            std::deque<Waiting>& texts = mInbox[page];
            waiting = std::move(texts.front());
            texts.pop_front();
            if (texts.empty())
                mInbox.erase(page);
            else
                mTurns.push_back(page);
        }
        ReleaseReceived(*waiting.backlog, waiting.length);
        // A text that was still waiting when the server stopped is dropped:
        // its page is gone, and an answer to it would go to pages that did
        // not ask (or to none, when they have not connected again yet).
        if (waiting.run == Run())
            emit SignalWebMsg(waiting.text, page);
    }
    {
        std::lock_guard<std::mutex> lock(mInboxMutex);
        if (mTurns.empty()) {
            mbBatchAsked = false;
            return;
        }
    }
    // Posted after whatever the batch posted: due timers and those events
    // come first.
    QMetaObject::invokeMethod(this, &QtuHttpWebSocket::HandOnBatch, Qt::QueuedConnection);
}
