#pragma once
#include <QImage>
#include <QPointF>
#include <QRect>
#include <vector>

// Where a chart's curves put their ink: for each pixel column of the chart,
// the rows from the highest to the lowest one inked. A chart puts back only
// these pixels of its backdrop before it draws the curves again; a line of a
// long test seen whole covers the plot's width but only a band of its height
// in each column.
class KInkColumns
{
public:
    // Nothing inked, for a chart width pixels wide.
    void Reset(int width);
    bool IsEmpty() const { return mEmpty; }

    // Every pixel of the rectangle (chart coordinates).
    void AddRect(const QRect& rect);
    // The polyline through the points, each point reaching `reach` pixels
    // around it, within `within`; a point that is not a number inks all of
    // `within`.
    void AddPolyline(const QPointF* points, int count, double reach, const QRect& within);
    void Unite(const KInkColumns& other);

    // Copies the inked pixels from one image to another of the same size
    // and 32-bit format, a cache line of columns at a time.
    void CopyInk(const QImage& from, QImage& to) const;

private:
    void AddColumn(int x, int top, int bottom)
    {
        mTop[x] = std::min(mTop[x], top);
        mBottom[x] = std::max(mBottom[x], bottom);
        mEmpty = false;
    }

    std::vector<int> mTop;    // above mBottom where nothing is inked
    std::vector<int> mBottom;
    std::vector<int> mRawTop; // working space of AddPolyline
    std::vector<int> mRawBottom;
    bool mEmpty = true;
};
