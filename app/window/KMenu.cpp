#include "KMenu.h"

#include <QMouseEvent>

void KMenu::showEvent(QShowEvent* event)
{
    mbRightPressed = false;
    QMenu::showEvent(event);
}

void KMenu::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        mbRightPressed = true;
    QMenu::mousePressEvent(event);
}

void KMenu::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // Without a press of its own the release ends the click that opened
        // the menu.
        if (mbRightPressed)
            close();
        mbRightPressed = false;
        return;
    }
    QMenu::mouseReleaseEvent(event);
}
