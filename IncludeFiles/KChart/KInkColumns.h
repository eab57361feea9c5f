#pragma once
#include <QImage>
#include <QPointF>
#include <QRect>
#include <algorithm>
#include <cmath>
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
    // Strokes between points, each point reaching `reach` pixels around it,
    // within `within`: BeginStrokes, AddStroke for each, EndStrokes. A
    // point that is not a number inks all of `within`.
    void BeginStrokes(double reach, const QRect& within);
    void AddStroke(const QPointF& a, const QPointF& b)
    {
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) {
            mWhole = true;
            return;
        }
        // Truncated, and one more to the left and above: below zero,
        // truncation rounds up.
        const int c0 = std::max(int(std::clamp(std::min(a.x(), b.x()), mLow.x(), mHigh.x())) - 1 - mRawLeft, 0);
        const int c1 = std::min(int(std::clamp(std::max(a.x(), b.x()), mLow.x(), mHigh.x())) - mRawLeft,
                                int(mRawTop.size()) - 1);
        const int top = int(std::clamp(std::min(a.y(), b.y()), mLow.y(), mHigh.y())) - 1;
        const int bottom = int(std::clamp(std::max(a.y(), b.y()), mLow.y(), mHigh.y()));
        for (int c = c0; c <= c1; ++c) {
            mRawTop[std::size_t(c)] = std::min(mRawTop[std::size_t(c)], top);
            mRawBottom[std::size_t(c)] = std::max(mRawBottom[std::size_t(c)], bottom);
        }
    }
    void EndStrokes();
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
    bool mEmpty = true;
    // The strokes being added: the columns and rows they pass through
    // (from mRawLeft: the box and the reach either side), to be widened by
    // the reach.
    QRect mBox;
    int mReach = 0;
    int mRawLeft = 0;
    QPointF mLow, mHigh; // coordinates are clamped to a margin around the box
    bool mWhole = false;
    std::vector<int> mRawTop;
    std::vector<int> mRawBottom;
};
