#include "KStrokeRaster.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// floor for coordinates well inside the int range, without a library call.
inline int Floor(double v)
{
    const int i = static_cast<int>(v);
    return i - (v < i ? 1 : 0);
}

// QPainter puts the corners of a slanted stroke on the 1/64 pixel grid
// below them, and the points of a filled outline on the nearest.
inline double SnapDown(double v)
{
    return Floor(v * 64.0) / 64.0;
}

inline double SnapNearest(double v)
{
    return qRound(v * 64.0) / 64.0;
}

// Whether two coordinates are the same on the 1/64 pixel grid.
inline bool SameOnGrid(double a, double b)
{
    return static_cast<int>((b - a) * 64.0) == 0;
}

// 16.16 fixed point, in which the coverage of a stroke along an axis is
// reckoned.
using Fixed = qint64;
constexpr Fixed kOne = 65536;
inline Fixed ToFixed(double v)
{
    return static_cast<Fixed>(v * 65536.0);
}

constexpr double kLineScale = 255.0; // single strokes: a whole pixel is 255
constexpr double kFillScale = 256.0; // filled outlines: 256, clamped to 255

bool IsFinite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

bool KStrokeRaster::CanDraw(const QPainter& painter, const QPen& pen)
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
    if (painter.hasClipping() && painter.clipRegion().rectCount() != 1)
        return false;
    return pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern && pen.color().alpha() == 255
        && pen.widthF() > 1.0 && pen.widthF() < 1000.0 && pen.capStyle() == Qt::SquareCap
        && pen.joinStyle() == Qt::BevelJoin;
}

KStrokeRaster::KStrokeRaster(QPainter& painter, const QPen& pen)
    : mPainter(painter)
{
    painter.setPen(pen);
    // The very memory the painter draws into (it detached the image when it
    // began), so that these strokes and the painter's land in one picture.
    auto* image = static_cast<QImage*>(painter.device());
    mBits = const_cast<uchar*>(image->constBits());
    mBytesPerLine = image->bytesPerLine();
    const QTransform transform = painter.combinedTransform();
    mOffset = QPointF(transform.dx(), transform.dy());
    mClip = image->rect();
    if (painter.hasClipping())
        mClip &= painter.clipRegion().boundingRect().translated(qRound(mOffset.x()), qRound(mOffset.y()));
    mColor = qPremultiply(pen.color().rgba());
    mOpaque = (mColor >> 24) == 255;
    mHalfWidth = pen.widthF() / 2.0;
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
    const double h = mHalfWidth;
    if (a == b) {
        // A dot: the square of the pen's width.
        FillRect(a.x() - h, a.y() - h, a.x() + h, a.y() + h);
        return;
    }
    const QPointF delta = b - a;
    const QPointF along = delta * (h / std::sqrt(QPointF::dotProduct(delta, delta)));
    const QPointF from = a - along; // the square caps
    const QPointF to = b + along;
    if (SameOnGrid(from.y(), to.y())) {
        const double x = (from.x() + to.x()) / 2.0;
        const double half = std::abs(to.x() - from.x()) / 2.0;
        FillRect(x - half, from.y() - h, x + half, from.y() + h);
        return;
    }
    if (SameOnGrid(from.x(), to.x())) {
        const QPointF& upper = from.y() < to.y() ? from : to;
        FillRect(upper.x() - h, std::min(from.y(), to.y()), upper.x() + h, std::max(from.y(), to.y()));
        return;
    }
    const QPointF across(along.y(), -along.x());
    const QPointF corners[4] = {QPointF(SnapDown(from.x() + across.x()), SnapDown(from.y() + across.y())),
                                QPointF(SnapDown(to.x() + across.x()), SnapDown(to.y() + across.y())),
                                QPointF(SnapDown(to.x() - across.x()), SnapDown(to.y() - across.y())),
                                QPointF(SnapDown(from.x() - across.x()), SnapDown(from.y() - across.y()))};
    // A stroke within a hair of an axis has an edge along the grid once its
    // corners are snapped: QPainter's rasterizer of slanted strokes then
    // leaves out part of a cap, and only QPainter draws what it draws.
    for (int i = 0; i < 4; ++i) {
        const QPointF& c = corners[i];
        const QPointF& next = corners[(i + 1) % 4];
        if (c.x() == next.x() || c.y() == next.y()) {
            mPainter.drawLine(line);
            return;
        }
    }
    FillPolygon(corners, 4, kLineScale);
}

// The rectangle's pixels take the width covered in their column times the
// height covered in their row, times 255, in 16.16 fixed point, truncated.
void KStrokeRaster::FillRect(double left, double top, double right, double bottom)
{
    const double clipRight = mClip.right() + 1;
    const double clipBottom = mClip.bottom() + 1;
    left = std::clamp(left, double(mClip.left()), clipRight);
    right = std::clamp(right, double(mClip.left()), clipRight);
    top = std::clamp(top, double(mClip.top()), clipBottom);
    bottom = std::clamp(bottom, double(mClip.top()), clipBottom);
    if (SameOnGrid(left, right) || SameOnGrid(top, bottom))
        return;
    const int iLeft = static_cast<int>(left);
    const int iRight = static_cast<int>(right);
    // At most three runs across: the left edge pixel, the inner pixels, the
    // right edge pixel.
    int x[3];
    int length[3];
    Fixed coverage[3]; // 16.16 times 255
    int runs = 0;
    const Fixed leftWidth = Fixed(iLeft + 1) * kOne - ToFixed(left);
    const Fixed rightWidth = ToFixed(right) - Fixed(iRight) * kOne;
    if (iLeft == iRight) {
        x[0] = iLeft;
        length[0] = 1;
        coverage[0] = (ToFixed(right) - ToFixed(left)) * 255;
        runs = 1;
    } else {
        x[0] = iLeft;
        length[0] = 1;
        coverage[0] = leftWidth * 255;
        runs = 1;
        if (leftWidth == kOne) {
            length[0] = iRight - iLeft;
        } else if (iRight - iLeft > 1) {
            x[1] = iLeft + 1;
            length[1] = iRight - iLeft - 1;
            coverage[1] = kOne * 255;
            runs = 2;
        }
        if (rightWidth != 0) {
            x[runs] = iRight;
            length[runs] = 1;
            coverage[runs] = rightWidth * 255;
            ++runs;
        }
    }
    const Fixed yTop = ToFixed(top);
    const Fixed yBottom = ToFixed(bottom);
    const int lastRow = std::min(static_cast<int>(bottom), mClip.bottom());
    for (int y = static_cast<int>(top); y <= lastRow; ++y) {
        const Fixed rowTop = Fixed(y) * kOne;
        const Fixed rowHeight = std::min(rowTop + kOne, yBottom) - std::max(rowTop, yTop);
        quint32* row = Row(y);
        for (int r = 0; r < runs; ++r) {
            const int c = static_cast<int>(((rowHeight * coverage[r]) >> 16) >> 16);
            for (int i = 0; i < length[r]; ++i)
                BlendPixel(row[x[r] + i], c);
        }
    }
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
    if (segments.empty()) {
        DrawLine(QLineF(points[0], points[0]));
        return;
    }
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
    FillPolygon(outline.data(), static_cast<int>(outline.size()), kFillScale);
}

// ----------------------------------------------------------------- shapes

void KStrokeRaster::FillPolygon(const QPointF* corners, int count, double scale)
{
    double left = corners[0].x();
    double right = left;
    double top = corners[0].y();
    double bottom = top;
    for (int i = 1; i < count; ++i) {
        left = std::min(left, corners[i].x());
        right = std::max(right, corners[i].x());
        top = std::min(top, corners[i].y());
        bottom = std::max(bottom, corners[i].y());
    }
    if (right < mClip.left() || left > mClip.right() + 1 || bottom < mClip.top() || top > mClip.bottom() + 1)
        return;
    const int rowTop = std::max(mClip.top(), Floor(top));
    const int rowBottom = std::min(mClip.bottom(), Floor(bottom));
    if (rowTop > rowBottom)
        return;
    // One pixel of room on the left keeps every edge's x positive in the box.
    const int boxLeft = Floor(left) - 1;
    mAccumulator.Reset(boxLeft, rowTop, Floor(right) + 2 - boxLeft, rowBottom - rowTop + 1);
    for (int i = 0; i < count; ++i)
        mAccumulator.AddEdge(corners[i], corners[i + 1 < count ? i + 1 : 0]);
    mAccumulator.Blend(*this, scale);
}

void KStrokeRaster::Accumulator::Reset(int left, int top, int width, int height)
{
    mLeft = left;
    mTop = top;
    mWidth = width;
    mHeight = height;
    mStride = width + 2;
    const std::size_t cells = std::size_t(mStride) * std::size_t(height);
    if (mCells.size() < cells)
        mCells.resize(cells, 0.0);
    if (mFirst.size() < std::size_t(height)) {
        mFirst.resize(height);
        mLast.resize(height);
    }
    std::fill(mFirst.begin(), mFirst.begin() + height, std::numeric_limits<int>::max());
    std::fill(mLast.begin(), mLast.begin() + height, -1);
}

void KStrokeRaster::Accumulator::AddEdge(QPointF a, QPointF b)
{
    if (a.y() == b.y())
        return;
    double direction = 1.0;
    if (a.y() > b.y()) {
        std::swap(a, b);
        direction = -1.0;
    }
    const double x0 = a.x() - mLeft;
    const double y0 = a.y() - mTop;
    const double slope = (b.x() - a.x()) / (b.y() - a.y());
    const double from = std::max(y0, 0.0);
    const double to = std::min(b.y() - mTop, double(mHeight));
    double top = from;
    double xTop = x0 + (from - y0) * slope;
    for (int row = static_cast<int>(from); top < to; ++row) {
        const double bottom = std::min(double(row + 1), to);
        const double xBottom = x0 + (bottom - y0) * slope;
        AddPiece(row, xTop, xBottom, (bottom - top) * direction);
        top = bottom;
        xTop = xBottom;
    }
}

// The part of an edge within one row, from x a to x b (box coordinates,
// positive), height signed by the edge's direction: each pixel it crosses
// is covered right of it, every pixel further right wholly.
inline void KStrokeRaster::Accumulator::AddPiece(int row, double a, double b, double height)
{
    if (a > b)
        std::swap(a, b);
    const int first = std::min(static_cast<int>(a), mWidth);
    const int last = std::min(static_cast<int>(b), mWidth);
    double* cells = mCells.data() + std::size_t(row) * std::size_t(mStride);
    if (first == last) {
        const double middle = (a + b) / 2.0 - first;
        cells[first] += height * (1.0 - middle);
        cells[first + 1] += height * middle;
    } else {
        const double perPixel = height / (b - a);
        const double head = first + 1 - a; // how much of the first pixel it crosses
        const double headHeight = perPixel * head;
        cells[first] += headHeight * (head / 2.0);
        cells[first + 1] += headHeight * (1.0 - head / 2.0);
        for (int i = first + 1; i < last; ++i) {
            cells[i] += perPixel * 0.5;
            cells[i + 1] += perPixel * 0.5;
        }
        const double tail = b - last;
        const double tailHeight = perPixel * tail;
        cells[last] += tailHeight * (1.0 - tail / 2.0);
        cells[last + 1] += tailHeight * (tail / 2.0);
    }
    mFirst[row] = std::min(mFirst[row], first);
    mLast[row] = std::max(mLast[row], last + 1);
}

void KStrokeRaster::Accumulator::Blend(KStrokeRaster& raster, double scale)
{
    const int clipLeft = raster.mClip.left() - mLeft;
    const int clipRight = raster.mClip.right() - mLeft;
    for (int row = 0; row < mHeight; ++row) {
        const int last = mLast[row];
        if (last < 0)
            continue;
        double* cells = mCells.data() + std::size_t(row) * std::size_t(mStride);
        quint32* pixels = raster.Row(mTop + row);
        double sum = 0.0;
        for (int i = mFirst[row]; i <= last; ++i) {
            sum += cells[i];
            cells[i] = 0.0;
            if (i >= clipLeft && i <= clipRight)
                raster.BlendPixel(pixels[mLeft + i], std::min(255, static_cast<int>(std::abs(sum) * scale)));
        }
    }
}
