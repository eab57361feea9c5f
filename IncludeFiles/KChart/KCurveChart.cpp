#include "KCurveChart.h"

#include <QCursor>
#include <QDebug>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>
#include <utility>

#include "KAxisTickerTime.h"
#include "KFonts.h"
#include "KGraph.h"
#include "KGraphDatasInterface.h"

namespace {

QPen ChartPen(const QColor& color, double width, Qt::PenStyle style)
{
    return QPen(QBrush(color, Qt::SolidPattern), width, style, Qt::SquareCap, Qt::BevelJoin);
}

QFont ChartFont(int points, bool bold)
{
    QFont font(QStringLiteral("SimSun"), points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// Union of the spans of all lines; (0, 0) stands for "no data" and is
// replaced by the first span that comes.
KAxisTicker::Range UniteSpans(const QVector<KAxisTicker::Range>& spans)
{
    KAxisTicker::Range all(0.0, 0.0);
    for (const KAxisTicker::Range& span : spans) {
        if (all.first == 0.0 && all.second == 0.0) {
            all = span;
        } else {
            all.first = std::min(all.first, span.first);
            all.second = std::max(all.second, span.second);
        }
    }
    return all;
}

} // namespace

KCurveChart::KCurveChart(QWidget* parent)
    : QWidget(parent)
    , mTitle(tr("标题标题"))
    , mTitleFont(ChartFont(10, true))
    , mLegendFont(ChartFont(10, false))
    , mFramePen(ChartPen(Qt::black, 1.0, Qt::SolidLine))
{
    mValueTicker.reset(new KAxisTicker(KAxisTicker::ValueAxis, this));
    mKeyTicker.reset(new KAxisTickerTime(KAxisTicker::KeyAxis, this));
    setFocusPolicy(Qt::StrongFocus);
    // The chart fonts ask for "SimSun": map it to an installed CJK font.
    KFonts::InstallSimSunSubstitute();
}

KCurveChart::~KCurveChart() = default;

void KCurveChart::setGraphDatas(QSharedPointer<KGraphDatasInterface> datas)
{
    if (datas != mDatas)
        mGraphs.clear();
    mDatas = std::move(datas);
}

void KCurveChart::setLocaleC()
{
    setLocale(QLocale(QLocale::C, QLocale::AnyCountry));
}

void KCurveChart::setMarkLine(bool show, double key)
{
    mMarkShown = show;
    if (show)
        mMarkKey = key;
}

QVector<QSharedPointer<KAxisTicker>> KCurveChart::axisTickers() const
{
    QVector<QSharedPointer<KAxisTicker>> tickers;
    if (mKeyTicker)
        tickers.append(mKeyTicker);
    if (mValueTicker)
        tickers.append(mValueTicker);
    return tickers;
}

// ------------------------------------------------------------------ ranges

void KCurveChart::pan(QSize delta, bool wheel)
{
    bool anySelected = false;
    for (const auto& ticker : axisTickers()) {
        if (ticker->selected()) {
            ticker->pan(delta);
            anySelected = true;
        }
    }
    if (anySelected)
        return;
    mKeyTicker->pan(delta);
    if (!wheel)
        mValueTicker->pan(delta);
}

void KCurveChart::rescaleAxes(bool onlyVisible)
{
    rescaleKeyAxis(onlyVisible);
    rescaleValueAxis(onlyVisible);
}

void KCurveChart::rescaleKeyAxis(bool onlyVisible)
{
    rescale(mKeyTicker, onlyVisible, true);
}

void KCurveChart::rescaleValueAxis(bool onlyVisible)
{
    rescale(mValueTicker, onlyVisible, false);
}

void KCurveChart::rescale(const QSharedPointer<KAxisTicker>& ticker, bool onlyVisible, bool keyAxis)
{
    if (!mDatas || !ticker)
        return;
    QVector<KAxisTicker::Range> spans;
    for (int id : mDatas->LineIds(onlyVisible, mGraphId))
        spans.append(keyAxis ? mDatas->KeyRange(id, mGraphId) : mDatas->ValueRange(id, mGraphId));
    const KAxisTicker::Range all = UniteSpans(spans);
    if (keyAxis) {
        if (all.first == all.second)
            return;
        const double margin = (all.second - all.first) * 0.001;
        ticker->setRange({all.first - margin, all.second + margin});
    } else {
        const double margin = all.first != all.second ? std::abs(all.second - all.first) * 0.15
                                                      : std::abs(all.second) * 0.1;
        ticker->setRange({all.first - margin, all.second + margin});
    }
    update();
}

// ---------------------------------------------------------------- painting

void KCurveChart::drawChart(QRect rect)
{
    if (rect.isEmpty())
        return;
    const Backdrop backdrop = layOut(rect);
    mPlotRect = backdrop.plot;
    const bool sameBase = mImage.size() == rect.size() && SameBase(backdrop, mBackdrop);
    const Backdrop old = std::exchange(mBackdrop, backdrop);
    // mImage is its backdrop (old) with the curves' ink (mInk) over it, and
    // the backdrop is its base with the time axis's ticks and the legend
    // over it: each layer is put back only where the layers above it inked.
    if (!sameBase) {
        // A new base: straight into the chart, kept once it holds still.
        if (mImage.size() != rect.size())
            mImage = KLayerImage::NewImage(rect.size());
        else
            mImage.fill(Qt::white);
        QPainter painter(&mImage);
        paintBase(&painter, backdrop);
        paintOverBase(&painter, backdrop, backdrop.keyAxis, true);
        mBase.Drop();
        mBackdropImage = QImage();
    } else {
        if (mBase.IsNull()) {
            QImage base = KLayerImage::NewImage(rect.size());
            QPainter painter(&base);
            paintBase(&painter, backdrop);
            painter.end();
            mBase.Keep(base);
        }
        if (!repaintOverBackdrop(old, backdrop))
            repaintOverBase(old, backdrop);
    }
    mInk.Reset(rect.width());
    QPainter painter(&mImage);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCurves(&painter, backdrop, mGraphs, &mInk);
}

namespace {

qint64 Rows(const QVector<QRect>& rects)
{
    qint64 n = 0;
    for (const QRect& r : rects)
        n += r.height();
    return n;
}

bool Meet(const QVector<QRect>& a, const QVector<QRect>& b)
{
    return std::any_of(a.begin(), a.end(), [&b](const QRect& r) {
        return std::any_of(b.begin(), b.end(), [&r](const QRect& s) { return r.intersects(s); });
    });
}

} // namespace

KCurveChart::Repaint KCurveChart::repaintBetween(const Backdrop& from, const Backdrop& to)
{
    // The ticks and sub-ticks that went or came, each painted on its own
    // where nothing else is: the rest stays as it is.
    Repaint repaint;
    const TickChange change = tickChange(from.keyAxis, to.keyAxis);
    repaint.ticks = change.came;
    repaint.rects = change.moved;
    repaint.movedRows = Rows(change.moved);
    repaint.keptRows = Rows(change.kept);
    QVector<QRect> legend;
    if (from.legendShown)
        legend.append(legendInk(from));
    if (to.legendShown)
        legend.append(legendInk(to));
    const bool legendChanged = from.legendShown != to.legendShown || !(from.legend == to.legend);
    repaint.legend = legendChanged || Meet(change.moved, legend);
    if (repaint.legend)
        repaint.rects += legend;
    repaint.clean = !Meet(change.moved, change.kept) && !(repaint.legend && Meet(legend, change.kept));
    return repaint;
}

bool KCurveChart::repaintOverBackdrop(const Backdrop& old, const Backdrop& backdrop)
{
    // What went and came is put back twice (into the backdrop, then into
    // the chart), the rows of a tall grid line a cache miss each: where
    // more moves than half of what stays, the base serves better.
    const Repaint shown = repaintBetween(old, backdrop);
    if (!shown.clean || shown.movedRows > 2 * shown.keptRows)
        return false;
    // The kept backdrop is brought to this one: it may be that of a paint
    // before the last ones, which were painted over the base.
    const bool fresh = mBackdropImage.isNull();
    if (fresh)
        mBackdropImage = KLayerImage::NewImage(mImage.size());
    if (fresh || !(mKept == backdrop)) {
        Repaint kept = fresh ? Repaint() : mKept == old ? shown : repaintBetween(mKept, backdrop);
        if (!kept.clean) {
            kept.rects = {mBackdropImage.rect()};
            kept.ticks = backdrop.keyAxis;
            kept.legend = true;
        }
        mBase.PutBack(kept.rects, mBackdropImage);
        QPainter painter(&mBackdropImage);
        paintOverBase(&painter, backdrop, kept.ticks, kept.legend);
        mKept = backdrop;
    }
    KLayerImage::CopyRects(mBackdropImage, shown.rects, mImage);
    mInk.CopyInk(mBackdropImage, mImage);
    return true;
}

void KCurveChart::repaintOverBase(const Backdrop& old, const Backdrop& backdrop)
{
    // Every tick moved (a time axis following the newest sample moves at
    // every paint): the base is put back where the old ticks and curves
    // were, and the new ticks are painted over it; the legend only where
    // something was or will be under it, or it changed. The kept backdrop
    // is left as it is: keeping it up to date would cost as much again.
    QVector<QRect> oldTicks;
    QVector<QRect> newTicks;
    mKeyTicker->tickInk(old.keyAxis, oldTicks);
    mKeyTicker->tickInk(backdrop.keyAxis, newTicks);
    const bool legend = legendMoves(old, backdrop, oldTicks, newTicks);
    if (legend && old.legendShown)
        oldTicks.append(legendInk(old));
    mBase.PutBack(oldTicks, mImage);
    mBase.PutBack(mInk, mImage);
    QPainter painter(&mImage);
    paintOverBase(&painter, backdrop, backdrop.keyAxis, legend);
}

KCurveChart::TickChange KCurveChart::tickChange(const KAxisTicker::Picture& old, const KAxisTicker::Picture& now) const
{
    TickChange change;
    KAxisTicker::Picture gone = old;
    gone.ticks.clear();
    gone.subTicks.clear();
    change.came = gone;
    KAxisTicker::Picture kept = gone;
    // Each of the old ones matches one equal new one at most.
    const auto split = [](const auto& from, const auto& to, auto& only, auto* both) {
        QVector<bool> matched(to.size(), false);
        for (const auto& item : from) {
            int i = 0;
            while (i < to.size() && (matched[i] || !(to[i] == item)))
                ++i;
            if (i < to.size())
                matched[i] = true;
            else
                only.append(item);
            if (i < to.size() && both)
                both->append(item);
        }
    };
    split(old.ticks, now.ticks, gone.ticks, static_cast<QVector<KAxisTicker::Picture::Tick>*>(nullptr));
    split(old.subTicks, now.subTicks, gone.subTicks, static_cast<QVector<int>*>(nullptr));
    split(now.ticks, old.ticks, change.came.ticks, &kept.ticks);
    split(now.subTicks, old.subTicks, change.came.subTicks, &kept.subTicks);
    mKeyTicker->tickInk(gone, change.moved);
    mKeyTicker->tickInk(change.came, change.moved);
    mKeyTicker->tickInk(kept, change.kept);
    return change;
}

bool KCurveChart::legendMoves(const Backdrop& old, const Backdrop& backdrop, const QVector<QRect>& oldTicks,
                              const QVector<QRect>& newTicks)
{
    if (!old.legendShown && !backdrop.legendShown)
        return false;
    if (old.legendShown != backdrop.legendShown || !(old.legend == backdrop.legend))
        return true;
    // The same legend in the same place (the base, and so the plot, is
    // the same): painted again when ticks or curves were or will be under
    // it.
    const QRect legend = legendInk(backdrop);
    return mInk.Intersects(legend) || Meet({legend}, oldTicks) || Meet({legend}, newTicks);
}

bool KCurveChart::SameBase(const Backdrop& a, const Backdrop& b)
{
    const auto sameEdges = [](const KAxisTicker::Picture& x, const KAxisTicker::Picture& y) {
        return x.empty == y.empty && x.plotRect == y.plotRect && x.chartRect == y.chartRect
            && x.selected == y.selected;
    };
    return a.rect == b.rect && a.plot == b.plot && a.title == b.title && a.titleHeight == b.titleHeight
        && a.framePen == b.framePen && a.valueAxis == b.valueAxis && sameEdges(a.keyAxis, b.keyAxis);
}

KCurveChart::Backdrop KCurveChart::layOut(QRect rect)
{
    Backdrop b;
    b.rect = rect;
    b.title = mTitle;
    b.framePen = mFramePen;
    QRect plot = rect.marginsRemoved(mMargins);
    if (!mTitle.isEmpty()) {
        b.titleHeight = mTexts.Box(mTitleFont, mTitle).height();
        plot.setTop(plot.top() + b.titleHeight + 5);
    }
    const QSize keyLabels = mKeyTicker->labelSize();
    // The value axis spans the plot's height: a short chart takes fewer
    // value ticks, so that their labels never overlap.
    if (mValueTicker->tickLabels())
        mValueTicker->setTickRoom(plot.height() - keyLabels.height());
    const QSize valueLabels = mValueTicker->labelSize();
    plot.setLeft(plot.left() + valueLabels.width());
    // Labels are centred on their ticks: the last time label reaches half
    // its width beyond the plot's right edge, the lowest value label half
    // its height below the plot's bottom. Both stay inside the chart.
    plot.setRight(std::min(plot.right(), rect.right() - (keyLabels.width() + 1) / 2));
    plot.setBottom(std::min(plot.bottom() - keyLabels.height(), rect.bottom() - (valueLabels.height() + 1) / 2));
    b.plot = plot;
    // labelSize() generated the ticks and labels.
    mValueTicker->place(plot, rect);
    mKeyTicker->place(plot, rect);
    b.valueAxis = mValueTicker->picture();
    b.keyAxis = mKeyTicker->picture();
    b.legendShown = mShowLegend && mDatas;
    if (b.legendShown) {
        for (int id : mDatas->LineIds(false, mGraphId)) {
            LegendEntry e;
            e.name = mDatas->LineName(id, mGraphId);
            e.lineColor = mDatas->LineColor(id, mGraphId);
            e.lineWidth = mDatas->LineWidth(id, mGraphId);
            e.lineStyle = mDatas->LineStyle(id, mGraphId);
            e.pointColor = mDatas->PointColor(id, mGraphId);
            e.pointSize = mDatas->PointSize(id, mGraphId);
            mDatas->IsLineEnabled(id, mGraphId); // every line is listed, enabled or not
            e.pointType = mDatas->PointType(id, mGraphId);
            b.legend.append(e);
        }
    }
    return b;
}

void KCurveChart::paintBase(QPainter* painter, const Backdrop& backdrop)
{
    painter->setFont(font());
    painter->setPen(palette().color(foregroundRole()));
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect& rect = backdrop.rect;

    // The frame only: the whole chart is white already (filling it again
    // would blend every pixel once more).
    painter->setBrush(Qt::NoBrush);
    painter->setPen(backdrop.framePen);
    painter->drawRect(0, 0, rect.width() - 1, rect.height() - 1);

    if (!backdrop.title.isEmpty()) {
        const QRect margins = rect.marginsRemoved(mMargins);
        painter->setFont(mTitleFont);
        painter->setPen(QPen(mTitleColor));
        mTexts.Draw(*painter, QRect(margins.left(), margins.top(), margins.width(), backdrop.titleHeight),
                    Qt::AlignCenter | Qt::TextDontClip, backdrop.title);
    }

    mValueTicker->paint(painter);
    mKeyTicker->paintEdges(painter);
}

void KCurveChart::paintOverBase(QPainter* painter, const Backdrop& backdrop, const KAxisTicker::Picture& ticks,
                                bool legend)
{
    painter->setRenderHint(QPainter::Antialiasing);
    mKeyTicker->paintTicks(painter, ticks);
    if (legend && backdrop.legendShown)
        paintLegend(painter, backdrop);
}

void KCurveChart::paintCurves(QPainter* painter, const Backdrop& backdrop, GraphMap& graphs, KInkColumns* ink)
{
    const QRect& rect = backdrop.rect;
    const QRect& plot = backdrop.plot;
    if (mDatas) {
        GraphMap fresh;
        for (int id : mDatas->LineIds(false, mGraphId)) {
            const auto old = graphs.constFind(id);
            fresh.insert(id, old != graphs.constEnd()
                                 ? old.value()
                                 : QSharedPointer<KGraph>::create(this, id, mKeyTicker, mValueTicker, mDatas));
        }
        graphs = fresh;
        for (const auto& graph : qAsConst(graphs)) {
            graph->DrawGraph(painter, plot, rect, ink);
        }
    }

    if (mKeyTicker && mValueTicker && mMarkShown) {
        const double x = mKeyTicker->coordToPixel(mMarkKey);
        if (x >= plot.left() && x <= plot.right()) {
            const KAxisTicker::Range values = mValueTicker->range();
            painter->setPen(ChartPen(Qt::red, 2.0, Qt::SolidLine));
            const QPointF a(x, mValueTicker->coordToPixel(values.first));
            const QPointF b(x, mValueTicker->coordToPixel(values.second));
            painter->drawLine(a, b);
            if (ink)
                ink->AddRect(QRectF(a, b).normalized().adjusted(-3, -3, 3, 3).toAlignedRect());
        }
    }

    if (mAltHeld) {
        const QPoint cursorPos = mapFromGlobal(QCursor::pos());
        qDebug() << QString::asprintf("鼠标当前位置:%d,%d", cursorPos.x(), cursorPos.y());
    }
}

QRect KCurveChart::legendBox(const Backdrop& backdrop, int* rowHeight)
{
    int w = 0;
    int h = 0;
    for (const LegendEntry& e : backdrop.legend) {
        const QRect box = mTexts.Box(mLegendFont, e.name);
        w = std::max(w, box.width());
        h = std::max(h, box.height());
    }
    if (rowHeight)
        *rowHeight = h;
    const QRect& plot = backdrop.plot;
    QRect box;
    box.setRight(plot.right() - 8);
    box.setLeft(box.right() - 40 - w);
    box.setTop(plot.top() + 8);
    box.setBottom(box.top() + backdrop.legend.size() * h);
    return box;
}

QRect KCurveChart::legendInk(const Backdrop& backdrop)
{
    // The box's outline reaches a pixel around it (and its antialiasing
    // one more); a line sample or point, half its pen around its row.
    int reach = 2;
    for (const LegendEntry& e : backdrop.legend)
        reach = std::max(reach, int(std::ceil(std::max(e.lineWidth, e.pointSize) / 2)) + 1);
    return legendBox(backdrop, nullptr).adjusted(-reach, -reach, reach, reach);
}

void KCurveChart::paintLegend(QPainter* painter, const Backdrop& backdrop)
{
    const QVector<LegendEntry>& entries = backdrop.legend;
    int h = 0;
    const QRect box = legendBox(backdrop, &h);
    painter->setBrush(QBrush(QColor(255, 255, 255, 160), Qt::SolidPattern));
    painter->setPen(QPen(QBrush(Qt::black), 1.0, Qt::SolidLine));
    painter->drawRect(box);
    painter->setBrush(Qt::NoBrush);
    painter->setFont(mLegendFont);
    for (int i = 0; i < entries.size(); ++i) {
        const LegendEntry& e = entries[i];
        const int cy = box.top() + h / 2 + i * h;
        painter->setPen(ChartPen(e.lineColor, e.lineWidth, static_cast<Qt::PenStyle>(e.lineStyle)));
        painter->drawLine(box.left() + 5, cy, box.left() + 37, cy);
        if (e.pointType == 1) {
            painter->setPen(QPen(QBrush(e.pointColor), e.pointSize, Qt::SolidLine));
            painter->drawPoint(box.left() + 20, cy);
        }
        painter->setPen(QPen(mLegendTextColor));
        mTexts.Draw(*painter, QRect(box.left() + 40, box.top() + i * h, box.right() - box.left() - 40, h),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, e.name);
    }
}

void KCurveChart::paintEvent(QPaintEvent*)
{
    drawChart(rect());
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(rect(), mImage);
}

bool KCurveChart::SaveImageFile(const QString& fileName, QSize size)
{
    if (!size.isValid() || size.isNull() || size.isEmpty()) {
        qDebug() << tr("图像大小不能为空");
        return false;
    }
    if (fileName.isEmpty())
        return false;
    return RenderImage(size).save(fileName);
}

QImage KCurveChart::RenderImage(QSize size)
{
    if (!size.isValid() || size.isEmpty())
        return QImage();
    // Drawn into an image of its own, with line renderers of its own; the
    // axes' mapping is put back afterwards, so the widget's picture, its plot
    // area and the clickable lines stay those of the widget.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const KAxisTicker::Mapping keyMapping = mKeyTicker->mapping();
    const KAxisTicker::Mapping valueMapping = mValueTicker->mapping();
    GraphMap graphs;
    {
        QPainter painter(&image);
        const Backdrop backdrop = layOut(QRect(QPoint(0, 0), size));
        paintBase(&painter, backdrop);
        paintOverBase(&painter, backdrop, backdrop.keyAxis, true);
        paintCurves(&painter, backdrop, graphs, nullptr);
    }
    mKeyTicker->setMapping(keyMapping);
    mValueTicker->setMapping(valueMapping);
    return image;
}
