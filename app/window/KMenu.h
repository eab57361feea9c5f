#pragma once
#include <QMenu>

// A context menu that a right-button release closes without triggering the
// item under the cursor; a left release triggers it as usual.
//
// Where the platform opens context menus on the button press (X11, Wayland),
// the release of that same click arrives at the menu just opened: that one
// release is ignored, so the menu stays open. A right click made inside the
// open menu (press and release) closes it.
class KMenu : public QMenu
{
    Q_OBJECT
public:
    using QMenu::QMenu;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A right press reached this menu since it was shown.
    bool mbRightPressed = false;
};
