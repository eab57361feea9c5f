#include "WidgetAbout.h"

#include <QLayout>

WidgetAbout::WidgetAbout(QWidget* parent)
    : QDialog(parent)
{
    ui.setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinimizeButtonHint
                   & ~Qt::WindowMaximizeButtonHint);
    if (layout())
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    else
        setFixedSize(size());
}
