// Switching the window between Chinese and English.
#include "ORPEX.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTranslator>

#include "CurrentValViewModel.h"
#include "HistoryViewHeaderModel.h"
#include "HistoryViewMinMaxModel.h"
#include "KCurveChart.h"
#include "KQtTranslation.h"
#include "WebsocketProcess.h"

// index: 0 Chinese, 1 English. Any other index keeps the translation in force
// but still re-applies the texts, tells the pages and is remembered.
void ORPEX::SlotLanguageChanged(int index)
{
    if (!mTranslator || index < 0)
        return;

    ui.action_ch->setVisible(index != 0);
    ui.action_en->setVisible(index == 0);
    if (index == 0)
        QCoreApplication::removeTranslator(mTranslator);
    else if (index == 1)
        QCoreApplication::installTranslator(mTranslator);
    KQtTranslation::Follow(index);

    auto store = SampleData::GetInstance();
    mModelMinMax->InitRowLabels();
    store->UpdateDeviceNames(index == 1);
    for (KCurveChart* chart : qAsConst(mCharts))
        chart->setTitle(ChartTitle(chart->graphId()));
    ui.retranslateUi(this);
    CreateQrCode();

    // The tables' texts that come from the translation: quantity names of the
    // current values, column titles and the statistics' row labels.
    emit mModelCurrent->dataChanged(mModelCurrent->index(0, 0),
                                    mModelCurrent->index(mModelCurrent->rowCount() - 1, 0));
    emit mModelHeader->headerDataChanged(Qt::Horizontal, 0, mModelHeader->columnCount() - 1);
    emit mModelMinMax->headerDataChanged(Qt::Vertical, 0, mModelMinMax->rowCount() - 1);
    // The status bar's tool tips, counters and interval in the new language.
    RetranslateStatusBarLabels();
    UpdateStatusBarInfo();
    UpdateIntervalLabel();

    WebsocketProcess::Instance()->SendLanguageChange(index);
    store->SaveLanguageIndex(index);
}
