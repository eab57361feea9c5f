#pragma once
#include <QObject>
#include <QSqlDatabase>
#include <QString>

// The record file (".ed", an SQLite database): the single owner of the open
// file and every row written to it.
class KSql : public QObject
{
    Q_OBJECT

public:
    static KSql* GetInstance();
    ~KSql() override;

    bool IsOpen() const;

    // Row writers; false with the reason in GetErr when the row is not stored.
    bool InsertData(double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                    double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                    double dbETheoryEnergy, double dbEInvalidEnergy);
    bool InsertDataPeak(int iID, double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                        double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                        double dbETheoryEnergy, double dbEInvalidEnergy);
    bool UpdateDataPeak(int iID, double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                        double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                        double dbETheoryEnergy, double dbEInvalidEnergy);
    bool InsertInterrupt(double dbInterruptStart, double dbInterruptEnd, double dbInterruptTime,
                         int iInterruptIndex);

    void SetErr(const QString& strErr);
    QString GetErr() const { return mstrErr; }

private:
    KSql();

    QString mstrErr;
};
