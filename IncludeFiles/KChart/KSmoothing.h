#pragma once
#include <QPainterPath>
#include <QPointF>
#include <QVector>

// Smooth cubic Bezier curve through a series of points.
//
// The curve passes through every point; neighbouring segments join with equal
// first and second derivatives, and both ends have zero curvature (a natural
// cubic spline written as Bezier segments). Used by the self-drawn charts and
// by the plot widget's smooth line.
namespace KSmoothing {

// The 2 * (n - 1) control points for n points (n >= 2): segment i runs from
// points[i] to points[i + 1] with control points c[2i] and c[2i + 1].
// Fewer than two points give no control points.
QVector<QPointF> BezierControlPoints(const QVector<QPointF>& points);

// The path: a move to the first point, then one cubic segment per pair of
// neighbouring points. One point gives only the move, none an empty path.
QPainterPath SmoothPath(const QVector<QPointF>& points);

} // namespace KSmoothing
