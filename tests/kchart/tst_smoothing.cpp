/*
 * Checks KSmoothing's cubic Bezier fit through a series of points: BezierControlPoints gives two
 * controls per segment, and SmoothPath builds a QPainterPath from the points and those controls.
 * The tests cover inputs of zero, one and two points. They check that the path is the first point
 * followed by control, control, end for each segment. They check that every inner joint has equal
 * tangents and equal second derivatives, that both ends have no curvature, and that points on a
 * straight line keep their controls on it.
 */
#include <QtTest>
#include <cmath>

#include "KSmoothing.h"
#include "TestMain.h"

namespace {
// Second derivative (up to the factor 6) of a cubic Bezier at its start and end.
QPointF SecondAtStart(QPointF p0, QPointF c0, QPointF c1) { return p0 - 2 * c0 + c1; }
QPointF SecondAtEnd(QPointF c0, QPointF c1, QPointF p1) { return c0 - 2 * c1 + p1; }
// Compares both coordinates against an absolute tolerance; the curvature checks loosen it to 1e-7
// because they combine three points each.
bool Near(QPointF a, QPointF b, double eps = 1e-9)
{
    return std::abs(a.x() - b.x()) < eps && std::abs(a.y() - b.y()) < eps;
}
} // namespace

class TestSmoothing : public QObject
{
    Q_OBJECT
private slots:
    void fewPoints()
    {
        QVERIFY(KSmoothing::BezierControlPoints({}).isEmpty());
        QVERIFY(KSmoothing::BezierControlPoints({QPointF(1, 2)}).isEmpty());
        QVERIFY(KSmoothing::SmoothPath({}).isEmpty());
        const QPainterPath one = KSmoothing::SmoothPath({QPointF(1, 2)});
        QCOMPARE(one.elementCount(), 1);
        QCOMPARE(QPointF(one.elementAt(0)), QPointF(1, 2));
        // Two points: a straight cubic with its controls at the thirds.
        const QVector<QPointF> c = KSmoothing::BezierControlPoints({QPointF(0, 0), QPointF(3, 6)});
        QCOMPARE(c.size(), 2);
        QVERIFY(Near(c[0], QPointF(1, 2)));
        QVERIFY(Near(c[1], QPointF(2, 4)));
    }

    void passesThroughEveryPointWithSmoothJoins_data()
    {
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::newRow("three") << QVector<QPointF>{{0, 0}, {1, 5}, {2, 1}};
        QTest::newRow("zigzag") << QVector<QPointF>{{0, 0}, {1, 10}, {2, -10}, {3, 10}, {4, 0}, {6, 3}};
        QTest::newRow("uneven keys") << QVector<QPointF>{{0, 1}, {0.1, 2}, {5, 2}, {5.5, -3}, {20, 0}};
    }
    void passesThroughEveryPointWithSmoothJoins()
    {
        QFETCH(QVector<QPointF>, points);
        const QVector<QPointF> c = KSmoothing::BezierControlPoints(points);
        // n counts segments: the zigzag row has 6 points, so n = 5, 10 controls and a path of 16
        // elements (one moveTo plus three per cubicTo).
        const int n = points.size() - 1;
        QCOMPARE(c.size(), 2 * n);

        const QPainterPath path = KSmoothing::SmoothPath(points);
        QCOMPARE(path.elementCount(), 1 + 3 * n);
        QCOMPARE(QPointF(path.elementAt(0)), points[0]);
        for (int i = 0; i < n; ++i) {
            QCOMPARE(QPointF(path.elementAt(1 + 3 * i)), c[2 * i]);
            QCOMPARE(QPointF(path.elementAt(2 + 3 * i)), c[2 * i + 1]);
            QCOMPARE(QPointF(path.elementAt(3 + 3 * i)), points[i + 1]);
        }
        // Only inner joints are checked: i stops at n - 2, so points[i + 1] always sits between
        // segment i and segment i + 1.
        for (int i = 0; i + 1 < n; ++i) {
            const QPointF joint = points[i + 1];
            // Equal tangents: the joint is the midpoint of its two controls.
            QVERIFY(Near((c[2 * i + 1] + c[2 * i + 2]) / 2, joint));
            // Equal curvature across the joint.
            QVERIFY(Near(SecondAtEnd(c[2 * i], c[2 * i + 1], joint),
                         SecondAtStart(joint, c[2 * i + 2], c[2 * i + 3]), 1e-7));
        }
        // Natural ends: no curvature at the first and the last point.
        QVERIFY(Near(SecondAtStart(points[0], c[0], c[1]), QPointF(0, 0), 1e-7));
        QVERIFY(Near(SecondAtEnd(c[2 * n - 2], c[2 * n - 1], points[n]), QPointF(0, 0), 1e-7));
    }

    void straightLineStaysStraight()
    {
        QVector<QPointF> points;
        for (int i = 0; i < 7; ++i)
            points << QPointF(i * 10, 3 * i * 10 + 1);
        // The points lie on y = 3x + 1, for example (0, 1), (10, 31) and (20, 61), and every
        // control must stay on that line.
        for (const QPointF& c : KSmoothing::BezierControlPoints(points))
            QVERIFY(std::abs(c.y() - (3 * c.x() + 1)) < 1e-9);
    }
};

KCHART_TEST(TestSmoothing)
#include "tst_smoothing.moc"
