#pragma once
#include <QDialog>

#include "ui_WidgetAbout.h"

// The About box: the logo, the product and maker text, a close button.
// Fixed in size.
class WidgetAbout : public QDialog
{
    Q_OBJECT
public:
    explicit WidgetAbout(QWidget* parent = nullptr);

private:
    Ui_WidgetAbout ui;
};
