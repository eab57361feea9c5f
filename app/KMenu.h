#pragma once
#include <QMenu>

// A context menu that a right-button release closes without triggering the
// item under the cursor; a left release triggers it as usual.
class KMenu : public QMenu
{
    Q_OBJECT
public:
    using QMenu::QMenu;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
