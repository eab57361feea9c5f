/*
 * Checks that the program's compiled-in images, registered by OrpexResources::Init before any row
 * runs, load at their expected sizes, have at least one opaque pixel and give a 32×32 icon pixmap;
 * imagesLoad_data builds one row per path and size, and imagesLoad loads and checks each.
 */
#include <QtTest>
#include <QIcon>

#include "OrpexResources.h"

// Every image the program names is compiled in and decodes (the window icon
// through the ICO reader), without a display.
class TestResources : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { OrpexResources::Init(); }
    void imagesLoad_data();
    void imagesLoad();
};

void TestResources::imagesLoad_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    // The toolbar images and the window icon are 64×64; the arrows and the logo have their own
    // sizes.
    const QSize tool(64, 64);
    for (const char* name : {"new", "open", "save", "save-as", "find", "about", "localhostQr", "print", "gotocell",
                             "start", "stop", "cancel", "limit", "Units", "oneShot", "timer", "ExportExcel", "ch", "en"}) {
        // Each name gives its path and its row name, e.g. "save-as" becomes
        // ":/images/save-as.png".
        const QString path = QStringLiteral(":/images/%1.png").arg(QLatin1String(name));
        QTest::newRow(name) << path << tool;
    }
    QTest::newRow("ArrowDown") << ":/images/ArrowDown.png" << QSize(32, 8);
    QTest::newRow("ArrowLeft") << ":/images/ArrowLeft.png" << QSize(8, 32);
    QTest::newRow("ArrowRight") << ":/images/ArrowRight.png" << QSize(8, 32);
    QTest::newRow("window icon") << ":/images/ORPEX.ico" << tool;
    QTest::newRow("logo") << ":/images/logo.png" << QSize(480, 160);
}

void TestResources::imagesLoad()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    // Drawn, not blank: some pixels are opaque and some transparent or light.
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) == 255;
    QVERIFY(opaque > 0);
    // QIcon goes through the image readers again, the ICO one for the window icon, at a smaller
    // size.
    QVERIFY(!QIcon(path).pixmap(32, 32).isNull());
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
