// The curve chart's mouse, wheel and keys: clicks, dragging the axes,
// zooming with the wheel, the modifier keys that choose the axis.
#include "KCurveChart.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

#include "KGraph.h"

namespace {
// Qt reports wheel turns in eighths of a degree, and one notch of a standard mouse wheel is 120 of
// them.
constexpr int kWheelNotch = 120;
} // namespace

void KCurveChart::noteModifiers(Qt::KeyboardModifiers modifiers)
{
    // The modifier state is refreshed from each mouse and wheel event as well as from key events,
    // so it follows the keys even when a key event did not reach the chart.
    mCtrlHeld = modifiers.testFlag(Qt::ControlModifier);
    mAltHeld = modifiers.testFlag(Qt::AltModifier);
}

void KCurveChart::mousePressEvent(QMouseEvent* event)
{
    noteModifiers(event->modifiers());
    if (event->button() == Qt::LeftButton) {
        // The press position is kept for the click test at release, and mLastPos is where the next
        // drag step is measured from.
        mPressPos = event->pos();
        mLastPos = event->pos();
        mPressed = true;
    }
    QWidget::mousePressEvent(event);
    update();
}

void KCurveChart::mouseMoveEvent(QMouseEvent* event)
{
    noteModifiers(event->modifiers());
    if (mPressed) {
        // With Ctrl or Alt held the drag does not pan, but mLastPos still moves on, so letting the
        // key go mid-drag starts panning from there without a jump.
        if (!mCtrlHeld && !mAltHeld && mDragEnabled)
            pan(QSize(event->pos().x() - mLastPos.x(), event->pos().y() - mLastPos.y()), false);
        mLastPos = event->pos();
    }
    QWidget::mouseMoveEvent(event);
    update();
}

void KCurveChart::mouseReleaseEvent(QMouseEvent* event)
{
    noteModifiers(event->modifiers());
    if (event->button() == Qt::LeftButton) {
        mPressed = false;
        mReleasePos = event->pos();
        // A release less than 2 px from the press in both directions is a click: a press at
        // (10,10) and a release at (11,9) is one, a release at (12,10) is not.
        if (std::abs(mReleasePos.x() - mPressPos.x()) < 2 && std::abs(mReleasePos.y() - mPressPos.y()) < 2) {
            if (mClickEnabled) {
                mKeyTicker->MouseClickedEvent(event);
                mValueTicker->MouseClickedEvent(event);
                if (mDatas) {
                    for (const auto& graph : qAsConst(mGraphs))
                        graph->MouseClickedEvent(event);
                }
            }
            // The signal goes out for every click, even with click handling turned off.
            emit mouseLeftButtonClicked(event);
        }
        mPressPos.setX(-1);
    }
    QWidget::mouseReleaseEvent(event);
    update();
}

int KCurveChart::takeNotches(int& accumulated, int delta)
{
    // A turn the other way starts afresh.
    if ((accumulated > 0 && delta < 0) || (accumulated < 0 && delta > 0))
        accumulated = 0;
    accumulated += delta;
    // Division truncates toward zero, so the remainder keeps its sign. For example, 50 then 80
    // gives 130, which is one notch with 10 kept; -130 gives -1 with -10 kept.
    const int notches = accumulated / kWheelNotch;
    accumulated -= notches * kWheelNotch;
    return notches;
}

void KCurveChart::wheelEvent(QWheelEvent* event)
{
    // A chart the wheel does not move leaves it to what holds the chart (a
    // column of charts that scrolls).
    if (!mScrollEnabled && !mZoomEnabled) {
        event->ignore();
        return;
    }
    noteModifiers(event->modifiers());
    const QPoint angle = event->angleDelta();
    // The vertical delta is used, or the horizontal one only when the vertical is zero.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    const QPoint pos = event->position().toPoint();
    if (mCtrlHeld) {
        if (mZoomEnabled) {
            // Touchpads send fractions of a notch: each whole notch is one step.
            const int notches = takeNotches(mZoomDelta, delta);
            // If any axis is selected, only the selected axes zoom; otherwise all do. Each notch
            // is one zoom step about the cursor, inward or outward by its sign.
            bool anySelected = false;
            for (const auto& ticker : axisTickers())
                anySelected = anySelected || ticker->selected();
            for (int i = 0; i < std::abs(notches); ++i) {
                for (const auto& ticker : axisTickers()) {
                    if (!anySelected || ticker->selected())
                        ticker->zoom(notches > 0, pos.x(), pos.y());
                }
            }
        }
    } else if (mScrollEnabled) {
        const int steps = takeNotches(mScrollDelta, delta);
        // Each notch pans a tenth of the widget: 2 notches on an 800 px wide chart move 160 px.
        if (steps != 0)
            pan(QSize(width() * steps / 10, height() * steps / 10), true);
    }
    update();
    event->accept();
}

void KCurveChart::keyPressEvent(QKeyEvent* event)
{
    noteModifierKey(event, true);
}

void KCurveChart::keyReleaseEvent(QKeyEvent* event)
{
    noteModifierKey(event, false);
}

void KCurveChart::noteModifierKey(QKeyEvent* event, bool bHeld)
{
    if (event->key() == Qt::Key_Control)
        mCtrlHeld = bHeld;
    else if (event->key() == Qt::Key_Alt)
        mAltHeld = bHeld;
    update();
    // The key is accepted here, so it does not go on to the parent widget.
    event->accept();
}
