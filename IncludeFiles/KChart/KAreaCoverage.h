#pragma once
#include <QPointF>
#include <utility>
#include <vector>

class KPixelBlend;

// Fills a closed polygon with antialiasing: each pixel takes the area of it
// the polygon covers, where parts of the polygon lying over each other count
// as often as they do (as QPainter's filled outlines of strokes do), at most
// a whole pixel.
//
// The area is accumulated edge by edge over the pixels of the polygon's box:
// each edge adds its signed area to the pixels of the rows it crosses, as
// differences from one pixel to the next, and a running sum along each row
// then gives how much of every pixel lies inside. One object serves many
// polygons: its cells are zero between them.
class KAreaCoverage
{
public:
    // Blends the polygon (device pixels) into the pixels; scale turns a
    // pixel's area (0 to 1) into coverage: 255 as QPainter reckons a single
    // stroke, 256 (clamped to 255) as it reckons a filled outline.
    void Fill(const QPointF* corners, int count, double scale, const KPixelBlend& pixels);

private:
    void Reset(int left, int top, int width, int height);
    void AddEdge(QPointF a, QPointF b);
    void AddPiece(int row, double a, double b, float height, float& perPixel);
    void Blend(double scale, const KPixelBlend& pixels);

    // The box: x from mLeft, mWidth pixels; rows mTop to mTop + mHeight - 1.
    int mLeft = 0;
    int mTop = 0;
    int mWidth = 0;
    int mHeight = 0;
    int mStride = 0; // the width and two cells for the cover carried past it
    std::vector<float> mCells; // single precision is ample for a pixel's area
    std::vector<std::pair<int, int>> mTouched; // in each row, the first and last cell an edge touched
};
