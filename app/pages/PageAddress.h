#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "StatusBarMsgColor.h"

class KQrCode;
class QAction;
class QByteArray;
class WidgetQrcode;

// The address under which phones reach the live page, and its QR code: on
// the tool bar's QR action (icon and tool tip) and in the QR-code dialog,
// which the action opens and which closes once a page has greeted.
class PageAddress : public QObject
{
    Q_OBJECT
public:
    // The machine's addresses a phone may reach, the first one shown.
    using AddressProvider = std::function<QStringList()>;

    // bServerStarted: the web server runs on iPort; without it there is no
    // page to point at. qr: the encoder of the page address's image.
    PageAddress(QAction* qrAction, bool bServerStarted, int iPort, AddressProvider addresses, KQrCode& qr,
                QObject* parent = nullptr);
    ~PageAddress() override;

    // The QR action's icon and tool tip show the address and its code.
    void ShowOnAction();
    // The QR-code dialog, modal.
    void ShowDialog();
    // A page has been reached: the dialog is no longer needed.
    void CloseDialog();
    WidgetQrcode* Dialog() const { return mDialog.get(); }

signals:
    void Message(QString strMessage, StatusBarMsgColor level, int iTimeoutMs);

private:
    enum QrCodeResult { QrCodeMade, QrCodeNoAddress, QrCodeNoImage };
    // The page address and its PNG in Base64; the action's icon becomes the code.
    QrCodeResult MakeQrCode(QString& strAddress, QByteArray& base64);

    QAction* mAction;
    bool mbServerStarted;
    int miPort;
    AddressProvider mAddresses;
    KQrCode& mQr;
    std::unique_ptr<WidgetQrcode> mDialog;
};
