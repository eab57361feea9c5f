/*
 * Turns an axis's visible range into tick positions, sub-ticks and labels, maps axis values to
 * plot pixels and back, and paints frame edges, grid lines, marks and labels onto a chart. Every
 * range change from setRange, zoom or panning passes through applyRange, which refuses unusable
 * ranges and rescales the pixel mapping at once. Drawing runs in stages: layout() regenerates the
 * ticks only when a Generation snapshot of range and settings differs from the last one. place()
 * then fixes the pixel mapping and records every piece in whole pixels in a Picture, and
 * paintParts() paints from that Picture, piece by piece, through the paint memo. Clicks select the
 * axis through hitTest, which measures the labels and so may generate them first.
 */
#include "KAxisTicker.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Square caps and bevel joins; the ink rectangles further down allow for caps reaching past the
// ends of lines.
QPen MakePen(const QColor& color, double width, Qt::PenStyle style)
{
    return QPen(QBrush(color, Qt::SolidPattern), width, style, Qt::SquareCap, Qt::BevelJoin);
}

QFont MakeFont(bool bold)
{
    QFont font(QStringLiteral("SimSun"), 9);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// Largest magnitude a tick index may have so that it fits a 64-bit integer.
constexpr double kMaxTickIndex = 4.0e18;

} // namespace

// The label margins put 3 pixels between a label and the plot: above key-axis labels, which sit
// below the plot, and right of value-axis labels, which sit left of it. Selection shows as a bold
// font and a 2-pixel blue pen.
KAxisTicker::KAxisTicker(int axisType, QWidget* owner)
    : QObject(nullptr)
    , mAxisType(axisType)
    , mLabelFont(MakeFont(false))
    , mSelectedLabelFont(MakeFont(true))
    , mLabelMargins(axisType == KeyAxis ? QMargins(0, 3, 0, 0) : QMargins(0, 0, 3, 0))
    , mAxisPen(MakePen(Qt::black, 1.0, Qt::SolidLine))
    , mSelectedPen(MakePen(Qt::blue, 2.0, Qt::SolidLine))
    , mGridPen(MakePen(Qt::black, 0.5, Qt::DotLine))
    , mOwner(owner)
{
}

KAxisTicker::~KAxisTicker() = default;

// Takes the same path as zoom and pan, so an explicit range obeys the same rules; the pair may
// come in either order.
void KAxisTicker::setRange(Range newRange)
{
    applyRange(newRange.first, newRange.second);
}

// A zero-width range or the current range returns quietly, so neither emits a signal.
void KAxisTicker::applyRange(double a, double b)
{
    if (a == b)
        return;
    if (a == mRange.first && b == mRange.second)
        return;
    // A range that doubles cannot tick (not finite, or too small or too large
    // a span) is refused, so zooming on and on can never break the axis.
    if (!std::isfinite(a) || !std::isfinite(b))
        return;
    // Example: a range from 0 to 1e-300 is refused as narrower than kMinRangeSize.
    const double size = std::abs(b - a);
    if (!(size >= kMinRangeSize && size <= kMaxRangeSize))
        return;
    const Range oldRange = mRange;
    // Stored low to high whatever order a and b came in. With the old span kept, the scale update
    // works out: going from 20 units to 10 doubles the pixels per unit, so the plot still spans
    // the new range.
    mRange = Range(std::min(a, b), std::max(a, b));
    // Keep the pixel mapping true to the plot until the next draw, so that
    // several steps between two paints (wheel notches) stay where they point.
    mScale *= (oldRange.second - oldRange.first) / (mRange.second - mRange.first);
    // Both overloads fire, the one without the old range first.
    emit rangeChanged(mRange);
    emit rangeChanged(mRange, oldRange);
}

// ---------------------------------------------------------------- tick maths

double KAxisTicker::getTickStep(const Range& range)
{
    const double size = range.second - range.first;
    // Aims at min(tickCount, tickRoom) intervals. Example: range 0 to 20, four ticks and a room of
    // 3 give 20 / 3 ≈ 6.67, which cleanMantissa turns into 5.
    const double exactStep = size / (std::min(mTickCount, mTickRoom) + 1e-10);
    double step = cleanMantissa(exactStep);
    // The nearest nice step may be the smaller one, with more intervals than
    // the axis has room for: then the next nice steps up.
    // (The mantissa of an exact power of ten may come out as 10.)
    static const double kNice[] = {1.0, 2.0, 2.5, 5.0, 10.0, 20.0};
    // Continuing the example: 20 / 5 = 4 intervals exceed the room of 3, so the next nice value
    // above mantissa 5 is taken, 10, leaving 2 intervals and ending the loop. Searching up to
    // end() - 1 keeps the result dereferenceable: a mantissa of 10 lands on 20. While tickRoom is
    // unset it stays at kMaxTickCount and the loop does not run.
    for (int i = 0; i < 64 && mTickRoom < kMaxTickCount && step > 0.0 && std::isfinite(step)
                    && size / step > mTickRoom * (1 + 1e-9);
         ++i) {
        double magnitude = 1.0;
        const double mantissa = getMantissa(step, &magnitude);
        step = *std::upper_bound(std::begin(kNice), std::end(kNice) - 1, mantissa * (1 + 1e-9)) * magnitude;
    }
    return step;
}

bool KAxisTicker::twoRoundTicks(const Range& range, double& step, double& low, double& high) const
{
    // Only a short value axis, where the step leaves a single tick inside
    // the range, which says nothing about the scale.
    const double size = range.second - range.first;
    // Also false while tickRoom is unset (still kMaxTickCount), for a step that is not positive
    // and finite, or for a range without width.
    if (mTickRoom >= kMaxTickCount || !(step > 0.0) || !std::isfinite(step) || !(size > 0.0))
        return false;
    // Indices of the first and last multiple of q, counted from the tick origin, inside the range,
    // with a small tolerance so a value on an end still counts; false where an index would not fit
    // a 64-bit integer.
    const auto multiples = [&](double q, double& lo, double& hi) {
        lo = std::ceil((range.first - mTickOrigin) / q - 1e-9);
        hi = std::floor((range.second - mTickOrigin) / q + 1e-9);
        return std::abs(lo) < kMaxTickIndex && std::abs(hi) < kMaxTickIndex;
    };
    double lo = 0.0;
    double hi = 0.0;
    // Two or more multiples of the normal step already lie inside, so the regular ticks serve.
    if (!multiples(step, lo, hi) || hi - lo >= 1.0)
        return false;
    // The roundest values, multiples of the next nice steps down, of which
    // two lie in the range at least a label's height apart: the lowest and
    // the highest of them.
    static const double kNice[] = {1.0, 2.0, 2.5, 5.0};
    double q = step;
    for (int i = 0; i < 12; ++i) {
        double magnitude = 1.0;
        const double mantissa = getMantissa(q, &magnitude);
        const double* at = std::lower_bound(std::begin(kNice), std::end(kNice), mantissa * (1 - 1e-9));
        // Steps down the nice values within one magnitude: mantissa 5 goes to 2.5, 2.5 to 2, 2 to
        // 1, and 1 to 0.5.
        q = (at == std::begin(kNice) ? 0.5 : *(at - 1)) * magnitude;
        if (!multiples(q, lo, hi))
            return false;
        // Two round values too close for their labels: rounder ones further
        // apart, multiples of a smaller step.
        if (hi - lo >= 1.0 && (hi - lo) * q * mTightRoom >= size * (1 - 1e-9)) {
            // Example: step 5, range 1.2 to 7.9, origin 0: only 5 lies inside. q = 2.5 gives
            // indices 1 to 3; with a tight room of 2, 2 × 2.5 × 2 = 10 ≥ 6.7, so the ticks become
            // 2.5 and 7.5 and the step 2.5. The test means the two values are at least a label's
            // height plus a pixel apart on screen.
            low = mTickOrigin + lo * q;
            high = mTickOrigin + hi * q;
            step = q;
            return true;
        }
    }
    return false;
}

// Example: 0.0031 has mantissa 3.1 and magnitude 0.001; 3.1 lies between 2.5 and 5 and nearer 2.5,
// giving 0.0025.
double KAxisTicker::cleanMantissa(double input) const
{
    double magnitude = 1.0;
    const double mantissa = getMantissa(input, &magnitude);
    return pickClosest(mantissa, {1.0, 2.0, 2.5, 5.0, 10.0}) * magnitude;
}

double KAxisTicker::getMantissa(double input, double* magnitude) const
{
    // For a positive input: 250 gives log10 ≈ 2.4, magnitude 100 and mantissa 2.5.
    const double mag = std::pow(10.0, std::floor(std::log(input) / std::log(10.0)));
    if (magnitude)
        *magnitude = mag;
    return input / mag;
}

// Candidates must be sorted ascending, as lower_bound needs. A target past either end clamps to
// that end's candidate; between two, the lower wins only when strictly nearer, so a tie goes up.
double KAxisTicker::pickClosest(double target, const QVector<double>& candidates) const
{
    if (candidates.isEmpty())
        return target;
    if (candidates.size() == 1)
        return candidates.first();
    const auto it = std::lower_bound(candidates.constBegin(), candidates.constEnd(), target);
    if (it == candidates.constEnd())
        return candidates.last();
    if (it == candidates.constBegin())
        return *it;
    const double predecessor = *(it - 1);
    return target - predecessor < *it - target ? predecessor : *it;
}

QVector<double> KAxisTicker::createTickVector(double tickStep, const Range& range)
{
    QVector<double> result;
    if (!(tickStep > 0.0) || !std::isfinite(tickStep))
        return result;
    // Floor and ceil include one tick at or below the range's start and one at or above its end,
    // which the outlier trim relies on. Example: origin 0, step 5, range 3 to 22 gives indices 0
    // to 5, ticks 0 to 25.
    const double firstIndex = std::floor((range.first - mTickOrigin) / tickStep);
    const double lastIndex = std::ceil((range.second - mTickOrigin) / tickStep);
    if (!(std::abs(firstIndex) < kMaxTickIndex) || !(std::abs(lastIndex) < kMaxTickIndex))
        return result;
    const qint64 first = static_cast<qint64>(firstIndex);
    const qint64 last = static_cast<qint64>(lastIndex);
    const qint64 count = std::max<qint64>(0, last - first + 1);
    // More than kMaxGeneratedTicks ticks would be needed: the result stays empty.
    if (count > kMaxGeneratedTicks)
        return result;
    result.reserve(static_cast<int>(count));
    // Each tick comes from its own index rather than from adding the step repeatedly, so rounding
    // errors do not build up along the axis.
    for (qint64 i = 0; i < count; ++i)
        result.append(mTickOrigin + static_cast<double>(first + i) * tickStep);
    return result;
}

// Finds the first tick at or above the range's start and the last at or below its end;
// keepOneOutlier keeps one more on each side. Ticks 0 to 25 in steps of 5 over range 3 to 22 stay
// whole with outliers and become 5 to 20 without.
void KAxisTicker::trimTicks(const Range& range, QVector<double>& ticks, bool keepOneOutlier) const
{
    int low = -1;
    for (int i = 0; i < ticks.size(); ++i) {
        if (ticks[i] >= range.first) {
            low = i;
            break;
        }
    }
    int high = -1;
    for (int i = ticks.size() - 1; i >= 0; --i) {
        if (ticks[i] <= range.second) {
            high = i;
            break;
        }
    }
    // Every tick lies below the start, or every tick above the end.
    if (low < 0 || high < 0) {
        ticks.clear();
        return;
    }
    const int trimFront = std::max(0, low - (keepOneOutlier ? 1 : 0));
    const int trimBack = std::max(0, ticks.size() - (keepOneOutlier ? 2 : 1) - high);
    if (trimFront > 0 || trimBack > 0)
        ticks = ticks.mid(trimFront, ticks.size() - trimFront - trimBack);
}

// Splits each interval between neighbouring ticks evenly: three sub-ticks between 0 and 5 fall at
// 1.25, 2.5 and 3.75. Fewer than two ticks give none.
QVector<double> KAxisTicker::createSubTickVector(int subTickCount, const QVector<double>& ticks)
{
    QVector<double> result;
    if (subTickCount <= 0 || ticks.size() < 2)
        return result;
    result.reserve((ticks.size() - 1) * subTickCount);
    for (int i = 1; i < ticks.size(); ++i) {
        const double subStep = (ticks[i] - ticks[i - 1]) / (subTickCount + 1);
        for (int k = 1; k <= subTickCount; ++k)
            result.append(ticks[i - 1] + k * subStep);
    }
    return result;
}

int KAxisTicker::getSubTickCount(double tickStep)
{
    double intPart = 0.0;
    // The step's mantissa counts as whole or as a half when within 0.01 of one (4.995 counts as
    // 5). Example: step 2.5 has whole part 2 and fraction 0.5, so halfCounts[1] gives 4 sub-ticks.
    // Any other mantissa gets a single sub-tick.
    const double fracPart = std::modf(getMantissa(tickStep), &intPart);
    const double epsilon = 0.01;
    int n = static_cast<int>(intPart);
    if (fracPart < epsilon || 1.0 - fracPart < epsilon) {
        if (1.0 - fracPart < epsilon)
            ++n;
        static const int integerCounts[] = {4, 3, 2, 3, 4, 2, 6, 3, 2};
        if (n >= 1 && n <= 9)
            return integerCounts[n - 1];
    } else if (std::abs(fracPart - 0.5) < epsilon) {
        static const int halfCounts[] = {2, 4, 4, 2, 4, 4, 2, 4, 4};
        if (n >= 1 && n <= 9)
            return halfCounts[n - 1];
    }
    return 1;
}

QVector<QString> KAxisTicker::createLabelVector(const QVector<double>& ticks, const QLocale& locale,
                                                QChar formatChar, int precision)
{
    QVector<QString> result;
    result.reserve(ticks.size());
    for (double tick : ticks)
        result.append(getTickLabel(tick, locale, formatChar, precision));
    return result;
}

QString KAxisTicker::getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision)
{
    return locale.toString(tick, formatChar.toLatin1(), precision);
}

void KAxisTicker::generate(const Range& range, const QLocale& locale, QChar formatChar, int precision,
                           QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* labels)
{
    // twoRoundTicks may lower this step, and the lowered step then also sets the sub-tick count
    // and the label decimals.
    double tickStep = getTickStep(range);
    double low = 0.0;
    double high = 0.0;
    if (twoRoundTicks(range, tickStep, low, high)) {
        ticks = {low, high};
    } else {
        ticks = createTickVector(tickStep, range);
    }
    // The first trim keeps one tick beyond each end, so sub-ticks also fill the intervals that
    // straddle the range's ends; the sub-ticks, then the ticks, are then trimmed to the range
    // itself.
    trimTicks(range, ticks, true);
    if (subTicks) {
        if (!ticks.isEmpty()) {
            *subTicks = createSubTickVector(getSubTickCount(tickStep), ticks);
            trimTicks(range, *subTicks, false);
        } else {
            subTicks->clear();
        }
    }
    trimTicks(range, ticks, false);
    // Fixed notation shows at least the decimals asked for, and as many as
    // the tick step needs: labels of neighbouring ticks never round to the
    // same text.
    if (formatChar == QLatin1Char('f'))
        precision = std::max(precision, stepDecimals(tickStep));
    if (labels)
        *labels = createLabelVector(ticks, locale, formatChar, precision);
}

int KAxisTicker::stepDecimals(double tickStep)
{
    constexpr int kMaxDecimals = 15;
    if (!(tickStep > 0.0) || !std::isfinite(tickStep))
        return 0;
    double scaled = tickStep;
    for (int decimals = 0; decimals < kMaxDecimals; ++decimals) {
        // A relative tolerance lets inexact binary fractions pass: 0.05 becomes 0.5, then about 5,
        // and gives 2.
        if (std::abs(scaled - std::round(scaled)) <= 1e-9 * scaled)
            return decimals;
        scaled *= 10.0;
    }
    return kMaxDecimals;
}

// ------------------------------------------------------------ range changes

KAxisTicker::Range KAxisTicker::scaleRange(const Range& range, double factor, double center) const
{
    // The center maps to itself, so the value under the cursor stays put: range 0 to 20 around 10
    // with factor 0.85 gives 1.5 to 18.5.
    const double a = (range.first - center) * factor + center;
    const double b = (range.second - center) * factor + center;
    return b > a ? Range(a, b) : Range(b, a);
}

void KAxisTicker::zoom(bool zoomIn, int x, int y)
{
    // A base below one narrows the range when zooming in; zooming out divides by it, so one step
    // in and one out cancel in span. Axes of any other type ignore the zoom.
    const double factor = zoomIn ? mZoomBase : 1.0 / mZoomBase;
    double center = 0.0;
    if (mAxisType == KeyAxis)
        center = pixelToCoord(x);
    else if (mAxisType == ValueAxis)
        center = pixelToCoord(y);
    else
        return;
    const Range candidate = scaleRange(mRange, factor, center);
    applyRange(candidate.first, candidate.second);
}

void KAxisTicker::pan(QSize delta)
{
    // Only the part of the drag along this axis moves it.
    if (mAxisType == KeyAxis)
        moveRange(delta.width());
    else if (mAxisType == ValueAxis)
        moveRange(delta.height());
}

void KAxisTicker::moveRange(int pixels)
{
    // Key-axis pixels grow rightwards with the values and value-axis pixels grow downwards against
    // them, so the opposite signs make the plotted data follow the drag on both axes. A zero
    // scale, from a plot without room at the last place(), leaves the range alone.
    const double d = mAxisType == KeyAxis ? -static_cast<double>(pixels) : static_cast<double>(pixels);
    if (mScale == 0.0)
        return;
    applyRange(mRange.first + d / mScale, mRange.second + d / mScale);
}

// ----------------------------------------------------------- pixel mapping

double KAxisTicker::pixelToCoord(double pixel) const
{
    // With no room at the last place() the mapping has no inverse, and every pixel gives 0.
    if (mScale == 0.0)
        return 0.0;
    if (mAxisType == KeyAxis)
        return (pixel - mPlotRect.left()) / mScale + mRange.first;
    if (mAxisType == ValueAxis)
        return mRange.second - (pixel - mPlotRect.top()) / mScale;
    return 0.0;
}

double KAxisTicker::pixelToCoord(int pixel) const
{
    return pixelToCoord(static_cast<double>(pixel));
}

double KAxisTicker::coordToPixel(double value) const
{
    if (mAxisType == KeyAxis)
        return mPlotRect.left() + (value - mRange.first) * mScale;
    // The value axis runs downwards from the range's end at the plot's top row.
    if (mAxisType == ValueAxis)
        return mPlotRect.top() + (mRange.second - value) * mScale;
    return 0.0;
}

void KAxisTicker::setTickOrigin(double origin)
{
    // A non-finite origin is ignored, so tick positions stay computable.
    if (std::isfinite(origin))
        mTickOrigin = origin;
}

void KAxisTicker::setTickRoom(int pixels)
{
    // A label's height and half again between two labels; at the closest,
    // a label's height and a pixel.
    const int labelHeight = labelBox(mLabelFont, QStringLiteral("0")).height();
    // Example: labels 14 pixels high on 300 pixels allow 300 / 21 = 14 intervals, and 300 / 15 =
    // 20 packed closest; both stay at least 1.
    mTickRoom = std::max(1, pixels / std::max(1, labelHeight * 3 / 2));
    mTightRoom = std::max(1.0, double(pixels) / std::max(1, labelHeight + 1));
}

void KAxisTicker::setTickCount(int count)
{
    if (count <= 0) {
        qDebug() << Q_FUNC_INFO << "tick count must be greater than zero:" << count;
        return;
    }
    // Counts above kMaxTickCount are clamped to it.
    mTickCount = std::min(count, kMaxTickCount);
}

int KAxisTicker::axisType() const
{
    return mAxisType;
}

// ------------------------------------------------------------------ drawing

QLocale KAxisTicker::ownerLocale() const
{
    return mOwner ? mOwner->locale() : QLocale();
}

void KAxisTicker::generateOwn()
{
    // A chart lays its axes out at every paint; an axis whose range and
    // settings stay the same (the value axis while the time axis follows
    // the newest sample) keeps what it generated.
    const Generation now{mRange,      ownerLocale(), mNumberFormat, mNumberPrecision, mTickCount, mTickRoom,
                         mTightRoom, mTickOrigin, mSubTicksOn,   mTickLabels,   mSettings};
    if (mGenerated && *mGenerated == now)
        return;
    // A null vector is left as it was by generate, which is why the vectors of switched-off parts
    // are cleared below.
    generate(mRange, now.locale, mNumberFormat, mNumberPrecision, mTicks, mSubTicksOn ? &mSubTicks : nullptr,
             mTickLabels ? &mLabels : nullptr);
    if (!mSubTicksOn)
        mSubTicks.clear();
    if (!mTickLabels)
        mLabels.clear();
    // Stored only after generating; a derived ticker's own setting reaches this comparison through
    // mSettings, which settingsChanged() counts up.
    mGenerated = now;
}

void KAxisTicker::settingsChanged()
{
    ++mSettings;
}

QRect KAxisTicker::labelBox(const QFont& font, const QString& label)
{
    // Every placement and size of a label includes its margins, so the gap to the plot is part of
    // the box.
    return mTexts.Box(font, label).marginsAdded(mLabelMargins);
}

QSize KAxisTicker::labelSize()
{
    // Generates first, so the label area can be sized before any layout. The result is the widest
    // and tallest label box, in the bold font while selected, and zero when labels are off.
    generateOwn();
    if (!mTickLabels)
        return QSize(0, 0);
    const QFont& font = mSelected ? mSelectedLabelFont : mLabelFont;
    int width = 0;
    int height = 0;
    for (const QString& label : qAsConst(mLabels)) {
        const QRect box = labelBox(font, label);
        width = std::max(width, box.width());
        height = std::max(height, box.height());
    }
    return QSize(width, height);
}

void KAxisTicker::draw(QPainter* painter, QRect plotRect, QRect chartRect)
{
    layout(plotRect, chartRect);
    paint(painter);
}

void KAxisTicker::layout(QRect plotRect, QRect chartRect)
{
    generateOwn();
    place(plotRect, chartRect);
}

void KAxisTicker::place(QRect plotRect, QRect chartRect)
{
    // Uses the ticks of the last generation (layout() or labelSize()) and rebuilds the Picture
    // from scratch, so equal inputs give an equal Picture.
    mPlotRect = plotRect;
    Picture& picture = mPicture;
    picture = Picture();
    picture.plotRect = plotRect;
    picture.chartRect = chartRect;
    picture.selected = mSelected;
    // A plot with no room draws nothing; the mapping then sees a zero scale.
    if (plotRect.width() <= 0 || plotRect.height() <= 0 || chartRect.isEmpty()) {
        mScale = 0.0;
        picture.empty = true;
        return;
    }
    // Pixels per unit; dividing width or height minus one puts the range's ends on the plot's
    // first and last pixel: width 101 and range 0 to 20 give 5 pixels per unit, value 20 at left +
    // 100.
    if (mAxisType == KeyAxis)
        mScale = (plotRect.width() - 1) / (mRange.second - mRange.first);
    else if (mAxisType == ValueAxis)
        mScale = (plotRect.height() - 1) / (mRange.second - mRange.first);
    else
        return;

    // Where each tick, label and sub-tick goes, in whole pixels.
    const QFont& font = mSelected ? mSelectedLabelFont : mLabelFont;
    const QPoint marginShift(mLabelMargins.left() - mLabelMargins.right(),
                             mLabelMargins.top() - mLabelMargins.bottom());
    picture.ticks.reserve(mTicks.size());
    for (int i = 0; i < mTicks.size(); ++i) {
        const double at = coordToPixel(mTicks[i]);
        Picture::Tick tick;
        // Truncated to a whole pixel, so the Picture compares exactly between layouts.
        tick.pixel = static_cast<int>(at);
        // Exact comparison: index zero in createTickVector yields mTickOrigin itself.
        tick.origin = mTicks[i] == mTickOrigin;
        // Labels match ticks by index; with labels off the vector is empty and no tick is
        // labelled.
        if (i < mLabels.size()) {
            tick.labelled = true;
            tick.label = mLabels[i];
            tick.labelBox = labelBox(font, mLabels[i]);
            // Key-axis labels are centred on the tick from the plot's bottom row down; value-axis
            // labels end at the plot's left edge, centred on the tick.
            if (mAxisType == KeyAxis)
                tick.labelBox.moveTopLeft(QPoint(static_cast<int>(at - tick.labelBox.width() / 2), plotRect.bottom()));
            else
                tick.labelBox.moveTopLeft(
                    QPoint(plotRect.left() - tick.labelBox.width(), static_cast<int>(at - tick.labelBox.height() / 2)));
            // The difference of opposite margins: (0, 3) on the key axis, (-3, 0) on the value
            // axis.
            tick.labelBox.translate(marginShift);
        }
        picture.ticks.append(tick);
    }
    picture.subTicks.reserve(mSubTicks.size());
    for (double subTick : qAsConst(mSubTicks))
        picture.subTicks.append(static_cast<int>(coordToPixel(subTick)));
}

void KAxisTicker::paint(QPainter* painter)
{
    paintParts(painter, mPicture, Edges | Ticks);
}

void KAxisTicker::paintEdges(QPainter* painter)
{
    paintParts(painter, mPicture, Edges);
}

void KAxisTicker::paintTicks(QPainter* painter, const Picture& picture)
{
    paintParts(painter, picture, Ticks);
}

void KAxisTicker::paintParts(QPainter* painter, const Picture& picture, int parts)
{
    // A picture without room, or an axis of another type, paints nothing.
    if (picture.empty || (mAxisType != KeyAxis && mAxisType != ValueAxis))
        return;
    // Straight onto the chart: a chart-sized layer of its own would cost a
    // fill and a blend of every pixel of the chart at each paint.
    QPainter& p = *painter;
    QImage* target = KPaintMemo::Target(p);
    // Restored on both exits below, so the caller's pen, font, clip and hints survive.
    p.save();
    p.setClipRect(picture.chartRect, Qt::IntersectClip);
    if (mOwner) {
        p.setFont(mOwner->font());
        p.setPen(mOwner->palette().color(mOwner->foregroundRole()));
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);

    const QPen pen = picture.selected ? mSelectedPen : mAxisPen;
    QPen originGridPen = mGridPen;
    // The origin's grid line keeps the grid pen's colour and width but is drawn solid.
    originGridPen.setStyle(Qt::SolidLine);
    p.setFont(picture.selected ? mSelectedLabelFont : mLabelFont);

    const int left = picture.plotRect.left();
    const int right = picture.plotRect.right();
    const int top = picture.plotRect.top();
    const int bottom = picture.plotRect.bottom();
    const bool key = mAxisType == KeyAxis;
    p.setPen(pen);
    if (parts & Edges) {
        if (key) {
            p.drawLine(left, top, right, top);
            p.drawLine(left, bottom, right, bottom);
        } else {
            p.drawLine(left, top, left, bottom);
            p.drawLine(right, top, right, bottom);
        }
    }
    // Only the edges were asked for.
    if (!(parts & Ticks)) {
        p.restore();
        return;
    }
    // Each piece (a grid line with its tick's marks, a label, a sub-tick's
    // mark) painted, or copied from what it gave before over the same
    // pixels. A mark of a tick or sub-tick at the near side of the plot
    // (bottom, left), then at the far side.
    const auto mark = [&](int at, int length, bool far) {
        if (key && !far)
            p.drawLine(at, bottom - length, at, bottom);
        else if (key)
            p.drawLine(at, top, at, top + length);
        else if (!far)
            p.drawLine(left, at, left + length, at);
        else
            p.drawLine(right - length, at, right, at);
    };
    // Selection and the origin enter each piece's key, since they change its pen and so its
    // pixels; a label's key also carries its text, a mark's key its length.
    const int selected = picture.selected ? 1 : 0;
    for (const Picture::Tick& tick : picture.ticks) {
        const int at = tick.pixel;
        mMemo.Draw(target, picture.chartRect, lineInk(picture, at), {1, selected, tick.origin ? 1 : 0, {}, {}, 0}, [&] {
            p.setPen(tick.origin ? originGridPen : mGridPen);
            if (key)
                p.drawLine(at, top, at, bottom);
            else
                p.drawLine(left, at, right, at);
            p.setPen(pen);
            mark(at, mTickLength, false);
            mark(at, mTickLength, true);
        });
        if (tick.labelled) {
            mMemo.Draw(target, picture.chartRect, labelInk(tick), {2, selected, 0, tick.label, {}, 0}, [&] {
                p.setPen(pen);
                mTexts.Draw(p, tick.labelBox, Qt::AlignCenter | Qt::TextDontClip, tick.label);
            });
        }
    }
    // Each sub-tick is two pieces, near and far mark, matching the two ink rectangles tickInk
    // reports for it.
    for (int at : picture.subTicks) {
        for (bool far : {false, true}) {
            mMemo.Draw(target, picture.chartRect, markInk(picture, at, mSubTickLength, far),
                       {3, selected, mSubTickLength, {}, {}, 0}, [&] {
                           p.setPen(pen);
                           mark(at, mSubTickLength, far);
                       });
        }
    }
    p.restore();
}

// Lines reach half their width (at most the selected pen's 2 pixels) around
// them and their square caps as far again past their ends; a label's glyphs
// may overhang its box by a pixel of antialiasing.
static constexpr int kInkReach = 2;

QRect KAxisTicker::lineInk(const Picture& picture, int at) const
{
    // The whole grid line across the plot, which also holds the tick marks at both its ends.
    const QRect& plot = picture.plotRect;
    const QRect line = mAxisType == KeyAxis ? QRect(QPoint(at, plot.top()), QPoint(at, plot.bottom()))
                                            : QRect(QPoint(plot.left(), at), QPoint(plot.right(), at));
    return line.adjusted(-kInkReach, -kInkReach, kInkReach, kInkReach);
}

QRect KAxisTicker::markInk(const Picture& picture, int at, int length, bool far) const
{
    const QRect& plot = picture.plotRect;
    QRect line;
    // length + 1 because drawLine paints both end pixels: a mark of length 2 covers 3 pixels.
    if (mAxisType == KeyAxis)
        line = far ? QRect(at, plot.top(), 1, length + 1) : QRect(at, plot.bottom() - length, 1, length + 1);
    else
        line = far ? QRect(plot.right() - length, at, length + 1, 1) : QRect(plot.left(), at, length + 1, 1);
    return line.adjusted(-kInkReach, -kInkReach, kInkReach, kInkReach);
}

QRect KAxisTicker::labelInk(const Picture::Tick& tick) const
{
    return tick.labelBox.adjusted(-kInkReach, -kInkReach, kInkReach, kInkReach);
}

void KAxisTicker::tickInk(const Picture& picture, QVector<QRect>& rects) const
{
    // Appends without clearing, so a caller can gather the ink of several pictures into one list.
    if (picture.empty || (mAxisType != KeyAxis && mAxisType != ValueAxis))
        return;
    for (const Picture::Tick& tick : picture.ticks) {
        rects.append(lineInk(picture, tick.pixel)); // the tick's marks lie on its grid line
        if (tick.labelled)
            rects.append(labelInk(tick));
    }
    for (int at : picture.subTicks) {
        rects.append(markInk(picture, at, mSubTickLength, false));
        rects.append(markInk(picture, at, mSubTickLength, true));
    }
}

// ------------------------------------------------------------------- clicks

bool KAxisTicker::hitTest(int x, int y)
{
    // May generate ticks and labels first.
    const QSize labels = labelSize();
    const QPoint pos(x, y);
    const QRect& r = mPlotRect;
    // Key axis: from tickLength above the plot's bottom edge down through the labels, or the far
    // marks along the top edge. Value axis: from the labels left of the plot through the near
    // marks, or the far marks along the right edge.
    if (mAxisType == KeyAxis) {
        return QRect(r.left(), r.bottom() - mTickLength, r.width(), labels.height() + mTickLength).contains(pos)
            || QRect(r.left(), r.top(), r.width(), mTickLength).contains(pos);
    }
    if (mAxisType == ValueAxis) {
        return QRect(r.left() - labels.width(), r.top(), labels.width() + mTickLength, r.height()).contains(pos)
            || QRect(r.right() - mTickLength, r.top(), mTickLength, r.height()).contains(pos);
    }
    return false;
}

void KAxisTicker::MouseClickedEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A left click anywhere outside the hit area deselects the axis.
    mSelected = hitTest(event->pos().x(), event->pos().y());
}
