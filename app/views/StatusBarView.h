#pragma once
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QTimer>

#include "StatusBarMsgColor.h"

class QDateTime;
class QLabel;
class QStatusBar;
class SampleData;

// The main window's status bar: the temporary message on its left and, on
// its right, the permanent labels, each with its grey separator: record file,
// trigger current, trigger duration, sampling interval, serial port,
// over-limit count, total, count-down and the clock. It reads the store for
// the counters and settings it shows, and ticks every 500 ms for the clock.
class StatusBarView : public QObject
{
    Q_OBJECT
public:
    // The permanent labels, in their order on screen.
    enum Field { FileName, Trigger, TriggerDuration, Interval, SerialPort, Exceed, Total, CountDown, Clock };

    StatusBarView(QStatusBar* bar, QSharedPointer<SampleData> store, QObject* parent = nullptr);

    // A status message is at most this long: a longer one carries a text
    // from outside (a device name, a file's text, a page's) and is shortened.
    static constexpr int kMessageChars = 200;

    // The message, in the level's colour, for iTimeoutMs (0: until the next
    // one); logged; a red one beeps. Returns the text shown (Bounded), which
    // the pages get too.
    QString ShowMessage(const QString& strMessage, StatusBarMsgColor level, int iTimeoutMs);
    // The text itself when it has at most kMessageChars characters, else its
    // start and its end with "…" between them, kMessageChars in all: the
    // program's own words usually begin a message and the reason ends it.
    static QString Bounded(const QString& strText);
    // The message taken away when it is the one shown: true when it was.
    bool TakeBackMessage(const QString& strMessage);
    // A problem that lasts (the application folder cannot be written): a red
    // label before the others, for as long as the program runs.
    void ShowProblem(const QString& strProblem);
    // Total, over-limit count, serial port and the two trigger labels.
    void UpdateInfo();
    // The record file's name, its full path as tool tip; or nothing.
    void ShowFileName(const QString& strPath);
    void HideFileName();
    // The store's sampling interval, shown in normal and trigger tests.
    void ShowInterval();
    void ShowCountDown(bool bShow, qint64 llSeconds);
    void ShowClock(const QDateTime& now);
    // The texts set once (tool tips), again in the language now in force.
    void Retranslate();

    QLabel* Label(Field field) const;
    // Every label and separator, left to right.
    const QList<QLabel*>& LabelsOnScreen() const { return mOnScreen; }

    // A separator: a light grey "|", without parent.
    static QLabel* CreateSeparator();

signals:
    // Every 500 ms.
    void ClockTicked();

private:
    // The label of a field and its separator, shown or hidden together.
    void ShowField(Field field, bool bShow);

    QStatusBar* mBar;
    QSharedPointer<SampleData> mStore;
    QTimer mClockTimer;
    QList<QLabel*> mLabels;     // by Field
    QList<QLabel*> mSeparators; // by Field; the clock has none (nullptr)
    QList<QLabel*> mOnScreen;
    QLabel* mProblem = nullptr;
};
