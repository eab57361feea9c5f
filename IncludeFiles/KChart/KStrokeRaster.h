#pragma once
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QVector>
#include <vector>

#include "KAreaCoverage.h"
#include "KPixelBlend.h"
#include "KQuadFill.h"
#include "KRectFill.h"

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
// QPainter's rasterizer reckons in a way of its own go to the painter itself:
// a stroke within a hair of the vertical whose caps lie along the grid, and
// whose cap rows QPainter's fixed point cannot reckon (a cap on the edge of a
// row, one nearly filling its row, one at the clip's edges); a stroke the
// clip narrows to a sliver within one pixel column; a closed polyline.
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

    // QPainter::drawPoints with a hairline pen (at most a pixel wide, solid,
    // opaque) on a painter CanDraw accepts: each point inks the whole pixel
    // it rounds to, in the pen's colour. False, drawing nothing, for another
    // pen or painter.
    static bool DrawPoints(QPainter& painter, const QPen& pen, const QPointF* points, int count);

    // Strokes in the painter's coordinates and clip with the pen (CanDraw
    // true); the painter takes the pen, for the strokes it draws itself.
    KStrokeRaster(QPainter& painter, const QPen& pen);

    void DrawLine(const QLineF& line);
    void DrawLines(const QVector<QLineF>& lines);
    void DrawPolyline(const QPointF* points, int count);
    // Upright strokes from (x, top) down to (x, bottom), top above bottom,
    // in order, as DrawLine draws them, for the chart's column strokes: a
    // line's columns all have the same edges across, whose colours are made
    // once for all of them, and their rectangles are reckoned all at once
    // first (the divisions and square roots of one column then need not
    // wait for those of the one before). refused(column) is called, at its
    // place in the order, for a stroke that reaches beyond the clip's rows or
    // columns or is not one, drawing nothing of it (DrawLine draws those).
    struct Column
    {
        double x, top, bottom;
    };
    template <typename Refused>
    void DrawColumns(const std::vector<Column>& columns, Refused refused)
    {
        mPlaced.resize(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i)
            mPlaced[i] = Place(columns[i]);
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (!FillPlaced(mPlaced[i]))
                refused(columns[i]);
    }

private:
    struct Segment
    {
        QPointF a, b;   // device pixels
        QPointF normal; // half the width, to the left
        QPointF along;  // half the width, forwards
    };

    // An upright stroke from y1 to y2 (device pixels, not the same) as a
    // rectangle, reckoned as DrawLine reckons it: the square caps added,
    // top and bottom in the order of y1 and y2, half the width across.
    struct Upright
    {
        double top, bottom, halfWidth;
    };
    Upright UprightRect(double y1, double y2) const;
    // A column stroke in device pixels and its rectangle; not valid when it
    // has no height or is not a number.
    struct Placed
    {
        double x;
        Upright rect;
        bool valid;
    };
    Placed Place(const Column& c) const;
    bool FillPlaced(const Placed& p);
    bool DrawUpright(const QLineF& line, double x, double y1, double y2, double penWidth);
    void Stroke(const QLineF& line, const QPointF& a, const QPointF& b, double width, bool squareCaps);

    QPainter& mPainter;
    KPixelBlend mPixels;
    KRectFill mRects{mPixels};
    KQuadFill mQuads{mPixels};
    QPointF mOffset; // device pixels from the painter's coordinates
    double mHalfWidth = 0.0;
    KAreaCoverage mArea;
    std::vector<Segment> mSegments;
    std::vector<QPointF> mOutline;
    std::vector<Placed> mPlaced;
};
