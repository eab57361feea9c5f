#include "uHttpWebSocket.h"
#include "uHttpWebSocketInternal.h"

#include <cstring>

// What the server allows one page: the messages it may have waiting for the
// GUI thread (its own bound, and its share of the server's), how long one of
// its messages may take to come, and how long it may stay silent.

namespace uWS {

using namespace detail;

namespace {

// Addresses of closed flooding pages kept before the ones whose texts were
// all taken are forgotten.
const size_t kFloodersKept = 64;

}

bool uHttpWebSocket::AdmitReceived(WebSocket<SERVER>* ws, size_t length, std::shared_ptr<Backlog>& page)
{
    Connection* connection = Connection::Of(ws);
    if (!connection)
        return false;
    page = connection->backlog;
    const int pageMessages = ++page->messages;
    const size_t pageBytes = page->bytes += length;
    const int totalMessages = ++mWaiting.messages;
    const size_t totalBytes = mWaiting.bytes += length;
    // A page within its share never pays for what the others hold; the
    // pages beyond their shares have the other half of the totals to fill.
    const size_t shares = 2 * static_cast<size_t>(std::max(mLimits.pages, 1));
    const bool ownBound = pageMessages <= mLimits.pageMessages && pageBytes <= mLimits.pageBytes;
    const bool withinShare = static_cast<size_t>(pageMessages) <= static_cast<size_t>(mLimits.totalMessages) / shares
                             && pageBytes <= mLimits.totalBytes / shares;
    const bool roomLeft = totalMessages <= mLimits.totalMessages / 2 && totalBytes <= mLimits.totalBytes / 2;
    if (ownBound && (withinShare || roomLeft))
        return true;
    ReleaseReceived(*page, length);
    NoteFlooder(connection->address, page);
    page.reset();
    ClosePage(ws, 1008, kTooManyMessages);
    return false;
}

void uHttpWebSocket::ReleaseReceived(Backlog& page, size_t length)
{
    --page.messages;
    page.bytes -= length;
    --mWaiting.messages;
    mWaiting.bytes -= length;
}

bool uHttpWebSocket::StillFlooding(const std::string& address)
{
    std::lock_guard<std::mutex> lock(mFloodMutex);
    const auto it = mFlooders.find(address);
    if (it == mFlooders.end())
        return false;
    const std::shared_ptr<Backlog> backlog = it->second.lock();
    if (backlog && backlog->messages > 0)
        return true;
    mFlooders.erase(it);
    return false;
}

void uHttpWebSocket::NoteFlooder(const std::string& address, const std::shared_ptr<Backlog>& backlog)
{
    std::lock_guard<std::mutex> lock(mFloodMutex);
    if (mFlooders.size() >= kFloodersKept) {
        for (auto it = mFlooders.begin(); it != mFlooders.end();) {
            const std::shared_ptr<Backlog> held = it->second.lock();
            it = held && held->messages > 0 ? std::next(it) : mFlooders.erase(it);
        }
    }
    mFlooders[address] = backlog;
}

void uHttpWebSocket::SweepPages(HubSlot& slot, Clock::time_point now)
{
    const bool pingRound = now >= slot.nextPing;
    if (pingRound)
        slot.nextPing = now + std::chrono::milliseconds(mLimits.pingMs);
    const Clock::duration messageTime = std::chrono::milliseconds(mLimits.messageMs);
    std::vector<WebSocket<SERVER>*> slow;
    std::vector<WebSocket<SERVER>*> silent;
    std::vector<WebSocket<SERVER>*> ping;
    slot.hub->getDefaultGroup<SERVER>().forEach([&](WebSocket<SERVER>* ws) {
        Connection* c = Connection::Of(ws);
        if (!c)
            return;
        if (!IncomingFrames::InMessage(ws)) {
            c->begun = false;
        } else if (!c->begun || c->messagesWhenBegun != c->messages) {
            c->begun = true;
            c->messagesWhenBegun = c->messages;
            c->begunAt = now;
        } else if (now - c->begunAt >= messageTime) {
            slow.push_back(ws);
            return;
        }
        if (!pingRound)
            return;
        if (IncomingFrames::Unanswered(ws))
            silent.push_back(ws);
        else
            ping.push_back(ws);
    });
    for (WebSocket<SERVER>* ws : slow)
        ClosePage(ws, 1008, "message too slow");
    // Nothing came since the last ping: the link is gone, a close frame
    // would not arrive either.
    for (WebSocket<SERVER>* ws : silent)
        ClosePage(ws, 0, "no answer to a ping");
    for (WebSocket<SERVER>* ws : ping) {
        IncomingFrames::Unanswered(ws) = 1;
        SendOwn(ws, "", 0, OpCode::PING);
    }
}

void uHttpWebSocket::ClosePage(WebSocket<SERVER>* ws, int code, const char* why, bool refuse)
{
    const Connection* c = Connection::Of(ws);
    if (c)
        OnPageClosed(c->backlog->page, c->address, why);
    if (code == 0) {
        ws->terminate();
        return;
    }
    ws->close(code, why, std::strlen(why));
    // A page refused as it connects holds nothing while its peer answers.
    if (refuse)
        ws->terminate();
}

void uHttpWebSocket::OnTooLong(WebSocket<SERVER>*, std::uint64_t)
{
}

void uHttpWebSocket::OnPageClosed(std::uint64_t, const std::string&, const char*)
{
}

std::uint64_t uHttpWebSocket::PageOf(WebSocket<SERVER>* ws)
{
    const Connection* c = Connection::Of(ws);
    return c ? c->backlog->page : 0;
}

} // namespace uWS
