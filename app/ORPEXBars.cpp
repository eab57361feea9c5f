// Tool bar, action states, status bar and status messages.
#include "ORPEX.h"

#include <QDateTime>
#include <QDebug>
#include <QLabel>

#include "ActionStates.h"
#include "KModal.h"
#include "KSql.h"
#include "StoreSettings.h"
#include "WebsocketProcess.h"
#include "WidgetSearchDevice.h"

namespace {

const char* const kStatusBarStyles[] = {
    "QStatusBar{color: black;font-size: 14px;}",
    "QStatusBar{color: green;font-size: 14px;}",
    "QStatusBar{color: blue;font-size: 14px;}",
    "QStatusBar{color: red;font-size: 14px;}",
};

// A status-bar label, centred; its text is shown as given, never as markup.
QLabel* CreateStatusBarLabel(const QString& strText = QString())
{
    auto* label = new QLabel(strText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void ShowPair(QLabel* label, QLabel* separator, bool bShow)
{
    label->setVisible(bShow);
    separator->setVisible(bShow);
}

} // namespace

void ORPEX::InitToolBar()
{
    connect(ui.action_QrCode, &QAction::triggered, this, &ORPEX::SlotActionQrCode);
    connect(ui.action_Start, &QAction::triggered, this, &ORPEX::SlotActionStart);
    connect(ui.action_Stop, &QAction::triggered, this, &ORPEX::SlotActionStop);
    connect(ui.action_New, &QAction::triggered, this, &ORPEX::SlotActionNewFile);
    connect(ui.action_Open, &QAction::triggered, this, &ORPEX::SlotActionOpenFile);
    connect(ui.action_Save, &QAction::triggered, this, &ORPEX::SlotActionSave);
    connect(ui.action_SaveAs, &QAction::triggered, this, &ORPEX::SlotActionSaveAs);
    connect(ui.action_ExportExcel, &QAction::triggered, this, &ORPEX::SlotExportExcel);
    connect(ui.action_SetLimit, &QAction::triggered, this, &ORPEX::SlotActionSetLimit);
    connect(ui.action_Search, &QAction::triggered, this, &ORPEX::SlotSearchDevice);
    connect(ui.action_SetUnit, &QAction::triggered, this, &ORPEX::SlotSetUnit);
    connect(ui.action_About, &QAction::triggered, this, &ORPEX::SlotAbout);
    connect(ui.action_OneShot, &QAction::triggered, this, &ORPEX::SlotOneShot);
    connect(ui.action_Timer, &QAction::triggered, this, &ORPEX::SlotTestTimerCountDown);
    connect(ui.action_Print, &QAction::triggered, this, &ORPEX::SlotPrint);
    connect(ui.action_ch, &QAction::triggered, this, [this](bool) { SlotLanguageChanged(0); });
    connect(ui.action_en, &QAction::triggered, this, [this](bool) { SlotLanguageChanged(1); });

    // Samples reach the record file as they arrive: there is nothing to save
    // (a hidden action is disabled, so Ctrl+S does nothing either).
    ui.action_Save->setVisible(false);
    // The window starts in Chinese.
    ui.action_ch->setVisible(false);
    ui.action_en->setVisible(true);
    if (!StoreSettings::GetInstance().IsShowCompany())
        ui.action_About->setVisible(false);
}

bool ORPEX::HasPort() const
{
    return !SampleData::GetInstance()->PortName().isEmpty();
}

bool ORPEX::HasFile() const
{
    return KSql::GetInstance()->IsOpen();
}

ActionStates ORPEX::CurrentActionStates() const
{
    return ActionStates::For(HasPort(), IsOnTest(), HasFile());
}

void ORPEX::UpdateToolBarState()
{
    const bool bRun = IsOnTest();
    // A test that starts while a page's device search runs ends the search;
    // the desktop's search dialog, open beside a test a page started, stops
    // its search and offers none until the test has ended.
    if (mPageSession.pWebSearchDialog && bRun)
        mPageSession.pWebSearchDialog->SetTestRunning(true);
    if (mDesktopSearchDialog)
        mDesktopSearchDialog->SetTestRunning(bRun);
    ApplyToolBarState(HasPort(), bRun, HasFile());
}

void ORPEX::ApplyToolBarState(bool bPort, bool bRun, bool bFile)
{
    const ActionStates s = ActionStates::For(bPort, bRun, bFile);
    ui.action_New->setEnabled(s.bNew);
    ui.action_Open->setEnabled(s.bOpen);
    ui.action_Save->setEnabled(s.bSave);
    ui.action_SaveAs->setEnabled(s.bSaveAs);
    ui.action_ExportExcel->setEnabled(s.bExportExcel);
    ui.action_Print->setEnabled(s.bPrint);
    ui.action_Search->setEnabled(s.bSearch);
    ui.action_Start->setVisible(s.bStartVisible);
    ui.action_Start->setEnabled(s.bStartEnabled);
    ui.action_Stop->setVisible(s.bStopVisible);
    ui.action_OneShot->setEnabled(s.bOneShot);
    ui.action_Timer->setEnabled(s.bTimer);
    ui.action_SetLimit->setEnabled(s.bSetLimit);
    ui.action_SetUnit->setEnabled(s.bSetUnit);
    WebsocketProcess::Instance()->SendStatus(bPort, bRun, bFile);
}

QLabel* ORPEX::CreateStatusBarSeparator()
{
    QLabel* separator = CreateStatusBarLabel(QStringLiteral("|"));
    QPalette palette = separator->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, Qt::lightGray);
    separator->setPalette(palette);
    return separator;
}

void ORPEX::InitStatusBar()
{
    mLabelCurrentTime = CreateStatusBarLabel(QStringLiteral(" 2018-00-00 00:00:00 "));
    mLabelCountDown = CreateStatusBarLabel();
    mLabelCountDown->setStyleSheet(QStringLiteral("color:red;"));
    mSeparatorCountDown = CreateStatusBarSeparator();
    mLabelTotal = CreateStatusBarLabel();
    mSeparatorTotal = CreateStatusBarSeparator();
    mLabelExceed = CreateStatusBarLabel();
    mLabelExceed->setTextFormat(Qt::RichText); // the count in red or green; numbers only
    mSeparatorExceed = CreateStatusBarSeparator();
    mLabelSerialPort = CreateStatusBarLabel();
    mSeparatorSerialPort = CreateStatusBarSeparator();
    mLabelInterval = CreateStatusBarLabel();
    mSeparatorInterval = CreateStatusBarSeparator();
    mLabelTrigger = CreateStatusBarLabel();
    mSeparatorTrigger = CreateStatusBarSeparator();
    mLabelTriggerDuration = CreateStatusBarLabel();
    mSeparatorTriggerDuration = CreateStatusBarSeparator();
    mLabelFileName = CreateStatusBarLabel();
    mSeparatorFileName = CreateStatusBarSeparator();

    const QList<QLabel*> order = {mLabelFileName,        mSeparatorFileName,       mLabelTrigger,
                                  mSeparatorTrigger,     mLabelTriggerDuration,    mSeparatorTriggerDuration,
                                  mLabelInterval,        mSeparatorInterval,       mLabelSerialPort,
                                  mSeparatorSerialPort,  mLabelExceed,             mSeparatorExceed,
                                  mLabelTotal,           mSeparatorTotal,          mLabelCountDown,
                                  mSeparatorCountDown,   mLabelCurrentTime};
    for (QLabel* label : order) {
        ui.statusBar->addPermanentWidget(label, 0);
        if (label != mLabelCurrentTime)
            label->hide();
    }

    RetranslateStatusBarLabels();

    connect(&mTimerCurrentTime, &QTimer::timeout, this, &ORPEX::TimerCurrentTime);
    mTimerCurrentTime.start(500);

    // Failures of the record file that the user must see.
    KSql* sql = KSql::GetInstance();
    connect(sql, &KSql::SignalWriteFailed, this,
            [this](QString strErr) { SlotStatusBarMessage(strErr, MsgColorRed, 8000); });
    connect(SampleData::GetInstance().data(), &SampleData::SignalReconnectFailed, this,
            [this](QString strErr) { SlotStatusBarMessage(strErr, MsgColorRed, 8000); });
}

void ORPEX::RetranslateStatusBarLabels()
{
    mLabelCountDown->setToolTip(tr("定时器"));
}

void ORPEX::UpdateStatusBarInfo()
{
    const QSharedPointer<SampleData> store = SampleData::GetInstance();
    const bool bTrigger = store->TestMode() == TestModeTrigger;

    const int total = store->Count(!bTrigger);
    mLabelTotal->setText(tr("总数：%1").arg(total));
    mLabelTotal->setToolTip(tr("样本总数：%1").arg(total));
    ShowPair(mLabelTotal, mSeparatorTotal, true);

    const int exceed = store->ExceedRecordCount();
    const QString strExceed = tr("超限制：%1").arg(exceed);
    mLabelExceed->setText(
        QStringLiteral("<html><body><p><span style = \"color:%1;\">%2</span></p></body></html>")
            .arg(exceed > 0 ? QStringLiteral("#ff0000") : QStringLiteral("#009900"), strExceed.toHtmlEscaped()));
    mLabelExceed->setToolTip(tr("超出限制范围样本数：%1").arg(exceed));
    ShowPair(mLabelExceed, mSeparatorExceed, true);

    const QString strPort = store->PortName();
    if (strPort.isEmpty()) {
        mLabelSerialPort->setText(tr("串口未打开"));
        mLabelSerialPort->setToolTip(QString());
    } else {
        mLabelSerialPort->setText(strPort);
        mLabelSerialPort->setToolTip(tr("串口名称：") + strPort);
    }
    ShowPair(mLabelSerialPort, mSeparatorSerialPort, true);

    const QString strCurrent = QString::number(store->TriggerCurrent(), 'f', store->Precision(TupleCurrent));
    const QString strTrigger = tr("触发%1：%2").arg(store->TupleTitle(TupleCurrent, true), strCurrent);
    mLabelTrigger->setText(strTrigger);
    mLabelTrigger->setToolTip(strTrigger);
    ShowPair(mLabelTrigger, mSeparatorTrigger, bTrigger);

    const QString strDuration =
        QString::number(store->TriggerDurationTimeMs() / 1000.0, 'g', QLocale::FloatingPointShortest);
    mLabelTriggerDuration->setText(tr("触发持续：%1s").arg(strDuration));
    mLabelTriggerDuration->setToolTip(tr("触发持续时间：%1s").arg(strDuration));
    ShowPair(mLabelTriggerDuration, mSeparatorTriggerDuration, bTrigger);
}

void ORPEX::ShowOpenFileName(QString strFile)
{
    const int slash = std::max(strFile.lastIndexOf(QLatin1Char('/')), strFile.lastIndexOf(QLatin1Char('\\')));
    mLabelFileName->setText(strFile.mid(slash + 1));
    mLabelFileName->setToolTip(strFile);
    ShowPair(mLabelFileName, mSeparatorFileName, true);
}

void ORPEX::SlotStatusBarMessage(QString strMessage, StatusBarMsgColor iLevel, int iTimeoutMs)
{
    qDebug().noquote() << strMessage;
    const int level = (iLevel >= MsgColorBlack && iLevel <= MsgColorRed) ? iLevel : MsgColorBlack;
    if (level == MsgColorRed)
        KModal::Beep();
    ui.statusBar->setStyleSheet(QString::fromLatin1(kStatusBarStyles[level]));
    ui.statusBar->showMessage(strMessage, iTimeoutMs);
    WebsocketProcess::Instance()->SendStatusBarMsg(strMessage, iLevel, iTimeoutMs);
}
