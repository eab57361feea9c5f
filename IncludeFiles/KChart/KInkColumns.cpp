/*
 * Keeps, per band of 16 columns, the top and bottom inked rows, and copies just those pixels
 * between images. Reset sizes the band arrays that every other call indexes. Strokes go
 * BeginStrokes, then AddStroke, AddUpright or AddPoints, then EndStrokes; strokes in the same
 * bands merge in a held group, which is noted when the bands change or at the end.
 */
#include "KInkColumns.h"

#include <climits>
#include <cstring>

void KInkColumns::Reset(int width)
{
    mWidth = std::max(width, 0);
    // Bands round up: a width of 100 gives 7, the last holding columns 96 to 99. INT_MAX over
    // INT_MIN marks a band with no ink.
    const std::size_t bands = std::size_t((mWidth + kBand - 1) / kBand);
    mTop.assign(bands, INT_MAX);
    mBottom.assign(bands, INT_MIN);
    mEmpty = true;
    mHeldFrom = 0;
    mHeldTo = -1;
}

void KInkColumns::AddRect(const QRect& rect)
{
    const int from = std::max(rect.left(), 0);
    const int to = std::min(rect.right(), mWidth - 1);
    // Only columns are cut to the chart; rows are taken as given.
    if (rect.isEmpty() || from > to)
        return;
    for (int band = from / kBand; band <= to / kBand; ++band)
        AddBand(band, rect.top(), rect.bottom());
}

bool KInkColumns::Intersects(const QRect& rect) const
{
    const int from = std::max(rect.left(), 0);
    const int to = std::min(rect.right(), mWidth - 1);
    if (mEmpty || rect.isEmpty() || from > to)
        return false;
    // Decided per band, so ink anywhere in a band's 16 columns counts, even outside the
    // rectangle's own columns.
    for (int band = from / kBand; band <= to / kBand; ++band) {
        if (mTop[std::size_t(band)] <= rect.bottom() && mBottom[std::size_t(band)] >= rect.top())
            return true;
    }
    return false;
}

void KInkColumns::BeginStrokes(double reach, const QRect& within)
{
    // The box starts at or below row 0 and ends at the last column, so the coordinates AddStroke
    // clamps to it never go negative.
    mBox = within & QRect(0, std::max(within.top(), 0), mWidth, std::max(within.height(), 0));
    // A reach of 1.5 becomes 2 whole pixels.
    mReach = std::ceil(reach);
    mLow = QPointF(mBox.left(), mBox.top());
    mHigh = QPointF(mBox.right(), mBox.bottom());
    mWhole = false;
    mHeldFrom = 0;
    mHeldTo = -1;
}

void KInkColumns::AddPoints(const QPointF* points, int count)
{
    for (int i = 0; i < count; ++i)
        AddStroke(points[i], points[i]);
}

void KInkColumns::EndStrokes()
{
    NoteHeld();
    if (mWhole)
        AddRect(mBox);
}

void KInkColumns::CopyInk(const QImage& from, QImage& to) const
{
    constexpr int kAhead = 8;
    if (mEmpty || from.size() != to.size() || from.depth() != 32 || to.depth() != 32)
        return;
    const int width = std::min(mWidth, to.width());
    const int bytesPerLine = to.bytesPerLine();
    uchar* bits = to.bits();
    const uchar* source = from.constBits();
    for (int x0 = 0; x0 < width; x0 += kBand) {
        const std::size_t band = std::size_t(x0 / kBand);
        const int x1 = std::min(x0 + kBand, width);
        // An empty band clamps to top INT_MAX and bottom INT_MIN and copies no row. The last band
        // may be narrower, since x1 stops at width.
        const int top = std::max(mTop[band], 0);
        const int bottom = std::min(mBottom[band], to.height() - 1);
        for (int y = top; y <= bottom; ++y) {
            const qsizetype at = y * qsizetype(bytesPerLine) + x0 * 4;
            // Rows lie far apart: asked for ahead, the cache misses of
            // several come at once.
            if (y + kAhead <= bottom) {
                __builtin_prefetch(source + at + kAhead * qsizetype(bytesPerLine));
                __builtin_prefetch(bits + at + kAhead * qsizetype(bytesPerLine), 1);
            }
            std::memcpy(bits + at, source + at, std::size_t(x1 - x0) * 4);
        }
    }
}
