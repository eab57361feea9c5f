#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMap>
#include <QMargins>
#include <QPen>
#include <QPoint>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include "KAxisTicker.h"
#include "KInkColumns.h"
#include "KLayerImage.h"
#include "KTextCache.h"

class KGraph;
class KGraphDatasInterface;

// The self-drawn curve chart: title, value axis, time axis with grid, legend,
// one curve per line of its graph and an optional red mark line, painted into
// a backing pixmap. Left-drag pans, the wheel scrolls the time axis,
// Ctrl + wheel zooms about the cursor, a click selects an axis and tells the
// lines whether they were hit. The data come only through
// KGraphDatasInterface; graphId() is passed to every call unchanged.
class KCurveChart : public QWidget
{
    Q_OBJECT
public:
    explicit KCurveChart(QWidget* parent = nullptr);
    ~KCurveChart() override;

    void setTitle(const QString& title) { mTitle = title; }
    QString title() const { return mTitle; }
    void setGraphId(int id) { mGraphId = id; }
    int graphId() const { return mGraphId; }
    void setFramePen(const QPen& pen) { mFramePen = pen; }
    void setShowLegend(bool show) { mShowLegend = show; }
    bool showLegend() const { return mShowLegend; }
    void setDragEnabled(bool on) { mDragEnabled = on; }
    void setZoomEnabled(bool on) { mZoomEnabled = on; }
    void setScrollEnabled(bool on) { mScrollEnabled = on; }
    void setClickEnabled(bool on) { mClickEnabled = on; }
    QSharedPointer<KAxisTicker> keyTicker() const { return mKeyTicker; }
    QSharedPointer<KAxisTicker> valueTicker() const { return mValueTicker; }

    // Sets the data source; the curves built on an earlier source are dropped.
    void setGraphDatas(QSharedPointer<KGraphDatasInterface> datas);
    QSharedPointer<KGraphDatasInterface> graphDatas() const { return mDatas; }
    // Numbers on the axes with '.' as the decimal point, whatever the system.
    void setLocaleC();
    void setMarkLine(bool show, double key);
    bool markShown() const { return mMarkShown; }
    double markKey() const { return mMarkKey; }
    QVector<QSharedPointer<KAxisTicker>> axisTickers() const;

    void pan(QSize delta, bool wheel);
    void rescaleAxes(bool onlyVisible);
    void rescaleKeyAxis(bool onlyVisible);
    void rescaleValueAxis(bool onlyVisible);

    // Paints the whole chart for the rectangle into the backing image. What
    // lies under the curves (frame, title, axes, legend) is painted once and
    // kept while it stays the same; while only the time axis's ticks and
    // labels move, what lies under them is kept.
    void drawChart(QRect rect);
    // Renders the chart at the given pixel size into an image file (format
    // from the suffix). The widget's own picture and mapping stay as they were.
    bool SaveImageFile(const QString& fileName, QSize size);
    // The chart drawn at that pixel size, as SaveImageFile saves it; a null
    // image for an empty size.
    QImage RenderImage(QSize size);

    // The chart as last painted (32-bit RGB).
    const QImage& chartImage() const { return mImage; }
    QRect plotRect() const { return mPlotRect; }
    // The line renderers of the last paint, by line id.
    QList<int> graphLineIds() const { return mGraphs.keys(); }

signals:
    void mouseLeftButtonClicked(QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    using GraphMap = QMap<int, QSharedPointer<KGraph>>;

    struct LegendEntry
    {
        QString name;
        QColor lineColor;
        double lineWidth;
        int lineStyle;
        QColor pointColor;
        double pointSize;
        int pointType;
        bool operator==(const LegendEntry& o) const
        {
            return name == o.name && lineColor == o.lineColor && lineWidth == o.lineWidth
                && lineStyle == o.lineStyle && pointColor == o.pointColor && pointSize == o.pointSize
                && pointType == o.pointType;
        }
    };
    // Where everything goes for a chart rectangle, and all that decides the
    // pixels under the curves: equal backdrops paint the same pixels.
    struct Backdrop
    {
        QRect rect;
        QRect plot;
        QString title;
        int titleHeight = 0;
        QPen framePen;
        KAxisTicker::Picture valueAxis;
        KAxisTicker::Picture keyAxis;
        bool legendShown = false;
        QVector<LegendEntry> legend;
        bool operator==(const Backdrop& o) const
        {
            return rect == o.rect && plot == o.plot && title == o.title && titleHeight == o.titleHeight
                && framePen == o.framePen && valueAxis == o.valueAxis && keyAxis == o.keyAxis
                && legendShown == o.legendShown && legend == o.legend;
        }
    };

    // Lays the chart out for rect: the plot area, and the axes' ticks and
    // pixel mapping.
    Backdrop layOut(QRect rect);
    // The backdrop in two layers, one over the other: the base (frame,
    // title, value axis, the time axis's edges of the plot), then the time
    // axis's ticks and labels and the legend.
    void paintBase(QPainter* painter, const Backdrop& backdrop);
    // The ticks painted are those of a picture of the time axis (the
    // backdrop's, or some of its ticks), the legend when asked for.
    void paintOverBase(QPainter* painter, const Backdrop& backdrop, const KAxisTicker::Picture& ticks, bool legend);
    // What changed between two pictures of the time axis on the same base:
    // the ticks and sub-ticks that came (a picture of them), where those
    // that went or came ink (moved), and where those in both ink (kept).
    struct TickChange
    {
        KAxisTicker::Picture came;
        QVector<QRect> moved;
        QVector<QRect> kept;
    };
    TickChange tickChange(const KAxisTicker::Picture& old, const KAxisTicker::Picture& now) const;
    // What repainting a picture of one backdrop into one of another on the
    // same base takes: the rectangles to put back from the base, the ticks
    // to paint (a picture of them), whether the legend is painted; clean
    // where nothing that stays lies within those rectangles. And how many
    // rows what moves and what stays cover.
    struct Repaint
    {
        QVector<QRect> rects;
        KAxisTicker::Picture ticks;
        bool legend = false;
        bool clean = false;
        qint64 movedRows = 0;
        qint64 keptRows = 0;
    };
    Repaint repaintBetween(const Backdrop& from, const Backdrop& to);
    // Repaints mImage, painted for old, for the backdrop on the same base
    // (kept in mBase): from the kept backdrop image (brought to the
    // backdrop, or made when there is none) where only some ticks moved
    // (false, and nothing done, where that cannot be); over the base
    // otherwise.
    bool repaintOverBackdrop(const Backdrop& old, const Backdrop& backdrop);
    void repaintOverBase(const Backdrop& old, const Backdrop& backdrop);
    // Whether two backdrops have the same base.
    static bool SameBase(const Backdrop& a, const Backdrop& b);
    // Whether the legend of the chart as painted (old, with the curves'
    // ink mInk) is to be painted again for the backdrop on the same base:
    // it changed, or ticks (where they ink: oldTicks, newTicks) or curves
    // were or will be under it.
    bool legendMoves(const Backdrop& old, const Backdrop& backdrop, const QVector<QRect>& oldTicks,
                     const QVector<QRect>& newTicks);
    // The legend's box, and what its painting may change around it.
    QRect legendBox(const Backdrop& backdrop, int* rowHeight);
    QRect legendInk(const Backdrop& backdrop);
    void paintLegend(QPainter* painter, const Backdrop& backdrop);
    // The curves and the mark line; the line renderers come from (and go
    // back into) graphs. Adds where they painted to ink when given.
    void paintCurves(QPainter* painter, const Backdrop& backdrop, GraphMap& graphs, KInkColumns* ink);
    void rescale(const QSharedPointer<KAxisTicker>& ticker, bool onlyVisible, bool keyAxis);
    void noteModifiers(Qt::KeyboardModifiers modifiers);
    // Whole wheel notches in the accumulated delta; the rest is kept.
    int takeNotches(int& accumulated, int delta);
    // Ctrl or Alt pressed (bHeld) or let go: the chart shows what they choose.
    void noteModifierKey(QKeyEvent* event, bool bHeld);

    bool mPressed = false;
    QPoint mPressPos;
    QPoint mReleasePos;
    QPoint mLastPos;
    bool mCtrlHeld = false;
    bool mAltHeld = false;
    QString mTitle;
    QFont mTitleFont;
    QColor mTitleColor = Qt::black;
    QFont mLegendFont;
    bool mShowLegend = true;
    QColor mLegendTextColor = Qt::black;
    QMargins mMargins{5, 5, 10, 5};
    QPen mFramePen;
    bool mDragEnabled = true;
    bool mZoomEnabled = true;
    bool mScrollEnabled = true;
    bool mClickEnabled = true;
    QSharedPointer<KGraphDatasInterface> mDatas;
    GraphMap mGraphs;
    QImage mImage;
    KLayerImage mBase; // the base of mBackdrop, once it held for two paints
    QImage mBackdropImage; // a chart without its curves on mBase, while its ticks move a few at a time
    Backdrop mKept; // what mBackdropImage shows
    Backdrop mBackdrop;
    KInkColumns mInk; // where the curves inked mImage over mBackdrop
    QRect mPlotRect;
    int mGraphId = 0;
    double mMarkKey = 0.0;
    bool mMarkShown = false;
    QSharedPointer<KAxisTicker> mValueTicker;
    QSharedPointer<KAxisTicker> mKeyTicker;
    int mScrollDelta = 0; // wheel delta short of a whole notch
    int mZoomDelta = 0;
    KTextCache mTexts; // title and legend names
};
