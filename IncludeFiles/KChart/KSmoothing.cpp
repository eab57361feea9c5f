/*
 * Builds a natural cubic spline through points as Bezier segments. BezierControlPoints builds each
 * coordinate's right-hand sides, FirstControlPoints solves for each segment's first control point,
 * and the second control points follow from those. SmoothPath strings the segments into a path.
 */
#include "KSmoothing.h"

#include <vector>

namespace {

// Solves the tridiagonal system for the first control points of one
// coordinate: diagonal 2, 4, ..., 4, 3.5, off-diagonals 1.
std::vector<double> FirstControlPoints(const std::vector<double>& rhs)
{
    const int n = static_cast<int>(rhs.size());
    std::vector<double> f(n);
    std::vector<double> t(n);
    // Thomas algorithm: b is the pivot after elimination, t keeps each row's multiplier for the
    // back substitution; rhs must not be empty.
    double b = 2.0;
    f[0] = rhs[0] / b;
    for (int i = 1; i < n; ++i) {
        t[i] = 1.0 / b;
        b = (i < n - 1 ? 4.0 : 3.5) - t[i];
        f[i] = (rhs[i] - f[i - 1]) / b;
    }
    for (int i = 1; i < n; ++i)
        f[n - 1 - i] -= t[n - i] * f[n - i];
    return f;
}

} // namespace

QVector<QPointF> KSmoothing::BezierControlPoints(const QVector<QPointF>& p)
{
    const int count = p.size();
    QVector<QPointF> c;
    if (count < 2)
        return c;
    const int n = count - 1; // segments
    c.resize(2 * n);
    // One segment gives control points at the thirds, a straight line: (0,0) to (3,0) gives (1,0)
    // and (2,0).
    if (n == 1) {
        c[0] = (2.0 * p[0] + p[1]) / 3.0;
        c[1] = 2.0 * c[0] - p[0];
        return c;
    }

    std::vector<double> rx(n), ry(n);
    rx[0] = p[0].x() + 2.0 * p[1].x();
    ry[0] = p[0].y() + 2.0 * p[1].y();
    for (int i = 1; i < n - 1; ++i) {
        rx[i] = 4.0 * p[i].x() + 2.0 * p[i + 1].x();
        ry[i] = 4.0 * p[i].y() + 2.0 * p[i + 1].y();
    }
    rx[n - 1] = (8.0 * p[n - 1].x() + p[n].x()) / 2.0;
    ry[n - 1] = (8.0 * p[n - 1].y() + p[n].y()) / 2.0;

    const std::vector<double> fx = FirstControlPoints(rx);
    const std::vector<double> fy = FirstControlPoints(ry);
    for (int i = 0; i < n; ++i) {
        c[2 * i] = QPointF(fx[i], fy[i]);
        // Mirroring the next first control point through the joint matches the slopes; the last
        // one, halfway to the end point, gives zero curvature there.
        if (i < n - 1)
            c[2 * i + 1] = QPointF(2.0 * p[i + 1].x() - fx[i + 1], 2.0 * p[i + 1].y() - fy[i + 1]);
        else
            c[2 * i + 1] = QPointF((p[n].x() + fx[n - 1]) / 2.0, (p[n].y() + fy[n - 1]) / 2.0);
    }
    return c;
}

QPainterPath KSmoothing::SmoothPath(const QVector<QPointF>& points)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.first());
    const QVector<QPointF> c = BezierControlPoints(points);
    for (int i = 0; i + 1 < points.size(); ++i)
        path.cubicTo(c[2 * i], c[2 * i + 1], points[i + 1]);
    return path;
}
