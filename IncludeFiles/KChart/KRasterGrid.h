#pragma once
#include <QtGlobal>

// The grid the chart's strokes are reckoned on, as QPainter reckons them:
// corners on the 1/64 pixel grid, the coverage of strokes along an axis in
// 16.16 fixed point.
namespace KRasterGrid {

// floor for coordinates well inside the int range, without a library call.
inline int Floor(double v)
{
    const int i = static_cast<int>(v);
    return i - (v < i ? 1 : 0);
}

// QPainter puts the corners of a slanted stroke on the 1/64 pixel grid
// below them, and the points of a filled outline on the nearest.
inline double SnapDown(double v)
{
    return Floor(v * 64.0) / 64.0;
}

inline double SnapNearest(double v)
{
    return qRound(v * 64.0) / 64.0;
}

// Whether two coordinates are the same on the 1/64 pixel grid.
inline bool SameOnGrid(double a, double b)
{
    return static_cast<int>((b - a) * 64.0) == 0;
}

// 16.16 fixed point, in which the coverage of a stroke along an axis is
// reckoned.
using Fixed = qint64;
constexpr Fixed kOne = 65536;
inline Fixed ToFixed(double v)
{
    return static_cast<Fixed>(v * 65536.0);
}

constexpr double kLineScale = 255.0; // single strokes: a whole pixel is 255
constexpr double kFillScale = 256.0; // filled outlines: 256, clamped to 255

} // namespace KRasterGrid
