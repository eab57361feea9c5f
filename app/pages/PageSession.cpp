/*
 * Keeps the history pager's size and index consistent with the record count. It also holds two
 * per-page tables: open dialog texts, capped at kDialogsKept pages, and last failure times, which
 * limit how often failures are reported.
 */
#include "PageSession.h"

#include <algorithm>

qint64 PageSession::PageCount(qint64 records, int rowsPerPage)
{
    if (records <= 0 || rowsPerPage < 1)
        return 0;
    // This is ceiling division: 61 records at 30 rows give 2 + 1 = 3 pages.
    return records / rowsPerPage + (records % rowsPerPage ? 1 : 0);
}

int PageSession::ChangePage(qint64 requested, qint64 records)
{
    // With no records, last stays 0 and so does the index; asking for index 5 of 3 pages clamps to
    // 2.
    const qint64 last = std::max<qint64>(PageCount(records, miRowsPerPage) - 1, 0);
    miPageIndex = static_cast<int>(std::clamp<qint64>(requested, 0, last));
    return miPageIndex;
}

bool PageSession::GotoPage(qint64 pageNumber, qint64 records)
{
    if (pageNumber < 1 || pageNumber > PageCount(records, miRowsPerPage))
        return false;
    miPageIndex = static_cast<int>(pageNumber - 1);
    return true;
}

bool PageSession::SetRowsPerPage(qint64 rows, qint64 records, int& previousIndex)
{
    if (rows < MinRowsPerPage || rows > MaxRowsPerPage)
        return false;
    previousIndex = miPageIndex;
    miRowsPerPage = static_cast<int>(rows);
    if (miPageIndex >= PageCount(records, miRowsPerPage))
        miPageIndex = 0;
    return true;
}

bool PageSession::MayShowFailure(quint64 page)
{
    if (!mClock.isValid())
        mClock.start();
    const qint64 now = mClock.elapsed();
    // Pages that stayed quiet for the gap are forgotten, so the table holds
    // only the pages that failed within the last second.
    for (auto it = mLastFailureMs.begin(); it != mLastFailureMs.end();)
        it = now - it->second >= kFailureGapMs ? mLastFailureMs.erase(it) : std::next(it);
    // emplace fails while the page's earlier failure is within the gap: a failure 400 ms after the
    // first is not shown, but after 1000 ms the pruning above has removed it.
    return mLastFailureMs.emplace(page, now).second;
}

const std::string& PageSession::ModalMsg(quint64 page) const
{
    static const std::string none;
    const auto it = mModalMsgs.find(page);
    return it == mModalMsgs.end() ? none : it->second.second;
}

void PageSession::SetModalMsg(quint64 page, std::string text)
{
    // A rising counter stamps each call, so reopening makes a page newest; the 65th page evicts
    // the smallest stamp.
    mModalMsgs[page] = {++mllModalsOpened, std::move(text)};
    if (mModalMsgs.size() <= kDialogsKept)
        return;
    const auto oldest = std::min_element(mModalMsgs.begin(), mModalMsgs.end(), [](const auto& a, const auto& b) {
        return a.second.first < b.second.first;
    });
    mModalMsgs.erase(oldest);
}
