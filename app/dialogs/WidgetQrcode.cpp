#include "WidgetQrcode.h"

#include "DialogSupport.h"

WidgetQrcode::WidgetQrcode(QWidget* parent)
    : QDialog(parent)
{
    ui.setupUi(this);
    DialogSupport::SetupDialogFrame(this);
}

void WidgetQrcode::SetAddrAndQrcode(QString addrHtml, QString qrHtml)
{
    ui.labelAddr->setText(addrHtml);
    ui.labelQrcode->setText(qrHtml);
}
