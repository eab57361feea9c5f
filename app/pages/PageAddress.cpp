/*
 * Turns the first address the provider gives, with the server's port, into a PNG QR code, and
 * shows both on the QR action (icon and tool tip) or in a modal dialog. MakeQrCode serves
 * ShowOnAction and ShowDialog alike, and sets the action's icon whenever it makes a code. Both do
 * nothing more once the server has not started. The dialog is made once and reused, and
 * CloseDialog accepts it only while it is shown.
 */
#include "PageAddress.h"

#include <QAction>
#include <QDebug>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <string>
#include <vector>

#include "KModal.h"
#include "KQrCode.h"
#include "WidgetQrcode.h"
#include "WindowText.h"

namespace {
// The QR code's quiet zone in modules and the edge of a module in pixels.
const int kQrQuietZone = 4;
const int kQrModulePixels = 10;

} // namespace

PageAddress::PageAddress(QAction* qrAction, bool bServerStarted, int iPort, AddressProvider addresses, KQrCode& qr,
                         QObject* parent)
    : QObject(parent)
    , mAction(qrAction)
    , mbServerStarted(bServerStarted)
    , miPort(iPort)
    , mAddresses(std::move(addresses))
    , mQr(qr)
    , mDialog(new WidgetQrcode)
{
}

PageAddress::~PageAddress() = default;

PageAddress::QrCodeResult PageAddress::MakeQrCode(QString& strAddress, QByteArray& base64)
{
    // A provider that is not set counts as no address, the same as an empty list.
    const QStringList list = mAddresses ? mAddresses() : QStringList();
    if (list.isEmpty())
        return QrCodeNoAddress;
    strAddress =
        WindowText::tr("http://%1:%2").arg(list.front(), QString::number(miPort));
    const std::vector<unsigned char> bytes = mQr.Generate(
        strAddress.toUtf8().toStdString(), KQrCode::FormatPng, kQrQuietZone, kQrModulePixels);
    QImage image;
    // An empty encoder result and bytes QImage cannot load both give QrCodeNoImage, and the
    // action's icon is left as it was.
    if (bytes.empty() || !image.loadFromData(bytes.data(), static_cast<int>(bytes.size())))
        return QrCodeNoImage;
    // The icon shows the tool bar through the light modules.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            // Only fully opaque white pixels become transparent; every other colour keeps its
            // alpha.
            if (image.pixel(x, y) == 0xFFFFFFFFu)
                image.setPixel(x, y, 0x00FFFFFFu);
        }
    }
    mAction->setIcon(QIcon(QPixmap::fromImage(image)));
    // The Base64 holds the encoder's PNG bytes, not the recoloured image, so tool tip and dialog
    // show light modules opaque.
    base64 = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())).toBase64();
    return QrCodeMade;
}

void PageAddress::ShowOnAction()
{
    if (!mbServerStarted)
        return;
    QString strAddress;
    QByteArray base64;
    const QrCodeResult result = MakeQrCode(strAddress, base64);
    // Only a missing address is logged; an image that fails to load returns without a word.
    if (result == QrCodeNoAddress)
        qDebug().noquote() << QStringLiteral("获取本地IP地址失败");
    if (result != QrCodeMade)
        return;
    mAction->setToolTip(
        WindowText::tr("<html><head/><body><p>同一局域网的手机扫描二维码<br/>或者浏览器地址栏输入：%1</p><p><img "
                       "src=\"data:image/png;base64,%2\"/></p></body></html>")
            .arg(strAddress, QString::fromLatin1(base64)));
}

void PageAddress::ShowDialog()
{
    if (!mbServerStarted) {
        emit Message(WindowText::tr("HTTP服务初始化失败"), MsgColorRed, 8000);
        return;
    }
    QString strAddress;
    QByteArray base64;
    switch (MakeQrCode(strAddress, base64)) {
    case QrCodeNoAddress:
        emit Message(WindowText::tr("获取本地IP地址失败"), MsgColorRed, 8000);
        return;
    case QrCodeNoImage:
        emit Message(WindowText::tr("二维码图像加载失败"), MsgColorRed, 8000);
        return;
    case QrCodeMade:
        break;
    }
    const QString addrHtml =
        WindowText::tr("<html><head/><body><p>同一局域网的手机扫描二维码<br/>或者浏览器地址栏输入：<a "
                       "href=\"%1\">%1</a></p></body></html>")
            .arg(strAddress);
    const QString qrHtml = QStringLiteral("<html><head/><body><p><img style=\"width:100%;height:100%;\" "
                                          "src=\"data:image/png;base64,%1\"/></p></body></html>")
                               .arg(QString::fromLatin1(base64));
    mDialog->SetAddrAndQrcode(addrHtml, qrHtml);
    KModal::Exec(mDialog.get());
}

void PageAddress::CloseDialog()
{
    // A greeting while no dialog is open changes nothing.
    if (mDialog->isVisible())
        mDialog->accept();
}
