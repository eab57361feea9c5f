#include "ORPEX.h"

#include "OrpexResources.h"

ORPEX::ORPEX(QWidget* parent)
    : QMainWindow(parent)
{
    OrpexResources::Init(); // the form's icons
    ui.setupUi(this);

    // The QCustomPlot widget of the form is kept but never shown: every chart
    // the user sees is a KCurveChart.
    ui.mChartMain->hide();
    setContextMenuPolicy(Qt::NoContextMenu);
    ui.toolBar->setMovable(false);
}

ORPEX::~ORPEX() = default;
