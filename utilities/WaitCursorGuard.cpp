/*
 * Sets the wait cursor when built and clears it when destroyed, on the widget given or, with null,
 * as the application's override.
 */
#include "WaitCursorGuard.h"

#include <QGuiApplication>
#include <QWidget>

WaitCursorGuard::WaitCursorGuard(QWidget* pWidget)
    : mpWidget(pWidget)
{
    if (mpWidget)
        mpWidget->setCursor(Qt::WaitCursor);
    else
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursorGuard::~WaitCursorGuard()
{
    if (mpWidget)
        mpWidget->unsetCursor();
    else
        QGuiApplication::restoreOverrideCursor();
}
