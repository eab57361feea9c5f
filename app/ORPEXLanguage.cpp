// Switching the window between Chinese and English.
#include "ORPEX.h"

#include <QCoreApplication>
#include <QTranslator>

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

    auto store = SampleData::GetInstance();
    store->UpdateDeviceNames(index == 1);
    mCharts->Retitle();
    ui.retranslateUi(this);
    CreateQrCode();

    mTables->Retranslate();
    // The status bar's tool tips, counters and interval in the new language.
    mStatusView->Retranslate();
    UpdateStatusBarInfo();
    UpdateIntervalLabel();

    WebsocketProcess::Instance()->SendLanguageChange(index);
    store->SaveLanguageIndex(index);
}
