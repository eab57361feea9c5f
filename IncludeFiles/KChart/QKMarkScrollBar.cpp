#include "QKMarkScrollBar.h"

#include <algorithm>

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include "SampleData.h"

QKMarkScrollBar::QKMarkScrollBar(QWidget* parent)
    : QScrollBar(parent)
{
}

void QKMarkScrollBar::setSampleData(QSharedPointer<SampleData> data)
{
    mData = std::move(data);
    update();
}

QSharedPointer<SampleData> QKMarkScrollBar::store() const
{
    return mData ? mData : SampleData::GetInstance();
}

QVector<int> QKMarkScrollBar::markRows(const std::vector<ExceedRecord>& records, bool bAscending) const
{
    QVector<int> rows;
    const double total = static_cast<double>(pageStep()) + maximum();
    if (records.empty() || total <= 0.0)
        return rows;
    // The marks go over the groove between the arrow buttons, as the style
    // lays it out; many violations on one pixel row make one mark.
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
    if (groove.height() <= 0)
        return rows;
    const double scale = groove.height() / total;
    const auto rowOf = [scale](const ExceedRecord& record) { return static_cast<int>(record.iIndex * scale); };
    if (bAscending) {
        // Rows grow with the index: take the first violation of each row and
        // jump past the rest of that row.
        auto it = records.begin();
        while (it != records.end()) {
            const int offset = rowOf(*it);
            if (offset >= groove.height())
                break;
            if (offset >= 0)
                rows.append(groove.top() + offset);
            const int next = std::max(offset, -1) + 1;
            it = std::lower_bound(it + 1, records.end(), next,
                                  [&rowOf](const ExceedRecord& r, int row) { return rowOf(r) < row; });
        }
        return rows;
    }
    std::vector<unsigned char> marked(static_cast<size_t>(groove.height()), 0);
    for (const ExceedRecord& record : records) {
        const int offset = rowOf(record);
        if (offset >= 0 && offset < groove.height())
            marked[static_cast<size_t>(offset)] = 1;
    }
    for (int offset = 0; offset < groove.height(); ++offset)
        if (marked[static_cast<size_t>(offset)])
            rows.append(groove.top() + offset);
    return rows;
}

void QKMarkScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    const QSharedPointer<SampleData> data = store();
    if (!data)
        return;
    const QVector<int> rows = markRows(data->ExceedRecords(), data->ExceedRecordsAscending());
    if (rows.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(QPen(QBrush(QColor(200, 0, 0, 100)), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const QRect r = rect();
    for (int y : rows)
        painter.drawLine(r.left(), y, r.right() / 3, y);
}
