// The main chart and its five previews.
#include "ORPEX.h"

#include <QMouseEvent>

void ORPEX::InitCharts()
{
}

void ORPEX::SlotTableVerticalScrollBarValueChanged(int value)
{
    Q_UNUSED(value);
}

void ORPEX::SlotXAxisRangeChanged(std::pair<double, double> newRange)
{
    Q_UNUSED(newRange);
}

void ORPEX::SlotYAxisRangeChanged(std::pair<double, double> newRange)
{
    Q_UNUSED(newRange);
}

void ORPEX::SlotMouseLeftButtonClicked(QMouseEvent* event)
{
    Q_UNUSED(event);
}

void ORPEX::RefreshViewsAfterSample()
{
}
