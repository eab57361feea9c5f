#pragma once
#include <QScrollBar>
#include <QSharedPointer>
#include <QVector>
#include <vector>

class SampleData;
struct ExceedRecord;

// The history table's vertical scroll bar, with a short red mark over its
// groove for every limit violation of the test, at the height of the
// violating record's row.
class QKMarkScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit QKMarkScrollBar(QWidget* parent = nullptr);

    // The store whose violations are marked; the process-wide one unless set.
    void setSampleData(QSharedPointer<SampleData> data);

    // The rows (widget y) that carry a mark for the given violations, each row
    // once, top to bottom. Empty when the scroll range is empty. With
    // bAscending (indexes never go down) the work grows with the groove's
    // height, not with the number of violations.
    QVector<int> markRows(const std::vector<ExceedRecord>& records, bool bAscending = false) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSharedPointer<SampleData> store() const;

    QSharedPointer<SampleData> mData;
};
