/*
 * Compares KStrokeRaster, which writes antialiased strokes straight into an image, with QPainter
 * drawing the same strokes under the same painter state. Draw renders a set of Strokes either way
 * onto a Blank image, after Prepare has set antialiasing, an offset and a clip, and MaxDifference
 * gives the largest per-channel gap between the two results. Separate cases check lines along the
 * axes, dense per-column strokes, slanted lines and polyline windows. They also check DrawColumns
 * against DrawLine, with refused columns handed to a callback, exact hairline points from
 * DrawPoints, and which painter and pen states CanDraw accepts.
 */
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <functional>

#include "KStrokeRaster.h"
#include "TestMain.h"

namespace {

// What a case draws, once through QPainter (the chart's picture as it was)
// and once through the raster, with the same painter state.
struct Strokes
{
    // Draw strokes every line first, then each polyline, in the order they were added.
    QVector<QLineF> lines;
    QVector<QVector<QPointF>> polylines; // each drawn on its own
};

// Square caps and bevel joins at a width such as 1.5; canDraw shows that a round cap, a miter join
// or a 1 px width makes CanDraw refuse the pen.
QPen ChartPen(const QColor& color, double width)
{
    return QPen(QBrush(color, Qt::SolidPattern), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// The largest difference of any channel of any pixel.
int MaxDifference(const QImage& a, const QImage& b)
{
    // Reads each scanline as QRgb, which fits the two 32-bit formats used here; both images must
    // share size and format, since the loops only walk a's dimensions.
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            most = std::max({most, std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                             std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
        }
    }
    return most;
}

// The image the cases draw on: white, or transparent where it can be.
QImage Blank(QImage::Format format)
{
    // 640 x 480, the same as the whole-image clip used by the cases.
    QImage image(640, 480, format);
    // RGB32 has no alpha channel, so it starts white; the premultiplied format starts fully
    // transparent.
    image.fill(format == QImage::Format_RGB32 ? QColor(Qt::white) : QColor(Qt::transparent));
    return image;
}

// An antialiased painter moved by moved, clipped to clip (device pixels).
void Prepare(QPainter& painter, const QPointF& moved, const QRect& clip)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(moved);
    // The clip is given in device pixels but set in logical ones, so it is moved back by the
    // offset rounded to whole pixels. With moved (0.3, -0.6) the rounding gives (0, -1), and the
    // clip lands 0.3 px right and 0.4 px down of clip on the device.
    painter.setClipRect(clip.translated(-moved.toPoint()));
}

QImage Draw(const Strokes& strokes, const QPen& pen, QImage::Format format, const QRect& clip, bool raster)
{
    QImage image = Blank(format);
    QPainter painter(&image);
    // No offset here: Draw's cases differ only by clip, pen and format.
    Prepare(painter, QPointF(), clip);
    painter.setPen(pen);
    // The pen is set on the painter in both branches, so QPainter and the raster see the same
    // state.
    if (raster) {
        KStrokeRaster r(painter, pen);
        for (const QLineF& line : strokes.lines)
            r.DrawLine(line);
        for (const auto& polyline : strokes.polylines)
            r.DrawPolyline(polyline.constData(), polyline.size());
    } else {
        for (const QLineF& line : strokes.lines)
            painter.drawLine(line);
        for (const auto& polyline : strokes.polylines)
            painter.drawPolyline(polyline.constData(), polyline.size());
    }
    return image;
}

// The strokes a chart line makes of dense samples: per pixel column one from
// the previous column's last sample to the column's first, one from its
// lowest to its highest; tall ones where a sample spikes. Upright: one stroke
// through the middle of each column from its lowest to its highest sample,
// reaching on to the previous column's last.
Strokes ColumnStrokes(int samplesPerPixel, int spikeEvery, bool upright = false)
{
    // A fixed seed gives the QPainter and raster drawings, and every run, the very same strokes.
    QRandomGenerator rng(11);
    Strokes s;
    QPointF last(40.0, 240.0);
    // Columns 40 to 599 span the plot rectangle's width exactly.
    for (int column = 40; column < 600; ++column) {
        double low = 1e9, high = -1e9, lowX = 0, highX = 0;
        QPointF first;
        for (int i = 0; i < samplesPerPixel; ++i) {
            // Sample i falls in [column + i/n, column + (i + 1)/n). One sample in spikeEvery jumps
            // anywhere from 30 to 430; the rest stay in the 235 to 244 band.
            const QPointF p(column + (i + rng.bounded(1.0)) / samplesPerPixel,
                            rng.bounded(spikeEvery) == 0 ? 30.0 + rng.bounded(400.0) : 235.0 + rng.bounded(9.0));
            if (i == 0)
                first = p;
            if (p.y() < low) {
                low = p.y();
                lowX = p.x();
            }
            if (p.y() > high) {
                high = p.y();
                highX = p.x();
            }
            // After the column's last sample, its strokes are emitted, and that sample becomes the
            // start of the next column's joining stroke.
            if (i == samplesPerPixel - 1) {
                // Upright strokes sit on the column's centre and stretch to take in the previous
                // last y, so neighbouring columns always touch.
                if (upright)
                    s.lines << QLineF(column + 0.5, std::min(low, last.y()), column + 0.5, std::max(high, last.y()));
                else
                    s.lines << QLineF(last, first) << QLineF(lowX, low, highX, high);
                last = p;
            }
        }
    }
    return s;
}

// Lines from random points, in any direction and of any length up to reach.
Strokes Slanted(double reach, int count)
{
    QRandomGenerator rng(5);
    Strokes s;
    for (int i = 0; i < count; ++i) {
        const QPointF a(60 + rng.bounded(520.0), 60 + rng.bounded(360.0));
        // The angle covers the full circle, so steep, shallow and backward lines all occur.
        const double angle = rng.bounded(2 * M_PI);
        const double length = rng.bounded(reach);
        s.lines << QLineF(a, a + QPointF(std::cos(angle), std::sin(angle)) * length);
    }
    return s;
}

// A 60 s window's line: a sample every 2.5 pixels, drawn a few segments at a
// time as the chart does.
Strokes Window(double swing)
{
    QRandomGenerator rng(3);
    QVector<QPointF> points;
    // Samples run from x 20 to 627.5 around y 240. One in fifty lands swing * 10 away, and the
    // rest spread over the swing, centred by subtracting swing / 2.
    for (double x = 20; x < 630; x += 2.5)
        points << QPointF(x, 240 + (rng.bounded(50) == 0 ? swing * 10 : rng.bounded(swing)) - swing / 2);
    Strokes s;
    // Each polyline takes 5 points but the start advances by 4, so neighbours share an end point,
    // e.g. points 0 to 4, then 4 to 8. mid shortens the last one, which still has at least two
    // points.
    for (int from = 0; from + 1 < points.size(); from += 4)
        s.polylines << points.mid(from, 5);
    return s;
}

} // namespace

using SetUp = std::function<void(QPainter&, QPen&)>;
// Declared as metatypes so QTest data columns can hold them.
Q_DECLARE_METATYPE(Strokes)
Q_DECLARE_METATYPE(QImage::Format)
Q_DECLARE_METATYPE(SetUp)

class TestStrokeRaster : public QObject
{
    Q_OBJECT
private slots:
    // The strokes drawn straight into the image are QPainter's: exactly
    // along the pixel axes, to within a few steps of 255 at the
    // antialiased edges of slanted ones.
    void drawsWhatQPainterDraws_data()
    {
        QTest::addColumn<Strokes>("strokes");
        QTest::addColumn<double>("width");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QRect>("clip");
        QTest::addColumn<int>("tolerance");
        // all is the whole image; plot is the inner chart area most cases clip to.
        const QRect all(0, 0, 640, 480);
        const QRect plot(40, 30, 560, 420);
        const QColor red(Qt::red);
        const QColor orange(0xff, 0x99, 0x44);
        const auto rgb = QImage::Format_RGB32;
        Strokes axes;
        QRandomGenerator rng(7);
        for (int i = 0; i < 300; ++i) {
            const QPointF a(30 + rng.bounded(580.0), 20 + rng.bounded(440.0));
            // One line in three has zero length and so draws a dot.
            const double length = rng.bounded(3) == 0 ? 0.0 : rng.bounded(200.0);
            // Odd lines run downward and even ones rightward, all exactly along a pixel axis.
            axes.lines << QLineF(a, a + (i % 2 ? QPointF(0, length) : QPointF(length, 0)));
        }
        // Tolerance 0: strokes along the axes must match QPainter bit for bit.
        QTest::newRow("along the axes, dots") << axes << 1.5 << red << rgb << plot << 0;
        QTest::newRow("along the axes, wide pen") << axes << 3.0 << orange << rgb << plot << 0;
        QTest::newRow("columns, 7 samples a pixel") << ColumnStrokes(7, 1000) << 1.5 << red << rgb << plot << 4;
        QTest::newRow("columns, spikes everywhere") << ColumnStrokes(7, 8) << 1.5 << orange << rgb << plot << 4;
        QTest::newRow("columns, 700 samples a pixel") << ColumnStrokes(700, 400) << 1.5 << red << rgb << plot << 4;
        // Upright columns are vertical, so they too must match exactly.
        QTest::newRow("upright columns") << ColumnStrokes(7, 8, true) << 1.5 << red << rgb << plot << 0;
        QTest::newRow("upright columns, cut by the clip")
            << ColumnStrokes(7, 8, true) << 1.5 << orange << rgb << QRect(70, 200, 300, 40) << 0;
        QTest::newRow("columns, cut by the clip") << ColumnStrokes(7, 8) << 1.5 << red << rgb << QRect(70, 200, 300, 40)
                                                  << 4;
        QTest::newRow("slanted, short") << Slanted(60, 400) << 1.5 << red << rgb << all << 4;
        QTest::newRow("slanted, wide pen") << Slanted(60, 400) << 2.5 << orange << rgb << plot << 4;
        // The only case drawing onto a transparent premultiplied image, where alpha differences
        // count too.
        QTest::newRow("onto a transparent image")
            << ColumnStrokes(7, 8) << 1.5 << orange << QImage::Format_ARGB32_Premultiplied << plot << 4;
        QTest::newRow("60 s window") << Window(10) << 1.5 << red << rgb << plot << 4;
        QTest::newRow("60 s window, steep") << Window(120) << 1.5 << orange << rgb << plot << 4;
        QTest::newRow("60 s window, cut by the clip") << Window(120) << 1.5 << red << rgb << QRect(100, 200, 200, 60)
                                                      << 4;
        Strokes repeats;
        // Repeated consecutive points, a two-point polyline of one repeated point, a single-point
        // polyline and a polyline closing on its start.
        repeats.polylines << QVector<QPointF>{{50, 50}, {50, 50}, {60, 70}, {60, 70}, {70, 50}}
                          << QVector<QPointF>{{100, 100}, {100, 100}} << QVector<QPointF>{{200, 100}}
                          << QVector<QPointF>{{300, 300}, {340, 310}, {320, 350}, {300, 300}};
        QTest::newRow("repeated points, a dot, a closed polyline") << repeats << 1.5 << red << rgb << plot << 4;
    }
    void drawsWhatQPainterDraws()
    {
        QFETCH(Strokes, strokes);
        QFETCH(double, width);
        QFETCH(QColor, color);
        QFETCH(QImage::Format, format);
        QFETCH(QRect, clip);
        QFETCH(int, tolerance);
        const QPen pen = ChartPen(color, width);
        const QImage expected = Draw(strokes, pen, format, clip, false);
        const QImage drawn = Draw(strokes, pen, format, clip, true);
        // Zero when identical; otherwise the largest channel step, compared with the row's
        // tolerance.
        const int difference = MaxDifference(expected, drawn);
        QVERIFY2(difference <= tolerance, qPrintable(QString("differs by %1").arg(difference)));
        // Something was drawn at all, and inside the clip only.
        const QImage blank = Blank(format);
        QVERIFY(drawn != blank);
        QImage outside = drawn;
        {
            QPainter painter(&outside);
            // Source replaces the pixels instead of blending, so the clip area is reset to the
            // background exactly.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(clip, format == QImage::Format_RGB32 ? QColor(Qt::white) : QColor(Qt::transparent));
        }
        // Anything left differing from blank was drawn outside the clip.
        QCOMPARE(outside, blank);
    }

    // Columns drawn at once are the very strokes DrawLine draws from their
    // tops down to their bottoms; one that cannot be is handed back, in its
    // place in the order.
    void columnsDrawWhatLinesDraw_data()
    {
        QTest::addColumn<QVector<QLineF>>("columns"); // (x, top) to (x, bottom)
        QTest::addColumn<double>("width");
        QTest::addColumn<QRect>("clip");
        QTest::addColumn<QPointF>("moved");
        const QRect plot(40, 30, 560, 420);
        QVector<QLineF> dense;
        QRandomGenerator rng(13);
        for (int column = 30; column < 620; ++column) {
            const double top = 20 + rng.bounded(440.0);
            // One column in eight is up to 300 px tall; the rest stay under 6 px.
            const double height = rng.bounded(8) == 0 ? rng.bounded(300.0) : rng.bounded(6.0);
            dense << QLineF(column + 0.5, top, column + 0.5, top + height);
        }
        // Ends on whole pixels, halves and quarters, where the coverage of
        // an edge row is all or nothing.
        QVector<QLineF> onGrid;
        for (int i = 0; i < 64; ++i)
            onGrid << QLineF(100 + i + 0.5, 100 + i * 0.25, 100 + i + 0.5, 140 + i * 0.5);
        const QVector<QLineF> single{QLineF(300.5, 100.3, 300.5, 260.8)};
        // A column of zero height, one of a ten-thousandth of a pixel and one exactly a pixel
        // tall.
        const QVector<QLineF> flat{QLineF(200.5, 100.3, 200.5, 100.3), QLineF(201.5, 100.3, 201.5, 100.3001),
                                   QLineF(202.5, 100.0, 202.5, 101.0)};
        const double nan = std::nan("");
        // Each of the first three has a NaN in a different coordinate. A plain column follows
        // them, so whatever happens to the NaN ones, the order of drawing is still checked after
        // them.
        const QVector<QLineF> notANumber{QLineF(200.5, nan, 200.5, 120), QLineF(nan, 100, nan, 120),
                                         QLineF(202.5, 100, 202.5, nan), QLineF(203.5, 100, 203.5, 120)};
        QTest::newRow("dense line") << dense << 1.5 << plot << QPointF();
        QTest::newRow("on the grid") << onGrid << 1.5 << plot << QPointF();
        QTest::newRow("single column") << single << 1.5 << plot << QPointF();
        QTest::newRow("no height, a hair") << flat << 1.5 << plot << QPointF();
        QTest::newRow("not a number") << notANumber << 1.5 << plot << QPointF();
        QTest::newRow("cut at the top") << dense << 1.5 << QRect(0, 200, 640, 280) << QPointF();
        QTest::newRow("cut at the bottom") << dense << 1.5 << QRect(0, 0, 640, 200) << QPointF();
        QTest::newRow("cut at the left") << dense << 1.5 << QRect(300, 0, 340, 480) << QPointF();
        QTest::newRow("cut at the right") << dense << 1.5 << QRect(0, 0, 300, 480) << QPointF();
        // Combines a cut clip with a fractional offset, so the clip edges fall inside pixel
        // columns.
        QTest::newRow("cut on a fraction of a column")
            << dense << 1.5 << QRect(100, 50, 200, 300) << QPointF(0.3, -0.6);
        QTest::newRow("moved") << dense << 1.5 << plot << QPointF(-3.0, 7.0);
        QTest::newRow("moved by a fraction") << dense << 1.5 << plot << QPointF(0.25, 0.7);
        QTest::newRow("wide pen") << dense << 3.0 << plot << QPointF();
        QTest::newRow("wide pen, a fraction") << dense << 2.7 << plot << QPointF(0.1, 0.0);
    }
    void columnsDrawWhatLinesDraw()
    {
        QFETCH(QVector<QLineF>, columns);
        QFETCH(double, width);
        QFETCH(QRect, clip);
        QFETCH(QPointF, moved);
        const QPen pen = ChartPen(QColor(0xff, 0x99, 0x44), width);
        // Columns the one pass took; every row has some it must take, so a
        // one pass that refused them all cannot hide behind DrawLine.
        int taken = 0;
        // With atOnce false, every column goes through DrawLine, giving the expected image;
        // otherwise the batch goes through DrawColumns, and refused columns fall back to DrawLine.
        const auto draw = [&](bool atOnce, QImage::Format format) {
            QImage image = Blank(format);
            QPainter painter(&image);
            Prepare(painter, moved, clip);
            KStrokeRaster raster(painter, pen);
            // Twice over, as where neighbouring columns overlap; the ones
            // refused are drawn by DrawLine in their place.
            std::vector<KStrokeRaster::Column> batch;
            for (const QLineF& c : columns)
                batch.push_back({c.x1(), c.y1(), c.y2()});
            for (int pass = 0; pass < 2; ++pass) {
                if (!atOnce) {
                    for (const QLineF& c : columns)
                        raster.DrawLine(c);
                    continue;
                }
                // Counts the columns handed back, so taken counts only those DrawColumns drew
                // itself.
                int refused = 0;
                raster.DrawColumns(batch, [&](const KStrokeRaster::Column& c) {
                    raster.DrawLine(QLineF(c.x, c.top, c.x, c.bottom));
                    ++refused;
                });
                // Summed over both passes.
                taken += int(batch.size()) - refused;
            }
            return image;
        };
        for (const auto format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            const QImage expected = draw(false, format);
            // The expected drawing never touches taken; the reset keeps each format's count apart.
            taken = 0;
            // DrawColumns plus its fallbacks must equal DrawLine alone exactly, in both formats.
            QCOMPARE(MaxDifference(draw(true, format), expected), 0);
            QVERIFY(expected != Blank(format));
            QVERIFY2(taken > 0, "the one pass drew no column");
        }
    }

    // Points with a hairline pen are QPainter's to the bit: a whole pixel
    // each where it rounds to, within the clip; other pens are left to it.
    void hairlinePointsAreQPainters_data()
    {
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<double>("width");
        QTest::addColumn<QRect>("clip");
        QTest::addColumn<QPointF>("moved");
        QTest::addColumn<bool>("drawn"); // here rather than by the painter
        QVector<QPointF> points;
        QRandomGenerator rng(17);
        for (int i = 0; i < 3000; ++i)
            points << QPointF(rng.bounded(660.0) - 10, rng.bounded(500.0) - 10);
        // On the halves, where rounding decides, and on the clip's edges.
        for (int i = 0; i < 200; ++i)
            points << QPointF(39.5 + i * 0.5, 29.5 + (i % 7) * 0.5) << QPointF(599.5 - i * 0.25, 449.5 + (i % 3) * 0.5);
        const double nan = std::nan("");
        // NaN and huge coordinates must give the very image QPainter gives.
        points << QPointF(nan, 100) << QPointF(100, nan) << QPointF(1e300, 100) << QPointF(-1e300, -1e300);
        const QRect plot(40, 30, 560, 420);
        // Cosmetic and 1 px pens are drawn here; the 1.5 px row expects DrawPoints to decline.
        QTest::newRow("cosmetic") << points << 0.0 << plot << QPointF() << true;
        QTest::newRow("one pixel") << points << 1.0 << plot << QPointF() << true;
        QTest::newRow("moved by a fraction") << points << 0.0 << plot << QPointF(0.5, -2.25) << true;
        QTest::newRow("small clip") << points << 0.0 << QRect(100, 100, 33, 17) << QPointF(-1.0, 3.0) << true;
        QTest::newRow("1.5 px, the painter's") << points << 1.5 << plot << QPointF() << false;
    }
    void hairlinePointsAreQPainters()
    {
        QFETCH(QVector<QPointF>, points);
        QFETCH(double, width);
        QFETCH(QRect, clip);
        QFETCH(QPointF, moved);
        QFETCH(bool, drawn);
        const QPen pen = ChartPen(QColor(0x20, 0x99, 0xdd), width);
        for (const auto format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            const auto draw = [&](bool here) {
                QImage image = Blank(format);
                QPainter painter(&image);
                Prepare(painter, moved, clip);
                painter.setPen(pen);
                if (!here)
                    painter.drawPoints(points.constData(), points.size());
                else if (!KStrokeRaster::DrawPoints(painter, pen, points.constData(), points.size()))
                    return QImage();
                return image;
            };
            const QImage expected = draw(false);
            const QImage here = draw(true);
            QCOMPARE(!here.isNull(), drawn);
            // The painter must have drawn something, or an equal result would prove nothing.
            QVERIFY(expected != Blank(format));
            if (drawn)
                QCOMPARE(MaxDifference(here, expected), 0);
        }
    }

    void hairlinePointsOnlyOfAnOpaqueSolidPen_data()
    {
        QTest::addColumn<QPen>("pen");
        // Each pen is refused by DrawPoints, which must also leave the image untouched.
        QTest::newRow("translucent") << ChartPen(QColor(0, 0, 255, 128), 0.0);
        QTest::newRow("dotted") << QPen(QBrush(Qt::red), 0.0, Qt::DotLine);
        QTest::newRow("gradient") << QPen(QBrush(QLinearGradient(0, 0, 10, 10)), 0.0);
        QTest::newRow("two pixels") << ChartPen(Qt::red, 2.0);
    }
    void hairlinePointsOnlyOfAnOpaqueSolidPen()
    {
        QFETCH(QPen, pen);
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QImage before = image;
        QPainter painter(&image);
        const QPointF point(10, 10);
        QVERIFY(!KStrokeRaster::DrawPoints(painter, pen, &point, 1));
        // The painter is ended so its work is done before the image is compared.
        painter.end();
        QCOMPARE(image, before);
    }

    // Only what it draws as QPainter does passes.
    void canDraw_data()
    {
        QTest::addColumn<SetUp>("setUp");
        QTest::addColumn<bool>("can");
        // The plain chart pen on an antialiased painter, with no change, is accepted.
        QTest::newRow("the chart's pen") << SetUp([](QPainter&, QPen&) {}) << true;
        QTest::newRow("moved") << SetUp([](QPainter& p, QPen&) { p.translate(-3, 5); }) << true;
        QTest::newRow("clipped to a rectangle")
            << SetUp([](QPainter& p, QPen&) { p.setClipRect(10, 10, 50, 50); }) << true;
        // A scale, more than one clip rectangle, lost antialiasing, painter opacity and each pen
        // change are all refused.
        QTest::newRow("scaled") << SetUp([](QPainter& p, QPen&) { p.scale(2, 2); }) << false;
        QTest::newRow("clipped to two rectangles")
            << SetUp([](QPainter& p, QPen&) { p.setClipRegion(QRegion(0, 0, 10, 10) + QRegion(20, 20, 10, 10)); })
            << false;
        QTest::newRow("not antialiased")
            << SetUp([](QPainter& p, QPen&) { p.setRenderHint(QPainter::Antialiasing, false); }) << false;
        QTest::newRow("half opaque painter") << SetUp([](QPainter& p, QPen&) { p.setOpacity(0.5); }) << false;
        QTest::newRow("1 px pen") << SetUp([](QPainter&, QPen& pen) { pen.setWidthF(1.0); }) << false;
        QTest::newRow("dashed") << SetUp([](QPainter&, QPen& pen) { pen.setStyle(Qt::DashLine); }) << false;
        QTest::newRow("round cap") << SetUp([](QPainter&, QPen& pen) { pen.setCapStyle(Qt::RoundCap); }) << false;
        QTest::newRow("miter join") << SetUp([](QPainter&, QPen& pen) { pen.setJoinStyle(Qt::MiterJoin); }) << false;
        QTest::newRow("translucent colour") << SetUp([](QPainter&, QPen& pen) { pen.setColor(QColor(0, 0, 255, 128)); })
                                            << false;
    }
    void canDraw()
    {
        QFETCH(SetUp, setUp);
        QFETCH(bool, can);
        // Nothing is drawn here, so the image is left unfilled; only CanDraw's answer is checked.
        QImage image(100, 100, QImage::Format_RGB32);
        QPainter painter(&image);
        // Antialiasing is on before setUp runs, since the not antialiased row shows CanDraw
        // requires it.
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen = ChartPen(Qt::red, 1.5);
        setUp(painter, pen);
        QCOMPARE(KStrokeRaster::CanDraw(painter, pen), can);
    }

    void onlyRasterPaintersOnImages()
    {
        const QPen pen = ChartPen(Qt::red, 1.5);
        QPixmap pixmap(50, 50);
        QPainter onPixmap(&pixmap);
        onPixmap.setRenderHint(QPainter::Antialiasing);
        // A pixmap target, an RGB888 image and a painter that is not active are all refused, even
        // with the accepted pen.
        QVERIFY(!KStrokeRaster::CanDraw(onPixmap, pen));
        QImage rgb888(50, 50, QImage::Format_RGB888);
        QPainter onRgb888(&rgb888);
        onRgb888.setRenderHint(QPainter::Antialiasing);
        QVERIFY(!KStrokeRaster::CanDraw(onRgb888, pen));
        QPainter inactive;
        QVERIFY(!KStrokeRaster::CanDraw(inactive, pen));
    }
};

KCHART_TEST(TestStrokeRaster)
#include "tst_strokeraster.moc"
