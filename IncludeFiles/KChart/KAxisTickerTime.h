#pragma once
#include <QHash>
#include <QList>

#include "KAxisTicker.h"

// The time (key) axis of the curve charts: keys are elapsed seconds. Tick
// steps read well as times (1 s, 15 s, 2.5 min, 1 h, ...), and each label is
// written from a format of unit patterns ("%d-%h:%m:%s:%z"), leaving out the
// leading hours and days while they are zero.
class KAxisTickerTime : public KAxisTicker
{
    Q_OBJECT
public:
    enum TimeUnit { tuMilliseconds = 0, tuSeconds = 1, tuMinutes = 2, tuHours = 3, tuDays = 4 };

    KAxisTickerTime(int axisType, QWidget* owner);

    double getTickStep(const Range& range) override;
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

    virtual QString timeFormat() const;
    virtual int fieldWidth(TimeUnit unit) const;
    virtual void setTimeFormat(const QString& format);
    virtual void setFieldWidth(TimeUnit unit, int width);
    virtual void replaceUnit(QString& text, TimeUnit unit, qint64 value) const;

    TimeUnit smallestUnit() const { return mSmallestUnit; }
    TimeUnit biggestUnit() const { return mBiggestUnit; }
    QString unitSegment(TimeUnit unit) const { return mUnitSegments.value(unit); }

private:
    // Replaces the unit's pattern by a value too large for a 64-bit integer.
    void replaceUnitText(QString& text, TimeUnit unit, const QString& digits) const;

    QString mTimeFormat;
    QHash<TimeUnit, int> mFieldWidth;
    TimeUnit mSmallestUnit = tuSeconds;
    TimeUnit mBiggestUnit = tuHours;
    QHash<TimeUnit, QString> mFormatPattern;
    QList<QString> mUnitSegments;
    int mAlwaysShownUnit = tuMinutes;
};
