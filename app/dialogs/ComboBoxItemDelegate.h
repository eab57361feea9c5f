#pragma once
#include <QAbstractItemDelegate>

class QComboBox;

// Draws the items of a combo box's list with a delete square ("X") at their
// right end; a press on the square asks and then removes the item.
class ComboBoxItemDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    explicit ComboBoxItemDelegate(QComboBox* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The delete square of an item's rectangle.
    static QRect DeleteSquare(const QRect& itemRect);
};
