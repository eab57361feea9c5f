// Test control and the sampling loop.
#include "ORPEX.h"

void ORPEX::TimerSample()
{
}

void ORPEX::NewSample(double iTime, double dbVoltage, double dbCurrent, double dbPower,
                      double dbPowerFactor, double dbFrequency)
{
    Q_UNUSED(iTime);
    Q_UNUSED(dbVoltage);
    Q_UNUSED(dbCurrent);
    Q_UNUSED(dbPower);
    Q_UNUSED(dbPowerFactor);
    Q_UNUSED(dbFrequency);
}

void ORPEX::SlotActionStart()
{
}

void ORPEX::StartTest(int iSelectedTestType, EnumTestMode testMode, int IntervalSecond,
                      int TriggerDurationTimeMs, double TriggerCurrent,
                      std::tuple<int, int, int, int> timeCountdownTuple, bool bCalcElectricEnergy)
{
    Q_UNUSED(iSelectedTestType);
    Q_UNUSED(testMode);
    Q_UNUSED(IntervalSecond);
    Q_UNUSED(TriggerDurationTimeMs);
    Q_UNUSED(TriggerCurrent);
    Q_UNUSED(timeCountdownTuple);
    Q_UNUSED(bCalcElectricEnergy);
}

void ORPEX::SlotActionStop()
{
}

void ORPEX::SlotStop(int iType)
{
    Q_UNUSED(iType);
}

void ORPEX::SlotOneShot()
{
}

void ORPEX::OneShot()
{
}

void ORPEX::SlotTestTimerCountDown()
{
}

void ORPEX::SetCountDown(std::tuple<int, int, int, int> countDown)
{
    mCountDown = countDown;
}

void ORPEX::UpdateIntervalLabel()
{
}

void ORPEX::SlotTestModeChanged(EnumTestMode mode)
{
    Q_UNUSED(mode);
}

void ORPEX::SlotCalcElectricEnergyChanged(bool bCalc)
{
    Q_UNUSED(bCalc);
}

void ORPEX::SlotSerialPortStatusChanged(bool bOpen)
{
    Q_UNUSED(bOpen);
}
