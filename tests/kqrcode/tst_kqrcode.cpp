/*
 * Checks KQrCode from the outside. Generate renders text to image bytes in a chosen format, Encode
 * gives the symbol with its width and version, and IsDark reads one module of it. Images are
 * decoded with QImage and compared pixel by pixel with the symbol. Other tests read the format
 * bits, a text rendering made of digits and the error cases. All tests share the object from
 * GetInstance, so the failure test also checks that LastError is cleared by the next successful
 * Generate.
 */
#include <QtTest>
#include <QImage>

#include "KQrCode.h"

namespace {
// Converted to RGB32 so that pixel() returns plain qRgb values that compare directly with black
// and white, whatever format was decoded.
QImage Load(const std::vector<unsigned char>& bytes, const char* format)
{
    QImage image;
    image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), format);
    return image.convertToFormat(QImage::Format_RGB32);
}
} // namespace

// Images of the QR code checked module by module against the symbol that
// libqrencode encodes: black where a module is dark, pure white elsewhere,
// the quiet zone included.
class TestKQrCode : public QObject
{
    Q_OBJECT

private slots:
    void image_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("separator");
        QTest::addColumn<int>("magnification");
        // Columns are the text, the format, the quiet zone in modules and the pixels per module.
        // For example, separator 4 and magnification 10 on a 29-module symbol give (29 + 8) * 10 =
        // 370 pixels per side.
        QTest::newRow("page address, PNG") << "http://192.168.1.20:3001" << int(KQrCode::FormatPng) << 4 << 10;
        QTest::newRow("long address, PNG") << "http://192.168.100.200:65534/websocket.html?page=history&rows=10000"
                                          << int(KQrCode::FormatPng) << 4 << 10;
        QTest::newRow("no quiet zone, BMP") << "ORPEX" << int(KQrCode::FormatBmp) << 0 << 3;
        QTest::newRow("PBM, one pixel a module") << "http://10.0.0.1:3000" << int(KQrCode::FormatPbm) << 2 << 1;
        QTest::newRow("non-ASCII text") << QStringLiteral("同一局域网 http://10.0.0.1:3000") << int(KQrCode::FormatPng) << 4 << 2;
    }
    void image()
    {
        QFETCH(QString, text);
        QFETCH(int, format);
        QFETCH(int, separator);
        QFETCH(int, magnification);
        const std::string utf8 = text.toUtf8().toStdString();
        KQrCode* qr = KQrCode::GetInstance();
        const std::vector<unsigned char> bytes = qr->Generate(utf8, format, separator, magnification);
        QVERIFY2(!bytes.empty(), qr->LastError().c_str());
        QVERIFY(qr->LastError().empty());
        // Indexed by the format value. The null entries are formats no row here decodes, and for
        // those QImage would guess the format from the data.
        const char* names[] = {"BMP", "PNG", nullptr, nullptr, nullptr, "PBM"};
        const QImage image = Load(bytes, names[format]);
        KQrCode::Symbol code = qr->Encode(utf8);
        QVERIFY(code);
        const int w = code->width;
        // Version 1 is 21 modules wide, and each further version adds 4, so version 3 is 29 wide.
        QCOMPARE(w, 17 + 4 * code->version);
        QCOMPARE(image.width(), (w + 2 * separator) * magnification);
        QCOMPARE(image.height(), image.width());
        const int side = w + 2 * separator;
        for (int my = 0; my < side; ++my) {
            for (int mx = 0; mx < side; ++mx) {
                // Module coordinates shifted by the quiet zone. Anything outside 0 to w-1 on
                // either axis is quiet zone and must be white.
                const int x = mx - separator;
                const int y = my - separator;
                const bool dark = x >= 0 && y >= 0 && x < w && y < w && KQrCode::IsDark(*code, x, y);
                const QRgb expected = dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
                // Every pixel of the module, not only one.
                for (int py = 0; py < magnification; ++py)
                    for (int px = 0; px < magnification; ++px)
                        if (image.pixel(mx * magnification + px, my * magnification + py) != expected)
                            QFAIL(qPrintable(QStringLiteral("module (%1, %2)").arg(mx).arg(my)));
            }
        }
    }

    // Level M is written into the format information: its two top bits are
    // 00 for M (01 L, 11 Q, 10 H), masked with 1 0, so the modules at
    // (0, 8) and (1, 8) read dark, light for M whatever the mask.
    void errorCorrectionLevel()
    {
        for (const char* text : {"http://192.0.2.2:3000", "x", "http://10.0.0.1:3000/websocket.html"}) {
            KQrCode::Symbol code = KQrCode::GetInstance()->Encode(text);
            QVERIFY(code);
            QCOMPARE(KQrCode::IsDark(*code, 0, 8), true);
            QCOMPARE(KQrCode::IsDark(*code, 1, 8), false);
        }
    }

    void digits()
    {
        KQrCode* qr = KQrCode::GetInstance();
        // FormatDigits writes one line per module row with a quiet zone of 1, using 1 for a dark
        // module. The magnification of 10 does not widen or repeat the lines, as the counts below
        // show.
        const std::vector<unsigned char> bytes = qr->Generate("A1", KQrCode::FormatDigits, 1, 10);
        const QList<QByteArray> lines = QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())).split('\n');
        KQrCode::Symbol code = qr->Encode("A1");
        QCOMPARE(lines.size(), code->width + 2 + 1); // the last line feed leaves an empty part
        // The first line lies wholly in the quiet zone, so it is all zeros.
        QCOMPARE(lines[0], QByteArray(code->width + 2, '0'));
        QCOMPARE(lines[1].mid(1, 7), QByteArray("1111111")); // the top of a finder pattern
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("separator");
        QTest::addColumn<int>("magnification");
        // 2400 bytes are more than the largest symbol can hold in byte mode at level M.
        QTest::newRow("too long for any version at M") << QByteArray(2400, 'x') << int(KQrCode::FormatPng) << 4 << 10;
        QTest::newRow("format not rendered") << QByteArray("abc") << int(KQrCode::FormatSvg) << 4 << 10;
        // Format values outside the ones KQrCode names.
        QTest::newRow("unknown format") << QByteArray("abc") << 8 << 4 << 10;
        QTest::newRow("negative format") << QByteArray("abc") << -1 << 4 << 10;
        QTest::newRow("negative quiet zone") << QByteArray("abc") << int(KQrCode::FormatPng) << -1 << 10;
        QTest::newRow("no pixel a module") << QByteArray("abc") << int(KQrCode::FormatPng) << 4 << 0;
        // For example, a 21-module symbol with 4 modules of quiet zone on each side gives 29000000
        // pixels per side.
        QTest::newRow("image too large") << QByteArray("abc") << int(KQrCode::FormatPng) << 4 << 1000000;
    }
    void failures()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, format);
        QFETCH(int, separator);
        QFETCH(int, magnification);
        KQrCode* qr = KQrCode::GetInstance();
        QVERIFY(qr->Generate(text.toStdString(), format, separator, magnification).empty());
        QVERIFY(!qr->LastError().empty());
        // The next encoding starts with no error.
        QVERIFY(!qr->Generate("ok", KQrCode::FormatPng, 4, 10).empty());
        QVERIFY(qr->LastError().empty());
    }
};

QTEST_GUILESS_MAIN(TestKQrCode)
#include "tst_kqrcode.moc"
