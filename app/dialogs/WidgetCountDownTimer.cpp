/*
 * Shows the given count-down in the shared count-down editor. On Set, it reads the value into
 * mTimeResult and accepts.
 */
#include "WidgetCountDownTimer.h"
#include "ui_WidgetCountDownTimer.h"

#include "DialogSupport.h"

WidgetCountDownTimer::WidgetCountDownTimer(std::tuple<int, int, int, int> countDown, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::WidgetCountDownTimer)
    , mTimeGiven(countDown)
{
    ui->setupUi(this);
    DialogSupport::SetupDialogFrame(this);
    DialogSupport::SetupCountDownEdit(ui->coutdownTime, mTimeGiven);
    DialogSupport::ApplyStyleIfPresent(ui->coutdownTime, QStringLiteral("windowsvista"));
}

WidgetCountDownTimer::~WidgetCountDownTimer()
{
    delete ui;
}

void WidgetCountDownTimer::on_btnSet_clicked()
{
    // Read before accept, so GetTime holds the new value once the dialog returns.
    mTimeResult = DialogSupport::ReadCountDown(ui->coutdownTime);
    accept();
}
