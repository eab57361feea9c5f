#include "KStrokeRaster.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <limits>

#include "KRasterGrid.h"

using namespace KRasterGrid;

namespace {

bool IsFinite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Whether the painter draws straight into a 32-bit image as the strokes here
// do (see CanDraw).
bool CanDrawOn(const QPainter& painter)
{
    if (!painter.isActive() || !painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster)
        return false;
    const QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return false;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (!painter.testRenderHint(QPainter::Antialiasing) || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || painter.combinedTransform().type() > QTransform::TxTranslate)
        return false;
    return !painter.hasClipping() || painter.clipRegion().rectCount() == 1;
}

} // namespace

bool KStrokeRaster::CanDraw(const QPainter& painter, const QPen& pen)
{
    if (!CanDrawOn(painter))
        return false;
    return pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern && pen.color().alpha() == 255
        && pen.widthF() > 1.0 && pen.widthF() < 1000.0 && pen.capStyle() == Qt::SquareCap
        && pen.joinStyle() == Qt::BevelJoin;
}

namespace {

// The painter's device clip, in device pixels, within its image.
QRect DeviceClip(const QPainter& painter)
{
    const QImage* image = static_cast<const QImage*>(painter.device());
    const QTransform transform = painter.combinedTransform();
    QRect clip = image->rect();
    if (painter.hasClipping())
        clip &= painter.clipRegion().boundingRect().translated(qRound(transform.dx()), qRound(transform.dy()));
    return clip;
}

} // namespace

bool KStrokeRaster::DrawPoints(QPainter& painter, const QPen& pen, const QPointF* points, int count)
{
    if (!CanDrawOn(painter) || pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern
        || pen.color().alpha() != 255 || !(pen.widthF() <= 1.0))
        return false;
    const QImage* image = static_cast<const QImage*>(painter.device());
    uchar* bits = const_cast<uchar*>(image->constBits()); // see the constructor
    const qsizetype bytesPerLine = image->bytesPerLine();
    const QRect clip = DeviceClip(painter);
    const QPointF offset(painter.combinedTransform().dx(), painter.combinedTransform().dy());
    const quint32 color = qPremultiply(pen.color().rgba());
    // Rounded only when near the clip, so that any number stays in range.
    const double nearLeft = clip.left() - 1.0, nearRight = clip.right() + 1.0;
    const double nearTop = clip.top() - 1.0, nearBottom = clip.bottom() + 1.0;
    for (int i = 0; i < count; ++i) {
        const double px = points[i].x() + offset.x();
        const double py = points[i].y() + offset.y();
        if (!(px >= nearLeft && px <= nearRight && py >= nearTop && py <= nearBottom))
            continue;
        const int x = qRound(px);
        const int y = qRound(py);
        if (x >= clip.left() && x <= clip.right() && y >= clip.top() && y <= clip.bottom())
            reinterpret_cast<quint32*>(bits + y * bytesPerLine)[x] = color;
    }
    return true;
}

KStrokeRaster::KStrokeRaster(QPainter& painter, const QPen& pen)
    : mPainter(painter)
    // The very memory the painter draws into (it detached the image when it
    // began), so that these strokes and the painter's land in one picture.
    , mPixels(const_cast<uchar*>(static_cast<const QImage*>(painter.device())->constBits()),
              static_cast<const QImage*>(painter.device())->bytesPerLine(), DeviceClip(painter), pen.color().rgba())
    , mOffset(painter.combinedTransform().dx(), painter.combinedTransform().dy())
    , mHalfWidth(pen.widthF() / 2.0)
{
    painter.setPen(pen);
}

// ------------------------------------------------------------------- lines

void KStrokeRaster::DrawLines(const QVector<QLineF>& lines)
{
    for (const QLineF& line : lines)
        DrawLine(line);
}

void KStrokeRaster::DrawLine(const QLineF& line)
{
    const QPointF a = line.p1() + mOffset;
    const QPointF b = line.p2() + mOffset;
    if (!IsFinite(a) || !IsFinite(b))
        return;
    const double penWidth = 2.0 * mHalfWidth;
    if (a.x() == b.x() && a.y() != b.y() && DrawUpright(line, a.x(), a.y(), b.y(), penWidth))
        return;
    if (a == b) {
        // A dot: a stroke across it as long as the pen is wide, no caps.
        const QLineF across(a.x() - penWidth * 0.5, a.y(), a.x() + penWidth * 0.5, a.y());
        Stroke(line, across.p1(), across.p2(), penWidth / across.length(), false);
        return;
    }
    Stroke(line, a, b, penWidth / QLineF(a, b).length(), true);
}

// An upright stroke (device pixels) within the clip's rows, as Stroke
// reckons it step by step, without the steps it needs for other strokes:
// the chart's columns of dense data are thousands of these a paint. False,
// drawing nothing, where it needs them.
KStrokeRaster::Upright KStrokeRaster::UprightRect(double y1, double y2) const
{
    const double dy = y2 - y1;
    const double length = std::abs(dy); // the hypotenuse of (0, dy), exactly
    double width = (2.0 * mHalfWidth) / length;
    const double offset = (0.5 * width) * dy;
    const double top = y1 - offset;
    const double bottom = y2 + offset;
    const double after = top - bottom;
    width *= std::sqrt((dy * dy) / (after * after));
    return {top, bottom, 0.5 * width * std::abs(bottom - top)};
}

bool KStrokeRaster::DrawUpright(const QLineF& line, double x, double y1, double y2, double penWidth)
{
    const double length = std::abs(y2 - y1);
    const QRect& clip = mPixels.clip();
    const double margin = length * (penWidth / length) * 0.5;
    if (x < clip.left() - margin || x > clip.right() + 1 + margin)
        return true; // wholly beside the clip: nothing to draw
    Upright r = UprightRect(y1, y2);
    const auto withinRows = [&clip](double y) { return y >= clip.top() && y <= clip.bottom() + 1; };
    if (!withinRows(r.top) || !withinRows(r.bottom))
        return false;
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    if (!mRects.Fill(x - r.halfWidth, r.top, x + r.halfWidth, r.bottom))
        mPainter.drawLine(line);
    return true;
}

// The stroke from a to b (device pixels), its width relative to its length,
// its ends and corners reckoned as QPainter reckons them, so that they fall
// on the same points of the 1/64 grid; line is what the painter draws where
// only it can.
void KStrokeRaster::Stroke(const QLineF& line, const QPointF& a, const QPointF& b, double width, bool squareCaps)
{
    QPointF pa = a;
    QPointF pb = b;
    if (squareCaps) {
        const QPointF delta = b - a;
        pa -= (0.5 * width) * delta;
        pb += (0.5 * width) * delta;
    }
    // A stroke reaching well past the clip is cut short at a margin around
    // it first, as QPainter cuts it: the cut end's corners are new points.
    const QPointF margin = QPointF(std::abs(b.y() - a.y()), std::abs(b.x() - a.x())) * width * 0.5;
    const QRectF bounds(QPointF(mPixels.clip().left(), mPixels.clip().top()) - margin,
                        QPointF(mPixels.clip().right() + 1, mPixels.clip().bottom() + 1) + margin);
    const auto within = [&bounds](const QPointF& p) {
        return p.x() >= bounds.left() && p.x() <= bounds.right() && p.y() >= bounds.top() && p.y() <= bounds.bottom();
    };
    if (!within(pa) || !within(pb)) {
        double enter = 0.0;
        double leave = 1.0;
        const double origin[2] = {pa.x(), pa.y()};
        const double direction[2] = {pb.x() - pa.x(), pb.y() - pa.y()};
        const double low[2] = {bounds.left(), bounds.top()};
        const double high[2] = {bounds.right(), bounds.bottom()};
        for (int i = 0; i < 2; ++i) {
            if (direction[i] == 0.0) {
                if (origin[i] <= low[i] || origin[i] >= high[i])
                    return;
                continue;
            }
            const double inverse = 1.0 / direction[i];
            double tLow = (low[i] - origin[i]) * inverse;
            double tHigh = (high[i] - origin[i]) * inverse;
            if (tLow > tHigh)
                std::swap(tLow, tHigh);
            enter = std::max(enter, tLow);
            leave = std::min(leave, tHigh);
            if (enter >= leave)
                return;
        }
        const QPointF start = pa;
        pa = start + (pb - start) * enter;
        pb = start + (pb - start) * leave;
    }
    const QPointF before = a - b;
    const QPointF after = pa - pb;
    const double afterLength = QPointF::dotProduct(after, after);
    if (afterLength == 0.0)
        return;
    width *= std::sqrt(QPointF::dotProduct(before, before) / afterLength);
    if (SameOnGrid(pa.y(), pb.y())) {
        // Along a row: as a stroke down a column with the width and length
        // exchanged.
        const double x = (pa.x() + pb.x()) * 0.5;
        const double dx = std::abs(pb.x() - pa.x()) * 0.5;
        const double y = pa.y();
        const double dy = width * dx;
        pa = QPointF(x, y - dy);
        pb = QPointF(x, y + dy);
        width = 1.0 / width;
    }
    if (SameOnGrid(pa.x(), pb.x())) {
        if (pa.y() > pb.y())
            std::swap(pa, pb);
        const double halfWidth = 0.5 * width * (pb.y() - pa.y());
        if (!mRects.Fill(pa.x() - halfWidth, pa.y(), pa.x() + halfWidth, pb.y()))
            mPainter.drawLine(line);
        return;
    }
    if (pa.y() > pb.y())
        std::swap(pa, pb);
    const QPointF half = (pb - pa) * (0.5 * width);
    const QPointF across(half.y(), -half.x());
    const bool rightwards = pa.x() < pb.x();
    const auto snap = [](const QPointF& p) { return QPointF(SnapDown(p.x()), SnapDown(p.y())); };
    // In order around: the top cap (corners 0 and 1), a long side, the
    // bottom cap (corners 2 and 3), the other long side.
    const QPointF corners[4] = {snap(rightwards ? pa - across : pa + across),
                                snap(rightwards ? pa + across : pa - across),
                                snap(rightwards ? pb + across : pb - across),
                                snap(rightwards ? pb - across : pb + across)};
    // A stroke within a hair of the vertical has caps along the grid once
    // its corners are snapped, and QPainter's rasterizer of slanted strokes
    // then reckons the cap's row with a slope beyond its fixed point: the row
    // ends up empty for a top cap, and as it should for a bottom cap, while
    // the number the overflow leaves (32768 pixels times the part of the
    // row below the cap) lies well right of the stroke and the cap well
    // inside the clip; what the row takes otherwise only QPainter can tell.
    // The pixels stay QPainter's: an empty row is left out here too, the
    // rest goes to the painter.
    int skipRow = std::numeric_limits<int>::min();
    const bool topAlong = corners[0].y() == corners[1].y();
    const bool bottomAlong = corners[2].y() == corners[3].y();
    if (topAlong || bottomAlong) {
        const QRect& clip = mPixels.clip();
        const double left = std::min({corners[0].x(), corners[1].x(), corners[2].x(), corners[3].x()});
        const double right = std::max({corners[0].x(), corners[1].x(), corners[2].x(), corners[3].x()});
        const auto overflowRightOfStroke = [right](double capY) {
            const double below = std::ceil(capY) - capY;
            return below > 0.0 && below * 32768.0 >= right + 64.0;
        };
        const bool insideClip = left >= clip.left() + 1 && right <= clip.right() && corners[0].y() >= clip.top() + 1
                             && corners[2].y() <= clip.bottom();
        if (!insideClip || (topAlong && !overflowRightOfStroke(corners[0].y()))
            || (bottomAlong && !overflowRightOfStroke(corners[2].y()))) {
            mPainter.drawLine(line);
            return;
        }
        if (topAlong)
            skipRow = Floor(corners[0].y());
    }
    mQuads.Fill(corners, skipRow);
}

// DrawLine's steps for an upright stroke (DrawUpright, KRectFill::Fill)
// where they change nothing and the clamps to the clip; the runs across are
// the previous column's when its edges are the same: the picture is
// DrawLine's to the bit.
KStrokeRaster::Placed KStrokeRaster::Place(const Column& c) const
{
    const double x = c.x + mOffset.x();
    const double y1 = c.top + mOffset.y();
    const double y2 = c.bottom + mOffset.y();
    const double dy = y2 - y1;
    if (!(dy > 0.0) || !std::isfinite(x) || !std::isfinite(dy))
        return {x, {0.0, 0.0, 0.0}, false};
    return {x, UprightRect(y1, y2), true};
}

bool KStrokeRaster::FillPlaced(const Placed& p)
{
    const Upright& r = p.rect;
    const QRect& clip = mPixels.clip();
    if (!p.valid || !(r.top >= clip.top() && r.bottom <= clip.bottom() + 1))
        return false;
    const double left = p.x - r.halfWidth;
    const double right = p.x + r.halfWidth;
    if (!(left >= clip.left() && right <= clip.right() + 1) || SameOnGrid(r.top, r.bottom))
        return false;
    return mRects.FillColumn(left, r.top, right, r.bottom);
}

// --------------------------------------------------------------- polylines

// The outline of the polyline as a stroke has it: along the left of each
// segment, a square cap, back along the right, a square cap. Where segments
// meet, the outer side is cut straight across (the bevel) and the inner side
// passes through the joint itself.
void KStrokeRaster::DrawPolyline(const QPointF* points, int count)
{
    if (count <= 0)
        return;
    // Segments of length zero add nothing to a stroke.
    std::vector<Segment>& segments = mSegments;
    segments.clear();
    const double h = mHalfWidth;
    QPointF from = points[0] + mOffset;
    for (int i = 1; i < count; ++i) {
        const QPointF to = points[i] + mOffset;
        const QPointF delta = to - from;
        if (delta.isNull())
            continue;
        const QPointF along = delta * (h / std::sqrt(QPointF::dotProduct(delta, delta)));
        segments.push_back({from, to, QPointF(along.y(), -along.x()), along});
        from = to;
    }
    // A polyline that goes nowhere strokes nothing (QPainter draws no dot).
    if (segments.empty())
        return;
    const int n = static_cast<int>(segments.size());
    // A closed polyline is joined all round, not capped: QPainter's way.
    if (segments.front().a == segments.back().b) {
        mPainter.drawPolyline(points, count);
        return;
    }
    const auto turn = [&](int i) {
        const QPointF& d1 = segments[i - 1].along;
        const QPointF& d2 = segments[i].along;
        return d1.x() * d2.y() - d1.y() * d2.x();
    };
    std::vector<QPointF>& outline = mOutline;
    outline.clear();
    // Left side, forwards.
    outline.push_back(segments[0].a + segments[0].normal);
    outline.push_back(segments[0].b + segments[0].normal);
    for (int i = 1; i < n; ++i) {
        if (turn(i) < 0)
            outline.push_back(segments[i].a);
        outline.push_back(segments[i].a + segments[i].normal);
        outline.push_back(segments[i].b + segments[i].normal);
    }
    // The end cap.
    const Segment& last = segments.back();
    outline.push_back(last.b + last.normal + last.along);
    outline.push_back(last.b - last.normal + last.along);
    // Right side, backwards.
    outline.push_back(last.b - last.normal);
    outline.push_back(last.a - last.normal);
    for (int i = n - 1; i > 0; --i) {
        if (turn(i) > 0)
            outline.push_back(segments[i].a);
        outline.push_back(segments[i - 1].b - segments[i - 1].normal);
        outline.push_back(segments[i - 1].a - segments[i - 1].normal);
    }
    // The start cap.
    outline.push_back(segments[0].a - segments[0].normal - segments[0].along);
    outline.push_back(segments[0].a + segments[0].normal - segments[0].along);
    for (QPointF& p : outline) {
        if (!IsFinite(p))
            return;
        p = QPointF(SnapNearest(p.x()), SnapNearest(p.y()));
    }
    mArea.Fill(outline.data(), static_cast<int>(outline.size()), kFillScale, mPixels);
}

