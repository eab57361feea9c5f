/*
 * Checks that KTextCache measures and draws text exactly as QFontMetrics and QPainter::drawText
 * do. Each data row gives a text, a bold flag, alignment flags and margins. The test compares the
 * cache's Box with a fresh measurement, then paints the text into a 160×60 image three times: once
 * directly and twice through the cache. The pixels must match each time. The second cached paint
 * exercises the kept layout, and Box is checked again after drawing to show drawing leaves the
 * measurement unchanged.
 */
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "KTextCache.h"
#include "TestMain.h"

// Lets QMargins serve as a QTest data column.
Q_DECLARE_METATYPE(QMargins)

// The kept layouts must give the very pixels and boxes of a fresh layout.
class TestTextCache : public QObject
{
    Q_OBJECT
private slots:
    void sameAsDrawText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QMargins>("margins");
        const int centred = Qt::AlignCenter | Qt::TextDontClip;
        const int left = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip;
        QTest::newRow("time label") << QStringLiteral("12:00:00") << false << centred << QMargins(0, 3, 0, 0);
        QTest::newRow("value label") << QStringLiteral("-0.25") << false << centred << QMargins(0, 0, 3, 0);
        QTest::newRow("selected axis") << QStringLiteral("1e+06") << true << centred << QMargins(0, 3, 0, 0);
        QTest::newRow("title") << QStringLiteral("标题标题") << true << centred << QMargins(0, 0, 0, 0);
        QTest::newRow("legend name") << QStringLiteral("电压") << false << left << QMargins(0, 0, 40, 1);
    }
    void sameAsDrawText()
    {
        QFETCH(QString, text);
        QFETCH(bool, bold);
        QFETCH(int, flags);
        QFETCH(QMargins, margins);
        QFont font(QStringLiteral("SimSun"), 9);
        font.setBold(bold);
        KTextCache cache;
        // With a 0×0 rectangle and centre alignment, the box is placed around the origin, so its
        // left and top may be negative.
        const QRect measured = QFontMetrics(font).boundingRect(0, 0, 0, 0, Qt::AlignCenter | Qt::TextDontClip, text);
        QCOMPARE(cache.Box(font, text), measured);
        // For example, margins (0, 3, 0, 0) add 3 px above the text, and the shift by (17, 9)
        // moves the box into the image.
        const QRect box = measured.marginsAdded(margins).translated(17, 9);
        const auto paint = [&](bool cached) {
            QImage image(160, 60, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setFont(font);
            p.setPen(Qt::black);
            if (cached)
                cache.Draw(p, box, flags, text);
            else
                p.drawText(box, flags, text);
            return image;
        };
        const QImage expected = paint(false);
        QVERIFY(expected != QImage(expected.size(), expected.format())); // something was drawn
        QCOMPARE(paint(true), expected);
        QCOMPARE(paint(true), expected); // and again from the kept layout
        QCOMPARE(cache.Box(font, text), measured);
    }
};

KCHART_TEST(TestTextCache)
#include "tst_textcache.moc"
