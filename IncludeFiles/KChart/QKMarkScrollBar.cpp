/*
 * Paints the base scroll bar, then one short line at each pixel row markRows finds when a source
 * is set. Mark rows are scaled from the whole scroll range onto the style's groove, so a mark's
 * place follows the groove's layout, not the scroll position.
 */
#include "QKMarkScrollBar.h"

#include <algorithm>
#include <vector>

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

QKMarkScrollBar::QKMarkScrollBar(QWidget* parent)
    : QScrollBar(parent)
{
}

void QKMarkScrollBar::setMarkSource(const KMarkRowsInterface* source)
{
    mSource = source;
    update();
}

QVector<int> QKMarkScrollBar::markRows(const KMarkRowsInterface& source) const
{
    QVector<int> rows;
    // The scroll range plus one page counts every row of the table: with a 200-pixel groove and a
    // total of 1000, scale is 0.2 and mark row 512 lands on offset 102.
    const double total = static_cast<double>(pageStep()) + maximum();
    const int count = source.MarkCount();
    if (count <= 0 || total <= 0.0)
        return rows;
    // The marks go over the groove; many violations on one pixel row make
    // one mark.
    const QRect groove = grooveRect();
    if (groove.height() <= 0)
        return rows;
    const double scale = groove.height() / total;
    const auto offsetOf = [scale, &source](int i) { return static_cast<int>(source.MarkRow(i) * scale); };
    if (source.MarkRowsAscending()) {
        // Pixel rows grow with the mark: take the first mark of each pixel
        // row and jump past the rest of that row (binary search).
        int i = 0;
        while (i < count) {
            const int offset = offsetOf(i);
            if (offset >= groove.height())
                break;
            if (offset >= 0)
                rows.append(groove.top() + offset);
            // A negative offset is skipped but still moves the search on to offset 0; the binary
            // search then finds the first mark reaching the next pixel row, which holds only while
            // offsets never fall as i grows.
            const int next = std::max(offset, -1) + 1;
            int lo = i + 1;
            int hi = count;
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (offsetOf(mid) < next)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            i = lo;
        }
        return rows;
    }
    // Unordered marks set one flag per groove row, so the rows still come out top to bottom, each
    // once.
    std::vector<unsigned char> marked(static_cast<size_t>(groove.height()), 0);
    for (int i = 0; i < count; ++i) {
        const int offset = offsetOf(i);
        if (offset >= 0 && offset < groove.height())
            marked[static_cast<size_t>(offset)] = 1;
    }
    for (int offset = 0; offset < groove.height(); ++offset)
        if (marked[static_cast<size_t>(offset)])
            rows.append(groove.top() + offset);
    return rows;
}

QRect QKMarkScrollBar::grooveRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
}

void QKMarkScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    if (!mSource)
        return;
    const QVector<int> rows = markRows(*mSource);
    if (rows.isEmpty())
        return;
    QPainter painter(this);
    // Translucent red lets the groove show through; each mark runs from the widget's left edge to
    // a third of its width.
    painter.setPen(QPen(QBrush(QColor(200, 0, 0, 100)), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const QRect r = rect();
    for (int y : rows)
        painter.drawLine(r.left(), y, r.right() / 3, y);
}
