/*
 * Serves a test-built set of chart lines through KGraphDatasInterface and records what the chart
 * asks of it. Each query is answered from the public map of Line entries, keyed by line id; the
 * graph argument is ignored everywhere. GetLineData counts its calls in fetches, and LineClicked
 * logs each click, so tests can check how often data was read and which lines were clicked.
 */
#pragma once
#include <QMap>
#include <QVector>
#include <algorithm>
#include <tuple>

#include "KGraphDatasInterface.h"

// A data source with lines set up by the test.
class FakeDatas : public KGraphDatasInterface
{
public:
    // One line's settings; a default-constructed Line is what value() returns for an unknown id,
    // so a missing line reads as an enabled, drawable, blue line with no points.
    struct Line
    {
        QVector<QPointF> points;
        QColor color = Qt::blue;
        double width = 1.5;
        int curveType = 1;
        int pointType = 0;
        double pointSize = 0.0;
        bool enabled = true;
        bool drawable = true;
        QString name;
    };
    // Keys are the line ids; LineIds returns them in ascending key order, as QMap keeps them.
    QMap<int, Line> lines;
    // Appended in call order; LineClicked always returns true.
    QVector<std::tuple<int, int, bool>> clicks; // (line, graph, hit)
    int fetches = 0;

    bool IsLineDrawable(int line, int) override { return lines.value(line).drawable; }
    int LineCount(int) override { return lines.size(); }
    QVector<int> LineIds(bool, int) override { return lines.keys().toVector(); }
    // Expects points sorted by x. Appends to *points without clearing it and always returns true.
    // lines[line] on a non-const QMap inserts an empty Line for an unknown id, which raises
    // LineCount. Example: x = 0,1,2,3,4 and range (1.5, 2.5) give begin 2 and end 3, widened to 1
    // and 4, so x = 1,2,3 are returned.
    bool GetLineData(int line, int, std::pair<double, double> range, QVector<QPointF>* points) override
    {
        ++fetches;
        const QVector<QPointF>& all = lines[line].points;
        // The range's points and one neighbour on each side.
        const auto less = [](const QPointF& p, double key) { return p.x() < key; };
        int begin = int(std::lower_bound(all.begin(), all.end(), range.first, less) - all.begin());
        int end = int(std::upper_bound(all.begin(), all.end(), range.second,
                                       [](double key, const QPointF& p) { return key < p.x(); })
                      - all.begin());
        begin = std::max(0, begin - 1);
        end = std::min(int(all.size()), end + 1);
        for (int i = begin; i < end; ++i)
            points->append(all[i]);
        return true;
    }
    QString LineName(int line, int) override { return lines.value(line).name; }
    QColor LineColor(int line, int) override { return lines.value(line).color; }
    double LineWidth(int line, int) override { return lines.value(line).width; }
    QColor PointColor(int line, int) override { return lines.value(line).color; }
    double PointSize(int line, int) override { return lines.value(line).pointSize; }
    bool LineClicked(int line, int graph, bool hit) override
    {
        clicks.append({line, graph, hit});
        return true;
    }
    bool IsLineEnabled(int line, int) override { return lines.value(line).enabled; }
    // Takes the first and last x, so it relies on the points being sorted; an empty line gives (0,
    // 0).
    std::pair<double, double> KeyRange(int line, int) override
    {
        const QVector<QPointF>& p = lines[line].points;
        return p.isEmpty() ? std::make_pair(0.0, 0.0) : std::make_pair(p.first().x(), p.last().x());
    }
    std::pair<double, double> ValueRange(int line, int) override
    {
        const QVector<QPointF>& p = lines[line].points;
        if (p.isEmpty())
            return {0.0, 0.0};
        const auto mm = std::minmax_element(p.begin(), p.end(),
                                            [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        return {mm.first->y(), mm.second->y()};
    }
    int CurveType(int line, int) override { return lines.value(line).curveType; }
    int PointType(int line, int) override { return lines.value(line).pointType; }
};
