/*
 * Drives the main window's status bar: one permanent label per field, each followed by a grey "|"
 * separator except the last (the clock), plus a coloured temporary message and a red problem label
 * created on first use. Every label but the clock starts hidden, and ShowField shows or hides a
 * label together with its separator. The label texts are read from the shared SampleData store.
 * Long texts are either cut to a fixed length by Bounded or elided at paint time by ElidedLabel. A
 * timer started in the constructor calls ClockTicked every kClockTickMs.
 */
#include "StatusBarView.h"

#include "PathText.h"

#include <QDateTime>
#include <QDebug>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStatusBar>

#include <algorithm>

#include "KModal.h"
#include "SampleData.h"
#include "WindowText.h"
#include "QtKLog.h"

namespace {

// Message styles indexed by the level's value, from black to red; ShowMessage uses the first for a
// level outside that range.
const char* const kStatusBarStyles[] = {
    "QStatusBar{color: black;font-size: 14px;}",
    "QStatusBar{color: green;font-size: 14px;}",
    "QStatusBar{color: blue;font-size: 14px;}",
    "QStatusBar{color: red;font-size: 14px;}",
};

// The clock's label before its first tick.
const char kClockPlaceholder[] = " 2018-00-00 00:00:00 ";
constexpr int kClockTickMs = 500;

// A label whose text may be long (a path): where the status bar has too
// little room it shows the text shortened with "…" (its tool tip holds the
// whole), so the status bar never needs more than the window's width and
// the labels beside it keep theirs.
class ElidedLabel : public QLabel
{
public:
    explicit ElidedLabel(Qt::TextElideMode mode)
        : mMode(mode)
    {
    }

    // The label may shrink to "…" plus four average characters, or to its whole text if that is
    // narrower; its height stays that of the whole text.
    QSize minimumSizeHint() const override
    {
        const QSize whole = QLabel::minimumSizeHint();
        const int iShortest = fontMetrics().horizontalAdvance(QStringLiteral("…")) + fontMetrics().averageCharWidth() * 4;
        return QSize(qMin(whole.width(), iShortest), whole.height());
    }

protected:
    // Elides at each paint to the current contents width, so a resize re-elides without touching
    // text(), which keeps the whole string.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect room = contentsRect();
        const QString strShown = fontMetrics().elidedText(text(), mMode, room.width());
        style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), strShown, foregroundRole());
    }

private:
    Qt::TextElideMode mMode;
};

// A status-bar label, centred; its text is shown as given, never as markup.
QLabel* CreateLabel(const QString& strText = QString(), QLabel* label = nullptr)
{
    // A label passed in (an ElidedLabel) is set up as given; null makes a plain QLabel.
    if (!label)
        label = new QLabel;
    label->setText(strText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // Plain text, so a "<" in a path or message is never taken as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QLabel* StatusBarView::CreateSeparator()
{
    QLabel* separator = CreateLabel(QStringLiteral("|"));
    QPalette palette = separator->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, Qt::lightGray);
    separator->setPalette(palette);
    return separator;
}

StatusBarView::StatusBarView(QStatusBar* bar, QSharedPointer<SampleData> store, QObject* parent)
    : QObject(parent)
    , mBar(bar)
    , mStore(std::move(store))
{
    // Labels and separators are appended in field order, so mLabels and mSeparators are both
    // indexed by Field; mOnScreen holds the widgets in the order they go onto the bar, each label
    // before its separator.
    for (int f = FileName; f <= Clock; ++f) {
        // Where the window is narrow the labels that repeat a setting or a
        // name (each whole in its tool tip) are shortened, the counters, the
        // interval, the count-down and the clock never: the record file's
        // name keeps its start and its suffix, a port's path its end (the
        // device's own name), a trigger setting its start.
        QLabel* label = f == FileName                              ? new ElidedLabel(Qt::ElideMiddle)
                        : f == SerialPort                          ? new ElidedLabel(Qt::ElideLeft)
                        : (f == Trigger || f == TriggerDuration) ? new ElidedLabel(Qt::ElideRight)
                                                                   : nullptr;
        mLabels << CreateLabel(f == Clock ? QString::fromLatin1(kClockPlaceholder) : QString(), label);
        // The clock's slot holds null instead of a separator, which ShowField checks before
        // touching it.
        mSeparators << (f == Clock ? nullptr : CreateSeparator());
        mOnScreen << mLabels.last();
        if (mSeparators.last())
            mOnScreen << mSeparators.last();
    }
    mLabels[CountDown]->setStyleSheet(QStringLiteral("color:red;"));
    // UpdateInfo builds this label's HTML itself and escapes the translated text inside it.
    mLabels[Exceed]->setTextFormat(Qt::RichText); // the count in red or green; numbers only
    // Only the clock shows from the start; each other label with its first
    // refresh.
    for (QLabel* label : qAsConst(mOnScreen)) {
        // Added in mOnScreen order, so the fields sit side by side in field order, the clock last.
        mBar->addPermanentWidget(label, 0);
        if (label != mLabels[Clock])
            label->hide();
    }
    Retranslate();

    connect(&mClockTimer, &QTimer::timeout, this, &StatusBarView::ClockTicked);
    mClockTimer.start(kClockTickMs);
}

QLabel* StatusBarView::Label(Field field) const
{
    return mLabels.at(field);
}

void StatusBarView::ShowField(Field field, bool bShow)
{
    mLabels[field]->setVisible(bShow);
    if (mSeparators[field])
        mSeparators[field]->setVisible(bShow);
}

void StatusBarView::Retranslate()
{
    mLabels[CountDown]->setToolTip(WindowText::tr("定时器"));
}

QString StatusBarView::ShowMessage(const QString& strMessage, StatusBarMsgColor level, int iTimeoutMs)
{
    const QString strShown = Bounded(strMessage);
    // The log receives an excerpt of the original message, not the bounded text that is shown.
    qDebug().noquote() << QtKLog::Excerpt(strMessage);
    // A level outside black to red falls back to black, so the style table is never indexed past
    // its end.
    const int i = (level >= MsgColorBlack && level <= MsgColorRed) ? level : MsgColorBlack;
    if (i == MsgColorRed)
        KModal::Beep();
    mBar->setStyleSheet(QString::fromLatin1(kStatusBarStyles[i]));
    mBar->showMessage(strShown, iTimeoutMs);
    // Returned so the caller can later hand exactly this text to TakeBackMessage, which compares
    // it with the bar's current message.
    return strShown;
}

QString StatusBarView::Bounded(const QString& strText)
{
    if (strText.size() <= kMessageChars)
        return strText;
    const QChar ellipsis(0x2026);
    // Keeps about 70 % of the limit from the start and the rest from the end, with one character
    // left for "…": for a limit of 100, head is 70, tail starts 29 characters before the end,
    // giving 70 + 1 + 29 = 100.
    int head = kMessageChars * 7 / 10;
    int tail = strText.size() - (kMessageChars - 1 - head);
    // A character of two UTF-16 units stays whole or goes whole.
    if (strText.at(head - 1).isHighSurrogate())
        --head;
    // Each surrogate step drops one more unit, so the result may be one or two shorter than the
    // limit.
    if (strText.at(tail).isLowSurrogate())
        ++tail;
    return strText.left(head) + ellipsis + strText.mid(tail);
}

void StatusBarView::ShowProblem(const QString& strProblem)
{
    // Created on the first problem and inserted at index 0, to the left of every field; later
    // problems reuse it.
    if (!mProblem) {
        mProblem = CreateLabel();
        mProblem->setStyleSheet(QStringLiteral("color:red;"));
        mBar->insertPermanentWidget(0, mProblem, 0);
    }
    const QString strShown = Bounded(strProblem);
    mProblem->setText(strShown);
    mProblem->setToolTip(strShown);
    mProblem->show();
}

bool StatusBarView::TakeBackMessage(const QString& strMessage)
{
    // Clears only while the bar still shows that exact text, so a newer message is never taken
    // away; an empty string never matches.
    if (strMessage.isEmpty() || mBar->currentMessage() != strMessage)
        return false;
    mBar->clearMessage();
    return true;
}

void StatusBarView::UpdateInfo()
{
    const bool bTrigger = mStore->TestMode() == TestModeTrigger;

    const int total = mStore->Count(!bTrigger);
    mLabels[Total]->setText(WindowText::tr("总数：%1").arg(total));
    mLabels[Total]->setToolTip(WindowText::tr("样本总数：%1").arg(total));
    ShowField(Total, true);

    const int exceed = mStore->ExceedRecordCount();
    const QString strExceed = WindowText::tr("超限制：%1").arg(exceed);
    // The count is red when any record exceeds the limits and green when none does.
    mLabels[Exceed]->setText(
        QStringLiteral("<html><body><p><span style = \"color:%1;\">%2</span></p></body></html>")
            .arg(exceed > 0 ? QStringLiteral("#ff0000") : QStringLiteral("#009900"), strExceed.toHtmlEscaped()));
    mLabels[Exceed]->setToolTip(WindowText::tr("超出限制范围样本数：%1").arg(exceed));
    ShowField(Exceed, true);

    const QString strPort = mStore->PortName();
    if (strPort.isEmpty()) {
        mLabels[SerialPort]->setText(WindowText::tr("串口未打开"));
        mLabels[SerialPort]->setToolTip(QString());
    } else {
        mLabels[SerialPort]->setText(strPort);
        mLabels[SerialPort]->setToolTip(WindowText::tr("串口名称：") + strPort);
    }
    ShowField(SerialPort, true);

    const QString strCurrent = QString::number(mStore->TriggerCurrent(), 'f', mStore->Precision(TupleCurrent));
    const QString strTrigger = WindowText::tr("触发%1：%2").arg(mStore->TupleTitle(TupleCurrent, true), strCurrent);
    mLabels[Trigger]->setText(strTrigger);
    mLabels[Trigger]->setToolTip(strTrigger);
    // The trigger texts are refreshed in every mode but shown only in a trigger test.
    ShowField(Trigger, bTrigger);

    // Shortest form that round-trips: 1500 ms gives "1.5", 2000 ms gives "2".
    const QString strDuration =
        QString::number(mStore->TriggerDurationTimeMs() / 1000.0, 'g', QLocale::FloatingPointShortest);
    mLabels[TriggerDuration]->setText(WindowText::tr("触发持续：%1s").arg(strDuration));
    mLabels[TriggerDuration]->setToolTip(WindowText::tr("触发持续时间：%1s").arg(strDuration));
    ShowField(TriggerDuration, bTrigger);
}

void StatusBarView::ShowFileName(const QString& strPath)
{
    mLabels[FileName]->setText(PathText::FileName(strPath));
    mLabels[FileName]->setToolTip(strPath);
    ShowField(FileName, true);
}

void StatusBarView::HideFileName()
{
    mLabels[FileName]->setText(QString());
    mLabels[FileName]->setToolTip(QString());
    ShowField(FileName, false);
}

void StatusBarView::ShowInterval()
{
    // At most six significant digits: 250 ms gives "0.25".
    const QString strSeconds = QString::number(mStore->IntervalTimeMs() / 1000.0, 'g', 6);
    mLabels[Interval]->setText(WindowText::tr("采样：%1s").arg(strSeconds));
    mLabels[Interval]->setToolTip(WindowText::tr("采样间隔时间：%1s").arg(strSeconds));
    // The interval is shown only in normal and trigger tests and hidden in every other mode.
    ShowField(Interval, mStore->TestMode() == TestModeNormal || mStore->TestMode() == TestModeTrigger);
}

void StatusBarView::ShowCountDown(bool bShow, qint64 llSeconds)
{
    // Hiding leaves the last text in place; it is replaced with the next count-down shown.
    if (bShow)
        mLabels[CountDown]->setText(SampleData::TimeToString(double(llSeconds), false));
    ShowField(CountDown, bShow);
}

void StatusBarView::ShowClock(const QDateTime& now)
{
    const QString strNow = now.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    mLabels[Clock]->setText(strNow);
    mLabels[Clock]->setToolTip(WindowText::tr("当前时间：") + strNow);
}
