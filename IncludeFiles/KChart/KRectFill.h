#pragma once
#include <QtGlobal>

#include "KPixelBlend.h"

// Rectangles along the pixel axes filled into the pixels, as QPainter fills
// a stroke along an axis: each pixel takes the width covered in its column
// times the height covered in its row, times 255, in 16.16 fixed point,
// truncated. The chart's column strokes are thousands of rectangles of the
// same width a paint: FillColumn makes the colours of their edges once.
class KRectFill
{
public:
    explicit KRectFill(const KPixelBlend& pixels)
        : mPixels(pixels)
    {
    }

    // A rectangle (device pixels), clamped to the clip; false, drawing
    // nothing, where only QPainter can draw it (a sliver within a single
    // pixel column).
    bool Fill(double left, double top, double right, double bottom);
    // A rectangle within the clip, in more than one pixel column and wider
    // than the 1/64 grid (false, drawing nothing, otherwise), top to bottom
    // not the same on the grid: the runs across are those of the previous
    // one moved when its edges are the same.
    bool FillColumn(double left, double top, double right, double bottom);

private:
    // The runs across a rectangle: the left edge pixel, the inner pixels,
    // the right edge pixel, each with its coverage (16.16 fixed point times
    // 255) and its colour where the rectangle covers the whole row.
    struct Runs
    {
        int x[3];
        int length[3];
        qint64 coverage[3];
        KPixelBlend::Ink ink[3];
        int count = 0;
        bool threePixels = false; // one pixel each, side by side
    };

    // The runs across from left to right (within the clip, in different
    // pixel columns).
    void MakeRuns(double left, double right, Runs& runs) const;
    void FillRows(const Runs& runs, double top, double bottom);

    const KPixelBlend& mPixels;
    // The runs of the last column, from its left edge pixel, and the edges
    // they were made for.
    Runs mColumnRuns;
    qint64 mColumnLeftWidth = -1;
    qint64 mColumnRightWidth = -1;
    int mColumnSpan = -1;
};
