/*
 * Draws combo-box list items with an "X" square at the right and handles presses on it. Each paint
 * draws the normal item and then a flat button whose text turns red under the pointer. editorEvent
 * repaints on mouse events, asks before removing, and clears the combo's selection when the
 * removed row is the current one.
 */
#include "ComboBoxItemDelegate.h"

#include "KModal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

ComboBoxItemDelegate::ComboBoxItemDelegate(QComboBox* parent)
    : QAbstractItemDelegate(parent)
{
}

// The square's side is the item's height. For example, an item at x 0 with width 200 and height 25
// has right() 199, so the square starts at 174 and is 25 wide.
QRect ComboBoxItemDelegate::DeleteSquare(const QRect& itemRect)
{
    const int iSide = itemRect.height();
    return QRect(itemRect.right() - iSide, itemRect.top(), iSide, iSide);
}

void ComboBoxItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    QStyleOptionViewItem item(option);
    item.text = index.data(Qt::DisplayRole).toString();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &item, painter, option.widget);

    QStyleOptionButton button;
    // Only the base QStyleOption part is copied, so state, palette and widget direction follow the
    // item.
    button.QStyleOption::operator=(option);
    button.rect = DeleteSquare(option.rect);
    button.features = QStyleOptionButton::Flat;
    button.text = QStringLiteral("X");
    if (option.widget) {
        const QPoint pointer = option.widget->mapFromGlobal(QCursor::pos());
        if (button.rect.contains(pointer))
            button.palette.setColor(QPalette::All, QPalette::ButtonText, Qt::red);
    }
    QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
}

QSize ComboBoxItemDelegate::sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const
{
    // Every row is 25 high; the width of 0 leaves the width to the view.
    return QSize(0, 25);
}

bool ComboBoxItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    const QEvent::Type type = event->type();
    // Other events are left unhandled.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return false;
    // The square's colour follows the pointer: repaint the item.
    emit sizeHintChanged(index);
    // Moves and releases are consumed after the repaint.
    if (type != QEvent::MouseButtonPress)
        return true;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (!DeleteSquare(option.rect).contains(mouse->pos()))
        return true;

    auto* combo = qobject_cast<QComboBox*>(parent());
    // Only answer 0 (the first button) removes; any other answer returns false.
    const int iAnswer = KModal::Question(combo, tr("提示"), tr("确定删除？"), {tr("删除"), tr("取消")}, 0, 1);
    if (iAnswer != 0)
        return false;
    const int iRow = index.row();
    // The current row is cleared before its removal, so the combo does not stay on the removed
    // item.
    if (combo && combo->currentIndex() == iRow)
        combo->setCurrentIndex(-1);
    model->removeRow(iRow, index.parent());
    // The list is shown again after the removal.
    if (combo)
        combo->showPopup();
    return true;
}
