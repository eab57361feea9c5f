#pragma once

class QWidget;

// Shows the wait cursor while it lives: on one widget, or (built with null)
// over the whole application. Put back on every way out of the scope.
class WaitCursorGuard
{
public:
    explicit WaitCursorGuard(QWidget* pWidget);
    ~WaitCursorGuard();
    WaitCursorGuard(const WaitCursorGuard&) = delete;
    WaitCursorGuard& operator=(const WaitCursorGuard&) = delete;

private:
    QWidget* mpWidget;
};
