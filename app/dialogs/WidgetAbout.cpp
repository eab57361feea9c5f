/*
 * Builds the About dialog from its form and fixes its frame.
 */
#include "WidgetAbout.h"

#include "DialogSupport.h"

WidgetAbout::WidgetAbout(QWidget* parent)
    : QDialog(parent)
{
    ui.setupUi(this);
    DialogSupport::SetupDialogFrame(this);
}
