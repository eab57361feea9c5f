#pragma once
#include <QScrollBar>
#include <QVector>

#include "KMarkRowsInterface.h"

// The history table's vertical scroll bar, with a short red mark over its
// groove for every row its source names (the limit violations of the test),
// at the height of that row.
class QKMarkScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit QKMarkScrollBar(QWidget* parent = nullptr);

    // The rows to mark, read at every paint; null marks nothing. The source
    // outlives the scroll bar, or is set to null before it goes.
    void setMarkSource(const KMarkRowsInterface* source);

    // The pixel rows (widget y) that carry a mark for the source's rows, each
    // pixel row once, top to bottom. Empty when the scroll range is empty.
    // With ascending marks the work grows with the groove's height, not with
    // the number of marks.
    QVector<int> markRows(const KMarkRowsInterface& source) const;
    // The groove between the arrow buttons, as the style lays it out: the
    // marks' scale.
    QRect grooveRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const KMarkRowsInterface* mSource = nullptr;
};
