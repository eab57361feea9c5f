#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "StatusBarMsgColor.h"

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
    // bServerStarted: the web server runs; without it there is no page to
    // point at.
    PageAddress(QAction* qrAction, bool bServerStarted, QObject* parent = nullptr);
    ~PageAddress() override;

    // The QR action's icon and tool tip show the address and its code.
    void ShowOnAction();
    // The QR-code dialog, modal.
    void ShowDialog();
    // A page has been reached: the dialog is no longer needed.
    void CloseDialog();
    WidgetQrcode* Dialog() const { return mDialog.get(); }

    // The machine's addresses a phone may reach, the first one shown: by
    // default the IPv4 addresses of the real network adapters; tests set
    // their own. Used on the window's thread only.
    using AddressProvider = std::function<QStringList()>;
    static QStringList LocalAddresses();
    // An empty provider restores the machine's list.
    static void SetAddressProvider(AddressProvider provider);

signals:
    void Message(QString strMessage, StatusBarMsgColor level, int iTimeoutMs);

private:
    enum QrCodeResult { QrCodeMade, QrCodeNoAddress, QrCodeNoImage };
    // The page address and its PNG in Base64; the action's icon becomes the code.
    QrCodeResult MakeQrCode(QString& strAddress, QByteArray& base64);

    QAction* mAction;
    bool mbServerStarted;
    std::unique_ptr<WidgetQrcode> mDialog;
};
