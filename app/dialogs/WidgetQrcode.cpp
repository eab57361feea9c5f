/*
 * Builds the address-and-QR dialog from its form, and on a language switch retranslates the form
 * while putting back the two rich texts it was showing.
 */
#include "WidgetQrcode.h"

#include <QEvent>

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

void WidgetQrcode::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Read before retranslateUi runs, so whatever it sets on the labels is then overwritten
        // with the saved texts.
        const QString addrHtml = AddrHtml();
        const QString qrHtml = QrHtml();
        ui.retranslateUi(this);
        SetAddrAndQrcode(addrHtml, qrHtml);
    }
    QDialog::changeEvent(event);
}
