#pragma once
#include <QImage>
#include <QPointF>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <vector>

// Where a chart's curves put their ink: for each band of 16 pixel columns
// of the chart (a cache line of 32-bit pixels), the rows from the highest
// to the lowest one inked. A chart puts back only these pixels of its
// backdrop before it draws the curves again; a line of a long test seen
// whole covers the plot's width but only a band of its height in each part.
class KInkColumns
{
public:
    static constexpr int kBand = 16;

    // Nothing inked, for a chart width pixels wide.
    void Reset(int width);
    bool IsEmpty() const { return mEmpty; }
    // Whether any pixel noted lies in the rectangle.
    bool Intersects(const QRect& rect) const;

    // Every pixel of the rectangle (chart coordinates).
    void AddRect(const QRect& rect);
    // Strokes between points, each point reaching `reach` pixels around it,
    // within `within`: BeginStrokes, AddStroke for each, EndStrokes (which
    // notes the last of them). A point that is not a number inks all of
    // `within`.
    void BeginStrokes(double reach, const QRect& within);
    void AddStroke(const QPointF& a, const QPointF& b)
    {
        if (mBox.isEmpty())
            return;
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) {
            mWhole = true;
            return;
        }
        // Clamped to the box (and the reach) first, so that any coordinate
        // makes a number well inside the int range; truncation is floor
        // there, the box lying at or right of and below zero.
        const int left = int(std::clamp(std::min(a.x(), b.x()) - mReach, mLow.x(), mHigh.x()));
        const int right = int(std::clamp(std::max(a.x(), b.x()) + mReach, mLow.x(), mHigh.x()));
        const int top = int(std::clamp(std::min(a.y(), b.y()) - mReach, mLow.y(), mHigh.y()));
        const int bottom = int(std::clamp(std::max(a.y(), b.y()) + mReach, mLow.y(), mHigh.y()));
        Hold(left / kBand, right / kBand, top, bottom);
    }
    // AddStroke((x, top), (x, bottom)) for an upright stroke, top above
    // bottom, all of them numbers: a chart line's column strokes.
    void AddUpright(double x, double top, double bottom)
    {
        if (mBox.isEmpty())
            return;
        const int left = int(std::clamp(x - mReach, mLow.x(), mHigh.x()));
        const int right = int(std::clamp(x + mReach, mLow.x(), mHigh.x()));
        Hold(left / kBand, right / kBand, int(std::clamp(top - mReach, mLow.y(), mHigh.y())),
             int(std::clamp(bottom + mReach, mLow.y(), mHigh.y())));
    }
    // AddStroke(p, p) for each point.
    void AddPoints(const QPointF* points, int count);
    void EndStrokes();

    // Copies the inked pixels from one image to another of the same size
    // and 32-bit format.
    void CopyInk(const QImage& from, QImage& to) const;

private:
    // A stroke's rows in bands from to to. A line's strokes come along it,
    // a dozen or so in the same bands one after the other: those are noted
    // together.
    void Hold(int from, int to, int top, int bottom)
    {
        if (from == mHeldFrom && to == mHeldTo) {
            mHeldTop = std::min(mHeldTop, top);
            mHeldBottom = std::max(mHeldBottom, bottom);
            return;
        }
        NoteHeld();
        mHeldFrom = from;
        mHeldTo = to;
        mHeldTop = top;
        mHeldBottom = bottom;
    }
    // Notes the strokes held together, and holds none.
    void NoteHeld()
    {
        for (int band = mHeldFrom; band <= mHeldTo; ++band)
            AddBand(band, mHeldTop, mHeldBottom);
        mHeldFrom = 0;
        mHeldTo = -1;
    }
    void AddBand(int band, int top, int bottom)
    {
        mTop[std::size_t(band)] = std::min(mTop[std::size_t(band)], top);
        mBottom[std::size_t(band)] = std::max(mBottom[std::size_t(band)], bottom);
        mEmpty = false;
    }

    int mWidth = 0;
    std::vector<int> mTop; // above mBottom where nothing is inked
    std::vector<int> mBottom;
    bool mEmpty = true;
    // The strokes being added: within the box, reaching mReach around
    // their points.
    QRect mBox;
    double mReach = 0.0;
    QPointF mLow, mHigh; // the box's first and last pixel
    bool mWhole = false;
    // Strokes in bands mHeldFrom to mHeldTo, not yet noted.
    int mHeldFrom = 0;
    int mHeldTo = -1;
    int mHeldTop = 0;
    int mHeldBottom = 0;
};
