#include "WidgetQrcode.h"

#include <QLayout>

WidgetQrcode::WidgetQrcode(QWidget* parent)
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

void WidgetQrcode::SetAddrAndQrcode(QString addrHtml, QString qrHtml)
{
    ui.labelAddr->setText(addrHtml);
    ui.labelQrcode->setText(qrHtml);
}
