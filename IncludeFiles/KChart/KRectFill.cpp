/*
 * Fills axis-aligned rectangles into a KPixelBlend's pixels with QPainter's fixed-point coverage.
 * Fill and FillColumn split the span across into at most three runs with MakeRuns (left edge
 * pixel, whole inner pixels, right edge pixel) and hand them to FillRows. FillRows blends the rows
 * covered in part pixel by pixel, and the rows covered wholly with each run's colour made once.
 * FillColumn keeps its last runs in mColumnRuns and reuses them, moved, while the edges' widths
 * and span stay the same.
 */
#include "KRectFill.h"

#include <QRect>
#include <algorithm>

#include "KRasterGrid.h"

using namespace KRasterGrid;

// The rectangle's pixels take the width covered in their column times the
// height covered in their row, times 255, in 16.16 fixed point, truncated.
bool KRectFill::Fill(double left, double top, double right, double bottom)
{
    // The clip's right and bottom as exclusive edges, so a rectangle can reach the far side of the
    // last pixel.
    const double clipRight = mPixels.clip().right() + 1;
    const double clipBottom = mPixels.clip().bottom() + 1;
    left = std::clamp(left, double(mPixels.clip().left()), clipRight);
    right = std::clamp(right, double(mPixels.clip().left()), clipRight);
    top = std::clamp(top, double(mPixels.clip().top()), clipBottom);
    bottom = std::clamp(bottom, double(mPixels.clip().top()), clipBottom);
    // Wholly outside the clip, or thinner than the 1/64 grid: there is nothing to draw, yet it
    // counts as drawn.
    if (SameOnGrid(left, right) || SameOnGrid(top, bottom))
        return true;
    // Within a single pixel column (a sliver the clip leaves) QPainter's
    // coverage runs past a whole pixel: only QPainter draws that.
    if (static_cast<int>(left) == static_cast<int>(right))
        return false;
    Runs runs;
    MakeRuns(left, right, runs);
    FillRows(runs, top, bottom);
    return true;
}

void KRectFill::MakeRuns(double left, double right, Runs& runs) const
{
    const int iLeft = static_cast<int>(left);
    const int iRight = static_cast<int>(right);
    // Widths covered in the edge pixels, in 16.16, with coordinates within the clip so truncating
    // is flooring. Left 10.75 and right 12.25 give 16384 each, so the runs are pixels 10, 11 and
    // 12, covered a quarter, whole and a quarter: threePixels.
    const Fixed leftWidth = Fixed(iLeft + 1) * kOne - ToFixed(left);
    const Fixed rightWidth = ToFixed(right) - Fixed(iRight) * kOne;
    runs.x[0] = iLeft;
    runs.length[0] = 1;
    runs.coverage[0] = leftWidth * 255;
    runs.count = 1;
    // A left edge on a pixel border makes the left pixel whole, so one run covers it and the inner
    // pixels; a right edge on a border adds no run.
    if (leftWidth == kOne) {
        runs.length[0] = iRight - iLeft;
    } else if (iRight - iLeft > 1) {
        runs.x[1] = iLeft + 1;
        runs.length[1] = iRight - iLeft - 1;
        runs.coverage[1] = kOne * 255;
        runs.count = 2;
    }
    if (rightWidth != 0) {
        runs.x[runs.count] = iRight;
        runs.length[runs.count] = 1;
        runs.coverage[runs.count] = rightWidth * 255;
        ++runs.count;
    }
    // The colour at a whole row's height, the very number partRow reckons for a full row, so Put
    // there matches Blend; 16384 * 255 gives 63 (63.75 truncated).
    for (int r = 0; r < runs.count; ++r)
        runs.ink[r] = mPixels.At(static_cast<int>(((kOne * runs.coverage[r]) >> 16) >> 16));
    runs.threePixels = runs.count == 3 && runs.length[0] == 1 && runs.length[1] == 1 && runs.length[2] == 1
                    && runs.x[1] == runs.x[0] + 1 && runs.x[2] == runs.x[0] + 2;
}

void KRectFill::FillRows(const Runs& runs, double top, double bottom)
{
    const Fixed yTop = ToFixed(top);
    const Fixed yBottom = ToFixed(bottom);
    const int lastRow = std::min(static_cast<int>(bottom), mPixels.clip().bottom());
    const int iLeft = runs.x[0];
    // Each row of a tall stroke lies in another part of memory: fetch ahead.
    const auto fetchAhead = [&](int y) { __builtin_prefetch(mPixels.Row(std::min(y + 8, lastRow)) + iLeft, 1); };
    // A row the rectangle covers in part.
    const auto partRow = [&](int y) {
        const Fixed rowTop = Fixed(y) * kOne;
        // A bottom on a row border gives lastRow a height of 0, which Blend skips.
        const Fixed rowHeight = std::min(rowTop + kOne, yBottom) - std::max(rowTop, yTop);
        quint32* row = mPixels.Row(y);
        fetchAhead(y);
        if (runs.threePixels) {
            row += iLeft;
            for (int r = 0; r < 3; ++r)
                mPixels.Blend(row[r], static_cast<int>(((rowHeight * runs.coverage[r]) >> 16) >> 16));
            return;
        }
        for (int r = 0; r < runs.count; ++r) {
            // Height times width times 255 in 32.32, shifted back and truncated: height 0.5 by
            // width 0.25 gives 31 (31.875).
            const int c = static_cast<int>(((rowHeight * runs.coverage[r]) >> 16) >> 16);
            for (int i = 0; i < runs.length[r]; ++i)
                mPixels.Blend(row[runs.x[r] + i], c);
        }
    };
    // The rows it covers wholly take the same coverage all down a tall
    // stroke: each run's colour at it is made once.
    const int firstRow = static_cast<int>(top);
    // Top 3.5 and bottom 7.25 give part rows 3 and 7 and whole rows 4 to 6; a rectangle within one
    // row leaves wholeTo below wholeFrom, and the last loop does it all.
    const int wholeFrom = std::max(static_cast<int>((yTop + kOne - 1) >> 16), firstRow);
    const int wholeTo = std::min(static_cast<int>(yBottom >> 16) - 1, lastRow);
    int y = firstRow;
    for (; y < wholeFrom && y <= lastRow; ++y)
        partRow(y);
    if (runs.threePixels) {
        // The chart's 1.5 px column strokes: three pixels a row.
        for (; y <= wholeTo; ++y) {
            quint32* row = mPixels.Row(y) + iLeft;
            fetchAhead(y);
            KPixelBlend::Put(row[0], runs.ink[0]);
            KPixelBlend::Put(row[1], runs.ink[1]);
            KPixelBlend::Put(row[2], runs.ink[2]);
        }
    } else {
        for (; y <= wholeTo; ++y) {
            quint32* row = mPixels.Row(y);
            fetchAhead(y);
            for (int r = 0; r < runs.count; ++r)
                for (int i = 0; i < runs.length[r]; ++i)
                    KPixelBlend::Put(row[runs.x[r] + i], runs.ink[r]);
        }
    }
    for (; y <= lastRow; ++y)
        partRow(y);
}

bool KRectFill::FillColumn(double left, double top, double right, double bottom)
{
    const int iLeft = static_cast<int>(left);
    const int iRight = static_cast<int>(right);
    const Fixed leftWidth = Fixed(iLeft + 1) * kOne - ToFixed(left);
    const Fixed rightWidth = ToFixed(right) - Fixed(iRight) * kOne;
    if (iLeft == iRight || SameOnGrid(left, right))
        return false;
    // Coverage and colours depend only on the edge widths and span; the initial -1s make the first
    // column build them. Otherwise only x moves, from run 0's left edge pixel, keeping
    // threePixels' adjacency.
    if (leftWidth != mColumnLeftWidth || rightWidth != mColumnRightWidth || iRight - iLeft != mColumnSpan) {
        MakeRuns(left, right, mColumnRuns);
        mColumnLeftWidth = leftWidth;
        mColumnRightWidth = rightWidth;
        mColumnSpan = iRight - iLeft;
    } else {
        const int shift = iLeft - mColumnRuns.x[0];
        for (int r = 0; r < mColumnRuns.count; ++r)
            mColumnRuns.x[r] += shift;
    }
    FillRows(mColumnRuns, top, bottom);
    return true;
}
