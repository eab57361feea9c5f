/*
 * Admit counts the lines each page causes, and all pages together, in one-second windows under
 * mMutex. A line past either bound adds to its page's dropped count, and the first drop queues a
 * start of the single-shot timer on this object's thread. When that timer fires, WriteCounts logs
 * the line TakeCounts builds, which also clears the counts; the destructor does the same for
 * counts still held.
 */
#include "PageLogLimit.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

PageLogLimit::PageLogLimit(Clock clock, QObject* parent)
    : QObject(parent)
    , mClock(std::move(clock))
    , mTimer(this)
{
    // Without a clock, milliseconds are measured from construction by a QElapsedTimer that the
    // lambda shares.
    if (!mClock) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        mClock = [started] { return started->elapsed(); };
    }
    mTimer.setSingleShot(true);
    mTimer.setInterval(static_cast<int>(kSecondMs));
    connect(&mTimer, &QTimer::timeout, this, &PageLogLimit::WriteCounts);
}

PageLogLimit::~PageLogLimit()
{
    WriteCounts();
}

void PageLogLimit::Roll(Second& s, qint64 now) const
{
    // A second runs from the first call after the last one ended, not from a wall-clock boundary:
    // started at 1000, a call at 1999 keeps it and one at 2000 begins another.
    if (s.started && now - s.startMs < kSecondMs)
        return;
    s.started = true;
    s.startMs = now;
    s.lines = 0;
}

bool PageLogLimit::Admit(quint64 page)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const qint64 now = mClock();
    if (mPages.size() >= mPruneAt) {
        // Pages whose second is over and that have nothing counted are
        // forgotten.
        for (auto it = mPages.begin(); it != mPages.end();)
            it = it->second.dropped == 0 && now - it->second.startMs >= kSecondMs ? mPages.erase(it) : std::next(it);
        // The next prune comes at twice the survivors, never below 256: 300 survivors give 600, so
        // pruning costs little per call.
        mPruneAt = std::max(kPagesKept, 2 * mPages.size());
    }
    Roll(mAll, now);
    Second& s = mPages[page];
    Roll(s, now);
    // A line refused by the overall bound alone is still counted against its own page.
    if (s.lines < kPageLines && mAll.lines < kAllLines) {
        ++s.lines;
        ++mAll.lines;
        return true;
    }
    ++s.dropped;
    if (!mbWriteAsked) {
        // The count is written a second from now, on this object's thread.
        mbWriteAsked = true;
        // The timer is started through a queued call because Admit may run on a worker thread, not
        // the timer's.
        QMetaObject::invokeMethod(this, [this] { mTimer.start(); }, Qt::QueuedConnection);
    }
    return false;
}

QString PageLogLimit::TakeCounts()
{
    std::vector<std::pair<quint64, qint64>> counts;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mbWriteAsked = false;
        for (auto& [page, second] : mPages) {
            if (second.dropped > 0)
                counts.emplace_back(page, second.dropped);
            second.dropped = 0;
        }
    }
    if (counts.empty())
        return QString();
    // Pages are sorted by number, so the lowest kPagesNamed are named; with 10 pages, 8 are named
    // and the line adds "2 other pages: <their sum>".
    std::sort(counts.begin(), counts.end());
    QStringList named;
    qint64 total = 0;
    qint64 others = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        total += counts[i].second;
        if (i < static_cast<size_t>(kPagesNamed))
            named << QStringLiteral("page %1: %2").arg(counts[i].first).arg(counts[i].second);
        else
            others += counts[i].second;
    }
    if (counts.size() > static_cast<size_t>(kPagesNamed))
        named << QStringLiteral("%1 other pages: %2").arg(counts.size() - kPagesNamed).arg(others);
    return QStringLiteral("log lines caused by pages and not written: %1; %2 in all")
        .arg(named.join(QStringLiteral(", ")))
        .arg(total);
}

void PageLogLimit::WriteCounts()
{
    const QString strLine = TakeCounts();
    if (!strLine.isEmpty())
        qDebug().noquote() << strLine;
}
