#pragma once
#include <QDialog>
#include <tuple>

namespace Ui {
class WidgetCountDownTimer;
}

// The count-down dialog: shows the last count-down (day, hour, minute,
// second) and gives back the one the user sets; (0, 0, 0, 0) switches the
// count-down off.
class WidgetCountDownTimer : public QDialog
{
    Q_OBJECT

public:
    WidgetCountDownTimer(std::tuple<int, int, int, int> countDown, QWidget* parent = nullptr);
    ~WidgetCountDownTimer() override;

    // The count-down set; meaningful after the dialog was accepted.
    std::tuple<int, int, int, int> GetTime() const { return mTimeResult; }

private slots:
    void on_btnSet_clicked();

private:
    Ui::WidgetCountDownTimer* ui;
    std::tuple<int, int, int, int> mTimeResult{0, 0, 0, 0};
    std::tuple<int, int, int, int> mTimeGiven;
};
