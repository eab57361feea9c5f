/*
 * A right-button release closes the menu; any other release goes to QMenu.
 */
#include "KMenu.h"

#include <QMouseEvent>

void KMenu::mousePressEvent(QMouseEvent* event)
{
    QMenu::mousePressEvent(event);
}

void KMenu::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        close();
        return;
    }
    QMenu::mouseReleaseEvent(event);
}
