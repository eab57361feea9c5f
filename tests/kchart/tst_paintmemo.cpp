#include <QImage>
#include <QPainter>
#include <QtTest>

#include <functional>

#include "KLayerImage.h"
#include "KPaintMemo.h"
#include "TestMain.h"

// A piece drawn from memory gives the very pixels painting it gives, over
// every ground it meets; the memory stands in only where the painter paints
// straight onto a 32-bit image. A kept layer is put back into an image of its
// own size and format only.
class TestPaintMemo : public QObject
{
    Q_OBJECT

    // A pattern no two pixels of which are alike.
    static QImage Pattern(QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb(x, y, (x * 7 + y * 13) & 0xff));
        }
        return image;
    }

private slots:
    void target_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("change"); // what the painter does before
        QTest::addColumn<bool>("memo");
        enum { None, Clip, Move, Opacity, Composition };
        QTest::newRow("32-bit, plain") << int(QImage::Format_RGB32) << int(None) << true;
        QTest::newRow("32-bit with alpha, plain") << int(QImage::Format_ARGB32_Premultiplied) << int(None) << true;
        QTest::newRow("clipped") << int(QImage::Format_RGB32) << int(Clip) << false;
        QTest::newRow("moved") << int(QImage::Format_RGB32) << int(Move) << false;
        QTest::newRow("half opaque") << int(QImage::Format_RGB32) << int(Opacity) << false;
        QTest::newRow("other composition") << int(QImage::Format_RGB32) << int(Composition) << false;
        QTest::newRow("16-bit") << int(QImage::Format_RGB16) << int(None) << false;
    }

    void target()
    {
        QFETCH(int, format);
        QFETCH(int, change);
        QFETCH(bool, memo);
        QImage image(40, 20, QImage::Format(format));
        image.fill(Qt::white);
        QPainter p(&image);
        switch (change) {
        case 1: p.setClipRect(0, 0, 10, 10); break;
        case 2: p.translate(1, 0); break;
        case 3: p.setOpacity(0.5); break;
        case 4: p.setCompositionMode(QPainter::CompositionMode_Source); break;
        default: break;
        }
        QCOMPARE(KPaintMemo::Target(p), memo ? &image : nullptr);
        QPixmap pixmap(10, 10);
        QPainter onPixmap(&pixmap);
        QVERIFY(!KPaintMemo::Target(onPixmap));
    }

    // A label moved along an axis, over grounds that differ from each other
    // in one row or one column at the rectangle's edges only, and over more
    // grounds than one piece remembers: each drawing from memory equals the
    // painting.
    void sameAsPainting()
    {
        const QSize size(120, 40);
        const QSize piece(36, 14);
        using Ground = std::function<void(QPainter&, const QRect&)>;
        const std::vector<std::pair<const char*, Ground>> grounds = {
            {"white", [](QPainter&, const QRect&) {}},
            {"line on the last row", [](QPainter& p, const QRect& r) { p.drawLine(0, r.bottom(), 119, r.bottom()); }},
            {"line on the first row", [](QPainter& p, const QRect& r) { p.drawLine(0, r.top(), 119, r.top()); }},
            {"line on the last column", [](QPainter& p, const QRect& r) { p.drawLine(r.right(), 0, r.right(), 39); }},
            {"line on the first column", [](QPainter& p, const QRect& r) { p.drawLine(r.left(), 0, r.left(), 39); }},
            {"dot in the last corner", [](QPainter& p, const QRect& r) { p.drawPoint(r.bottomRight()); }},
            {"grey", [](QPainter& p, const QRect& r) { p.fillRect(r, QColor(230, 230, 230)); }},
        };
        KPaintMemo memo;
        const KPaintMemo::Key key{2, 0, 0, QStringLiteral("12:00"), {}, 0};
        int recalled = 0;
        for (int round = 0; round < 3; ++round) {
            for (const auto& ground : grounds) {
                for (int x = 0; x + piece.width() <= size.width(); x += 21) {
                    const QRect rect(QPoint(x, 13), piece);
                    const auto draw = [&](bool bMemo) {
                        QImage image(size, QImage::Format_RGB32);
                        image.fill(Qt::white);
                        QPainter p(&image);
                        p.setPen(QColor(120, 120, 120));
                        ground.second(p, rect);
                        p.setPen(Qt::black);
                        bool painted = false;
                        const auto paint = [&] {
                            painted = true;
                            // Inside the rectangle, clear of its edges.
                            p.drawText(rect.adjusted(2, 2, -2, -2), Qt::AlignCenter, key.text);
                        };
                        if (bMemo)
                            memo.Draw(KPaintMemo::Target(p), QRect(QPoint(0, 0), size), rect, key, paint);
                        else
                            paint();
                        if (bMemo && !painted)
                            ++recalled;
                        return image;
                    };
                    const QImage painted = draw(false);
                    QVERIFY2(draw(true) == painted, qPrintable(QStringLiteral("%1, round %2, at x %3")
                                                                   .arg(QLatin1String(ground.first))
                                                                   .arg(round)
                                                                   .arg(x)));
                }
            }
        }
        QVERIFY(recalled > 0); // the memory stood in
    }

    void putBack_data()
    {
        QTest::addColumn<QSize>("to");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("copied");
        QTest::newRow("same size") << QSize(60, 50) << int(QImage::Format_RGB32) << true;
        QTest::newRow("narrower") << QSize(59, 50) << int(QImage::Format_RGB32) << false;
        QTest::newRow("lower") << QSize(60, 49) << int(QImage::Format_RGB32) << false;
        QTest::newRow("wider") << QSize(61, 50) << int(QImage::Format_RGB32) << false;
        QTest::newRow("16-bit") << QSize(60, 50) << int(QImage::Format_RGB16) << false;
    }

    // Tall narrow rectangles, wide ones and one partly outside: their pixels
    // come back, nothing else changes; an image of another size or format
    // is left as it was.
    void putBack()
    {
        QFETCH(QSize, to);
        QFETCH(int, format);
        QFETCH(bool, copied);
        const QImage kept = Pattern(QSize(60, 50));
        KLayerImage layer;
        layer.Keep(kept);
        const QVector<QRect> rects{QRect(3, 0, 2, 50), QRect(10, 5, 30, 3), QRect(50, 40, 20, 20)};
        for (int way = 0; way < 2; ++way) {
            QImage image(to, QImage::Format(format));
            image.fill(Qt::white);
            const QImage before = image.copy();
            if (way == 0)
                layer.PutBack(rects, image);
            else
                KLayerImage::CopyRects(kept, rects, image);
            if (!copied) {
                QCOMPARE(image, before);
                continue;
            }
            for (int y = 0; y < to.height(); ++y) {
                for (int x = 0; x < to.width(); ++x) {
                    bool inside = false;
                    for (const QRect& r : rects)
                        inside = inside || r.contains(x, y);
                    const QRgb want = inside ? kept.pixel(x, y) : before.pixel(x, y);
                    if (image.pixel(x, y) != want)
                        QFAIL(qPrintable(QStringLiteral("way %1: pixel %2, %3").arg(way).arg(x).arg(y)));
                }
            }
        }
    }
};

KCHART_TEST(TestPaintMemo)
#include "tst_paintmemo.moc"
