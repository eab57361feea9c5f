#pragma once
#include <QColor>
#include <QPointF>
#include <QString>
#include <QVector>
#include <cmath>
#include <utility>

// The pixel columns of a chart's key axis: a key lies at pixel
// pixel0 + (key - origin) * factor, in the column of that pixel truncated
// toward zero. The chart maps its points with Pixel() too, so a source that
// sorts keys into columns with Column() sees the columns the chart sees.
struct KKeyColumns
{
    double origin = 0.0;
    double pixel0 = 0.0;
    double factor = 0.0;

    double Pixel(double key) const { return pixel0 + (key - origin) * factor; }
    double Column(double key) const { return std::trunc(Pixel(key)); }
};

// The data source of a curve chart. A chart passes its graph id unchanged to
// every call; a line is one curve inside a graph, identified by an id from
// LineIds. Keys are the values on the horizontal axis (seconds of the test
// here), values those on the vertical axis, in the unit the source shows.
class KGraphDatasInterface
{
public:
    virtual ~KGraphDatasInterface() = default;

    // False: the line is skipped entirely (not drawn, not hit-tested).
    virtual bool IsLineDrawable(int iLine, int iGraph) = 0;
    // Number of lines of a graph (not called by the charts).
    virtual int LineCount(int iGraph) = 0;
    // Ids of the lines of a graph; empty when the graph has none.
    virtual QVector<int> LineIds(bool bOnlyVisible, int iGraph) = 0;
    // Appends the points to draw for keyRange (lower, upper), in ascending key
    // order, to *pPoints (empty on entry). The result is not looked at.
    virtual bool GetLineData(int iLine, int iGraph, std::pair<double, double> keyRange,
                             QVector<QPointF>* pPoints) = 0;
    // GetLineData for a chart that draws dense data reduced per pixel column
    // (first, lowest, highest and last point of each column). A source may
    // give only what this reduction keeps: of every column of the given key
    // columns the first point, the first with the smallest value, the first
    // with the largest value and the last, each once, in ascending key
    // order; the chart then draws them as they come. *pCount receives the
    // number of points GetLineData gives for the range, which decides
    // whether the chart reduces at all (fewer points than that are taken as
    // thinned). The default gives GetLineData's points.
    virtual bool GetLineDataColumns(int iLine, int iGraph, std::pair<double, double> keyRange,
                                    const KKeyColumns& columns, QVector<QPointF>* pPoints, int* pCount)
    {
        Q_UNUSED(columns)
        const int before = pPoints->size();
        const bool result = GetLineData(iLine, iGraph, keyRange, pPoints);
        if (pCount)
            *pCount = pPoints->size() - before;
        return result;
    }
    // Legend text.
    virtual QString LineName(int iLine, int iGraph) { Q_UNUSED(iLine) Q_UNUSED(iGraph) return QString(); }
    // The pen of the curve; the colour also identifies the line in a click test.
    virtual QColor LineColor(int iLine, int iGraph) = 0;
    virtual double LineWidth(int iLine, int iGraph) { Q_UNUSED(iLine) Q_UNUSED(iGraph) return 1.0; }
    // A Qt::PenStyle value.
    virtual int LineStyle(int iLine, int iGraph) { Q_UNUSED(iLine) Q_UNUSED(iGraph) return 1; }
    // The pen of each point when PointType is 1 (the size is the pen width).
    virtual QColor PointColor(int iLine, int iGraph) = 0;
    virtual double PointSize(int iLine, int iGraph) { Q_UNUSED(iLine) Q_UNUSED(iGraph) return 3.0; }
    // An alternative style a source may return while IsCustomStyle is true.
    virtual QColor CustomLineColor(int iLine, int iGraph) { Q_UNUSED(iLine) Q_UNUSED(iGraph) return QColor(Qt::blue); }
    virtual double CustomLineWidth(int iLine, int iGraph) { Q_UNUSED(iLine) Q_UNUSED(iGraph) return 2.0; }
    virtual int CustomLineStyle(int iLine, int iGraph) { Q_UNUSED(iLine) Q_UNUSED(iGraph) return 1; }
    virtual QColor CustomPointColor(int iLine, int iGraph) { Q_UNUSED(iLine) Q_UNUSED(iGraph) return QColor(Qt::blue); }
    virtual double CustomPointSize(int iLine, int iGraph) { Q_UNUSED(iLine) Q_UNUSED(iGraph) return 4.0; }
    virtual bool IsCustomStyle(int iLine, int iGraph) { Q_UNUSED(iLine) Q_UNUSED(iGraph) return false; }
    // Tells the line whether a left click hit it. The result is not looked at.
    virtual bool LineClicked(int iLine, int iGraph, bool bHit) = 0;
    // False: the line's image is cleared; the legend still lists it.
    virtual bool IsLineEnabled(int iLine, int iGraph) { Q_UNUSED(iLine) Q_UNUSED(iGraph) return true; }
    // Key and value spans of the line's data for automatic scaling;
    // exactly (0, 0) means "no data".
    virtual std::pair<double, double> KeyRange(int iLine, int iGraph) = 0;
    virtual std::pair<double, double> ValueRange(int iLine, int iGraph) = 0;
    // 0 no curve, 1 polyline, 2 smooth cubic curve.
    virtual int CurveType(int iLine, int iGraph) { Q_UNUSED(iLine) Q_UNUSED(iGraph) return 2; }
    // 1 draws every point, anything else none.
    virtual int PointType(int iLine, int iGraph) { Q_UNUSED(iLine) Q_UNUSED(iGraph) return 1; }
};
