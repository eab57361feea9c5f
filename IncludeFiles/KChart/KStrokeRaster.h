#pragma once
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QVector>
#include <vector>

class QPainter;
class QPen;

// Draws the solid antialiased strokes of a chart line straight into the
// painter's 32-bit image, thousands per paint, at a fraction of what QPainter
// takes for them, and with QPainter's pixels for the same pen:
// - DrawLine is QPainter::drawLine with a square cap: each stroke is blended
//   on its own, so where two strokes overlap the edge pixels take both;
// - DrawPolyline is QPainter::drawPolyline with square caps and bevel joins:
//   the polyline is one shape, blended once.
// Strokes along a pixel axis are rectangles and take exactly QPainter's
// pixels; other strokes take the exact area they cover of each pixel, on the
// grid of 1/64 pixel QPainter puts their corners on, which is QPainter's
// coverage to within a step or two at the antialiased edges. The few strokes
// QPainter's rasterizer treats in a way of its own (a slanted stroke with an
// edge along the grid, a closed polyline) go to the painter itself.
class KStrokeRaster
{
public:
    // Whether the painter's strokes with the pen can be drawn here instead:
    // a raster painter on a 32-bit image (RGB32 or premultiplied ARGB32),
    // antialiased, moved at most (no scaling or rotation), with a plain
    // clip rectangle or none, opaque, source-over, and a solid pen with a
    // square cap and bevel joins, wider than one pixel (QPainter draws the
    // thinner ones with a fast stroker of its own).
    static bool CanDraw(const QPainter& painter, const QPen& pen);

    // Strokes in the painter's coordinates and clip with the pen (CanDraw
    // true); the painter takes the pen, for the strokes it draws itself.
    KStrokeRaster(QPainter& painter, const QPen& pen);

    void DrawLine(const QLineF& line);
    void DrawLines(const QVector<QLineF>& lines);
    void DrawPolyline(const QPointF* points, int count);

private:
    // Coverage of one shape, accumulated edge by edge over the pixels of its
    // bounding box: each edge adds its signed area to the pixels of the rows
    // it crosses, as differences from one pixel to the next; a running sum
    // along each row then gives how much of every pixel lies inside. The
    // cells are zero between shapes: Blend clears what it reads.
    class Accumulator
    {
    public:
        // Prepares for a shape within x >= left, rows top .. top + height - 1
        // (device pixels), width pixels wide.
        void Reset(int left, int top, int width, int height);
        void AddEdge(QPointF a, QPointF b);
        // Blends the shape into the raster's image: scale turns a pixel's area
        // (0 to 1) into coverage: 255 as QPainter's strokes of single lines
        // reckon it, 256 (clamped to 255) as its filled outlines do.
        void Blend(KStrokeRaster& raster, double scale);

    private:
        int mLeft = 0;
        int mTop = 0;
        int mWidth = 0;
        int mHeight = 0;
        int mStride = 0; // the width and two cells for the cover carried past it
        std::vector<double> mCells;
    };

    struct Segment
    {
        QPointF a, b;   // device pixels
        QPointF normal; // half the width, to the left
        QPointF along;  // half the width, forwards
    };

    void Stroke(const QLineF& line, const QPointF& a, const QPointF& b, double width, bool squareCaps);
    // A rectangle (device pixels), coverage reckoned as QPainter reckons it
    // for a stroke along an axis; false, drawing nothing, where only QPainter
    // can.
    bool FillRect(double left, double top, double right, double bottom);
    // A slanted stroke's corners in order around (device pixels, on the
    // 1/64 grid), but for pixel row skipRow.
    void FillQuad(const QPointF (&corners)[4], int skipRow);
    // A closed polygon (device pixels, on the 1/64 grid).
    void FillPolygon(const QPointF* corners, int count, double scale);

    quint32* Row(int y) { return reinterpret_cast<quint32*>(mBits + y * mBytesPerLine); }
    // Blends the stroke's colour into a pixel at coverage 0 to 255, rounding
    // as QPainter does.
    void BlendPixel(quint32& pixel, int coverage)
    {
        if (coverage <= 0)
            return;
        if (coverage >= 255) {
            pixel = mOpaque ? mColor : mColor + ScalePixel(pixel, 255u - (mColor >> 24));
            return;
        }
        const quint32 color = mScaled[coverage];
        pixel = color + ScalePixel(pixel, 255u - (color >> 24));
    }
    // A premultiplied pixel times a / 255, each channel rounded.
    static quint32 ScalePixel(quint32 pixel, quint32 a)
    {
        return ScaleLanes(pixel & 0x00ff00ffu, a) | (ScaleLanes((pixel >> 8) & 0x00ff00ffu, a) << 8);
    }
    // Two channels (the 0x00ff00ff lanes) times a / 255.
    static quint32 ScaleLanes(quint32 lanes, quint32 a)
    {
        quint32 t = lanes * a;
        t = t + ((t >> 8) & 0x00ff00ffu) + 0x00800080u;
        return (t >> 8) & 0x00ff00ffu;
    }

    QPainter& mPainter;
    uchar* mBits = nullptr;
    qsizetype mBytesPerLine = 0;
    QRect mClip; // device pixels
    QPointF mOffset;
    quint32 mColor = 0; // premultiplied ARGB
    bool mOpaque = false;
    quint32 mScaled[256]; // the colour at each coverage
    double mHalfWidth = 0.0;
    Accumulator mAccumulator;
    std::vector<Segment> mSegments;
    std::vector<QPointF> mOutline;
};
