#pragma once
#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "PageLogLimit.h"
#include "uHttpWebSocket.h"

// The process's web server joined to Qt: every WebSocket text a page sends is
// emitted as SignalWebMsg on the thread this object lives in (the GUI thread),
// with the number of the page that sent it, in the order each page sent them.
//
// The GUI thread also samples the meter, so the texts reach it in bounded
// batches, one batch per turn of its event loop: timers due in between run
// before the next batch, however many texts wait. The pages take turns, one
// text each, so a page that floods does not hold up the others; a text that
// repeats the one its page still has waiting (MergeKey) is merged with it.
// Texts waiting for that thread are bounded (Limits): a page that floods a
// busy GUI thread is closed.
//
// A text longer than a page message may be (Limits::pageText) is refused on
// the worker as soon as its length is known, before any of it is kept: the
// page is told why (RefusalText) and closed (1009). That, and every other
// page the server closes, gets a line in the log, within the pages' bound of
// log lines (LogLimit), which the window's handling of page messages shares.
class QtuHttpWebSocket : public QObject, public uWS::uHttpWebSocket
{
    Q_OBJECT
public:
    // At most this many texts, and about this much time, per batch.
    static constexpr int kBatchTexts = 32;
    static constexpr int kBatchMs = 20;

    // A text a page sends twice in a row, while the first still waits,
    // stands for both when this gives both the same key that is not empty:
    // the later text takes the place of the earlier. Called on the server's
    // workers, for texts of at most kMergeBytes.
    using MergeKey = std::string (*)(const std::string& text);
    static constexpr size_t kMergeBytes = 256;

    // The one instance of the process, built on first use.
    static QtuHttpWebSocket* GetInstance();
    ~QtuHttpWebSocket() override;

    // None by default (every text is handed on); may change while pages send.
    void SetMergeKey(MergeKey key) { mMergeKey = key; }

    // The answer to a page whose text of `length` bytes (or more) was
    // refused for passing `limit`. Called on the server's workers. None by default (the
    // page is told nothing); may change while pages send.
    using RefusalText = std::string (*)(size_t length, size_t limit);
    void SetRefusalText(RefusalText text) { mRefusalText = text; }

    // The bound of the log lines that pages cause, for every part that logs
    // what a page sent.
    PageLogLimit& LogLimit() { return mLogLimit; }

signals:
    // The whole received text, decoded as UTF-8, and the sender's number (for
    // SendTo).
    void SignalWebMsg(QString strMsg, quint64 page);

protected:
    void OnMessage(uWS::WebSocket<uWS::SERVER>* ws, char* message, size_t length, uWS::OpCode opCode) override;
    void OnTooLong(uWS::WebSocket<uWS::SERVER>* ws, std::uint64_t length) override;
    void OnPageClosed(std::uint64_t page, const std::string& address, const char* why) override;

private:
    QtuHttpWebSocket() = default;

    struct Waiting
    {
        QString text;
        size_t length = 0;               // counted in the backlogs
        std::shared_ptr<Backlog> backlog;
        std::string key;                 // merge key; empty: never merged
        unsigned run = 0;
    };
    // On the GUI thread: hands on one batch and, when texts are left, asks
    // for the next turn.
    void HandOnBatch();

    std::atomic<MergeKey> mMergeKey {nullptr};
    std::atomic<RefusalText> mRefusalText {nullptr};
    PageLogLimit mLogLimit;
    std::mutex mInboxMutex;
    // Guarded by mInboxMutex: the texts of each page in order, the pages
    // whose turn comes next, and whether a batch is asked for.
    std::unordered_map<quint64, std::deque<Waiting>> mInbox;
    std::deque<quint64> mTurns;
    bool mbBatchAsked = false;
};
