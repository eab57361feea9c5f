#pragma once
#include <QFont>
#include <QLocale>
#include <QMargins>
#include <QObject>
#include <QPen>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>
#include <optional>
#include <utility>

#include "KPaintMemo.h"
#include "KTextCache.h"

class QMouseEvent;
class QPainter;
class QWidget;

// One axis of the self-drawn curve chart: the visible range, the ticks,
// sub-ticks and labels for it, the mapping between axis coordinates and plot
// pixels, the drawing of frame, grid, marks and labels, and zoom, pan and
// selection by clicks.
//
// Type 1 is the horizontal key axis (labels below the plot), type 2 the
// vertical value axis (labels left of the plot).
class KAxisTicker : public QObject
{
    Q_OBJECT
public:
    using Range = std::pair<double, double>;

    enum AxisType { KeyAxis = 1, ValueAxis = 2 };

    // Ranges whose size lies outside these bounds (or that are not finite)
    // cannot be ticked with doubles and are refused by the range rule.
    static constexpr double kMinRangeSize = 1e-280;
    static constexpr double kMaxRangeSize = 1e250;
    // Upper bound of the wanted number of tick intervals, and of the number of
    // ticks one generation produces.
    static constexpr int kMaxTickCount = 1000;
    static constexpr int kMaxGeneratedTicks = 10000;

    KAxisTicker(int axisType, QWidget* owner);
    ~KAxisTicker() override;

    Range range() const { return mRange; }
    void setRange(Range newRange);

    // Lays the axis out for the plot (ticks, labels, pixel mapping), then
    // paints it: layout() and paint().
    virtual void draw(QPainter* painter, QRect plotRect, QRect chartRect);
    // Generates the ticks and labels for the range, then places them.
    void layout(QRect plotRect, QRect chartRect);
    // Places the ticks and labels generated last (labelSize() generates
    // them) on the plot and sets the pixel mapping.
    void place(QRect plotRect, QRect chartRect);
    void paint(QPainter* painter);
    // What paint() puts on the chart after the last layout(), in whole
    // pixels: equal pictures paint the same pixels, so a chart can keep one
    // painted before.
    struct Picture
    {
        struct Tick
        {
            int pixel = 0;       // grid line and tick marks
            bool origin = false; // the grid line at the tick origin is solid
            bool labelled = false;
            QString label;
            QRect labelBox;
            bool operator==(const Tick& o) const
            {
                return pixel == o.pixel && origin == o.origin && labelled == o.labelled && label == o.label
                    && labelBox == o.labelBox;
            }
        };
        bool empty = false; // no room to draw
        QRect plotRect;
        QRect chartRect;
        bool selected = false;
        QVector<Tick> ticks;
        QVector<int> subTicks;
        bool operator==(const Picture& o) const
        {
            return empty == o.empty && plotRect == o.plotRect && chartRect == o.chartRect && selected == o.selected
                && ticks == o.ticks && subTicks == o.subTicks;
        }
        bool operator!=(const Picture& o) const { return !(*this == o); }
    };
    const Picture& picture() const { return mPicture; }
    // paint() in two parts, one after the other: the plot's edges along this
    // axis, which stay where they are while the range moves, then the ticks
    // (grid lines, marks, labels, sub-tick marks), which move with it. The
    // ticks are those of a picture of this axis (picture(), or some of its
    // ticks and sub-ticks).
    void paintEdges(QPainter* painter);
    void paintTicks(QPainter* painter, const Picture& picture);
    // Rectangles (chart coordinates) that hold every pixel paintTicks()
    // changes for the picture, a picture of this axis.
    void tickInk(const Picture& picture, QVector<QRect>& rects) const;
    // Those of a tick's grid line (with its marks), a mark (of a sub-tick)
    // at the near or far side, and a label.
    QRect lineInk(const Picture& picture, int at) const;
    QRect markInk(const Picture& picture, int at, int length, bool far) const;
    QRect labelInk(const Picture::Tick& tick) const;
    virtual void generate(const Range& range, const QLocale& locale, QChar formatChar, int precision,
                          QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* labels);

    // The tick mathematics; each step is public so that it can be checked alone.
    virtual double getTickStep(const Range& range);
    virtual double cleanMantissa(double input) const;
    // On a short value axis whose step leaves one tick in the range: the
    // lowest and highest multiples of a rounder step below it that lie in
    // the range with room for both labels, and that step. False where there
    // are none.
    bool twoRoundTicks(const Range& range, double& step, double& low, double& high) const;
    virtual double getMantissa(double input, double* magnitude = nullptr) const;
    virtual double pickClosest(double target, const QVector<double>& candidates) const;
    virtual QVector<double> createTickVector(double tickStep, const Range& range);
    virtual void trimTicks(const Range& range, QVector<double>& ticks, bool keepOneOutlier) const;
    virtual QVector<double> createSubTickVector(int subTickCount, const QVector<double>& ticks);
    virtual int getSubTickCount(double tickStep);
    virtual QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale& locale,
                                               QChar formatChar, int precision);
    virtual QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision);
    // The decimals a tick step has (0.25: two, 5: none), at most 15.
    static int stepDecimals(double tickStep);
    QChar numberFormat() const { return mNumberFormat; }
    int numberPrecision() const { return mNumberPrecision; }

    virtual Range scaleRange(const Range& range, double factor, double center) const;
    virtual void zoom(bool zoomIn, int x, int y);
    virtual void pan(QSize delta);
    virtual void moveRange(int pixels);
    virtual double pixelToCoord(double pixel) const;
    virtual double pixelToCoord(int pixel) const;
    virtual double coordToPixel(double value) const;
    virtual void setTickOrigin(double origin);
    virtual void setTickCount(int count);
    virtual int axisType() const;
    virtual QSize labelSize();
    virtual bool hitTest(int x, int y);
    virtual void MouseClickedEvent(QMouseEvent* event);

    int tickCount() const { return mTickCount; }
    // The value axis's length in pixels: a short axis takes fewer tick
    // intervals than tickCount(), as many as have room for their labels
    // without overlapping (at least one).
    void setTickRoom(int pixels);
    int tickRoom() const { return mTickRoom; }
    double tickOrigin() const { return mTickOrigin; }
    void setTickLabels(bool on) { mTickLabels = on; }
    bool tickLabels() const { return mTickLabels; }
    void setSubTicks(bool on) { mSubTicksOn = on; }
    bool subTicks() const { return mSubTicksOn; }
    // The labels' notation as QLocale::toString takes it. Fixed notation
    // ('f') shows at least `precision` decimals, more where the tick step
    // needs them (0.00025 apart: five).
    void setNumberFormat(QChar formatChar, int precision)
    {
        mNumberFormat = formatChar;
        mNumberPrecision = precision;
    }
    bool selected() const { return mSelected; }
    void setSelected(bool on) { mSelected = on; }
    double scale() const { return mScale; }
    QRect plotRect() const { return mPlotRect; }
    // The pixel mapping of the last draw, to be put back after drawing
    // elsewhere (an image of another size).
    struct Mapping
    {
        QRect plotRect;
        double scale;
    };
    Mapping mapping() const { return {mPlotRect, mScale}; }
    // coordToPixel as a plain linear function, for mapping many points:
    // pixel = pixel0 + (value - origin) * factor.
    struct LinearMap
    {
        double origin;
        double pixel0;
        double factor;
        double operator()(double value) const { return pixel0 + (value - origin) * factor; }
    };
    LinearMap linearMap() const
    {
        if (mAxisType == KeyAxis)
            return {mRange.first, double(mPlotRect.left()), mScale};
        if (mAxisType == ValueAxis)
            return {mRange.second, double(mPlotRect.top()), -mScale};
        return {0.0, 0.0, 0.0};
    }
    void setMapping(const Mapping& m)
    {
        mPlotRect = m.plotRect;
        mScale = m.scale;
    }

    // What the last generation produced.
    const QVector<double>& ticks() const { return mTicks; }
    const QVector<double>& subTickVector() const { return mSubTicks; }
    const QVector<QString>& labels() const { return mLabels; }

    const QPen& axisPen() const { return mAxisPen; }
    const QPen& selectedPen() const { return mSelectedPen; }
    const QPen& gridPen() const { return mGridPen; }
    const QFont& labelFont() const { return mLabelFont; }
    const QFont& selectedLabelFont() const { return mSelectedLabelFont; }

signals:
    void rangeChanged(std::pair<double, double> newRange);
    void rangeChanged(std::pair<double, double> newRange, std::pair<double, double> oldRange);

protected:
    // The range rule shared by every range change.
    void applyRange(double a, double b);
    QLocale ownerLocale() const;
    // Generates into the ticker's own vectors, as the label area and drawing
    // do; again only when the range or a setting changed.
    void generateOwn();
    // To be called by a setting of a derived ticker that changes its ticks
    // or labels.
    void settingsChanged();
    QRect labelBox(const QFont& font, const QString& label);
    // What paint(), paintEdges() and paintTicks() paint.
    enum Parts { Edges = 1, Ticks = 2 };
    void paintParts(QPainter* painter, const Picture& picture, int parts);

    int mAxisType;
    int mTickCount = 4;
    int mTickRoom = kMaxTickCount; // intervals the axis has room for
    double mTightRoom = kMaxTickCount; // the same with labels packed closest
    double mTickOrigin = 0.0;
    Range mRange{0.0, 20.0};
    QChar mNumberFormat = QLatin1Char('g');
    int mNumberPrecision = 6;
    QVector<double> mTicks;
    int mTickLength = 5;
    QVector<QString> mLabels;
    QFont mLabelFont;
    QFont mSelectedLabelFont;
    bool mTickLabels = true;
    QMargins mLabelMargins;
    QVector<double> mSubTicks;
    bool mSubTicksOn = true;
    int mSubTickLength = 2;
    double mScale = 1.0;
    double mZoomBase = 0.85;
    bool mSelected = false;
    QRect mPlotRect;
    Picture mPicture; // of the last layout()
    // What the ticks, sub-ticks and labels were last generated from.
    struct Generation
    {
        Range range;
        QLocale locale;
        QChar format;
        int precision;
        int tickCount;
        int tickRoom;
        double tightRoom;
        double tickOrigin;
        bool subTicks;
        bool labels;
        int settings;
        bool operator==(const Generation& o) const
        {
            return range == o.range && locale == o.locale && format == o.format && precision == o.precision
                && tickCount == o.tickCount && tickRoom == o.tickRoom && tightRoom == o.tightRoom && tickOrigin == o.tickOrigin
                && subTicks == o.subTicks && labels == o.labels && settings == o.settings;
        }
    };
    std::optional<Generation> mGenerated;
    int mSettings = 0; // counts changes of a derived ticker's settings
    QPen mAxisPen;
    QPen mSelectedPen;
    QPen mGridPen;
    QWidget* mOwner;
    KTextCache mTexts; // the labels' layouts
    KPaintMemo mMemo; // what the ticks' pieces painted
};
