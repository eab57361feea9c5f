#pragma once
#include <QDialog>
#include <QString>

#include "ui_WidgetQrcode.h"

// Shows the web page's address as a link and as a QR code, for a phone or a
// browser on the same network. Fixed in size.
class WidgetQrcode : public QDialog
{
    Q_OBJECT
public:
    explicit WidgetQrcode(QWidget* parent = nullptr);

    // Rich texts of the address label and of the QR-code label.
    void SetAddrAndQrcode(QString addrHtml, QString qrHtml);
    QString AddrHtml() const { return ui.labelAddr->text(); }
    QString QrHtml() const { return ui.labelQrcode->text(); }

protected:
    // The dialog lives as long as the window: it follows a language switch,
    // keeping the address and code it shows.
    void changeEvent(QEvent* event) override;

private:
    Ui_WidgetQrcode ui;
};
