#pragma once
#include <QPointF>

class KPixelBlend;

// A slanted stroke of a chart line filled into the pixels: a convex quad,
// its corners on the 1/64 pixel grid, each pixel taking the exact area of it
// the quad covers (times 255, as QPainter reckons a single stroke).
class KQuadFill
{
public:
    explicit KQuadFill(const KPixelBlend& pixels)
        : mPixels(pixels)
    {
    }

    // The corners in order around (device pixels); pixel row skipRow is
    // left out.
    void Fill(const QPointF (&corners)[4], int skipRow);

private:
    const KPixelBlend& mPixels;
};
