#pragma once
#include <QDialog>
#include <tuple>

#include "SampleData.h"

namespace Ui {
class WidgetStartTest;
}

// The start dialog: the test kind (normal, trigger, current sum), its
// settings and one of four ways to start (start type 0 new file and start,
// 1 clear and start, 2 start, 3 continue). It only collects; once it was
// accepted the caller reads the getters and starts the test. The fields start
// with the sample store's settings and the given count-down.
class WidgetStartTest : public QDialog
{
    Q_OBJECT

public:
    // store: the settings of its test are offered.
    WidgetStartTest(QSharedPointer<SampleData> store, std::tuple<int, int, int, int> countDown, bool bCalcEnergy,
                    QWidget* parent = nullptr);
    ~WidgetStartTest() override;

    // -1 until a start button was pressed.
    int GetStartType() const { return miStartType; }
    EnumTestMode GetTestMode() const;
    // Seconds.
    int GetInterval() const;
    // Milliseconds.
    int GetTriggerDuration() const;
    // In the store's display unit of current.
    double GetTriggerCurrent() const;
    // The count-down read when a start button was pressed.
    std::tuple<int, int, int, int> GetTime() const { return mTimeResult; }
    bool IsCalcEnergy() const;

private slots:
    void on_btnNewAndStart_clicked();
    void on_btnClearAndStart_clicked();
    void on_btnStart_clicked();
    void on_btnContinue_clicked();
    void SlotRadioToggled(bool checked);

private:
    void Start(int iStartType);
    // Stores the count-down; false (with the field marked) while a field the
    // chosen test uses holds no acceptable value.
    bool CollectInput();

    Ui::WidgetStartTest* ui;
    std::tuple<int, int, int, int> mTimeResult{0, 0, 0, 0};
    std::tuple<int, int, int, int> mTimeGiven;
    int miStartType = -1;
    QSharedPointer<SampleData> mStore;
};
