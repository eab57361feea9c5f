#include <QtTest>
#include <QDateTimeEdit>
#include <QPushButton>

#include "WidgetCountDownTimer.h"

using CountDown = std::tuple<int, int, int, int>;
Q_DECLARE_METATYPE(CountDown)

namespace {

QDateTimeEdit* Editor(QDialog& dialog)
{
    return dialog.findChild<QDateTimeEdit*>(QStringLiteral("coutdownTime"));
}

void Press(QDialog& dialog, const char* name)
{
    dialog.findChild<QPushButton*>(QLatin1String(name))->click();
}

} // namespace

class TestWidgetCountDownTimer : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<CountDown>("given");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<CountDown>("result");
        QTest::newRow("off") << CountDown(0, 0, 0, 0) << "00天 00:00:00" << CountDown(0, 0, 0, 0);
        QTest::newRow("1 2 3 4") << CountDown(1, 2, 3, 4) << "01天 02:03:04" << CountDown(1, 2, 3, 4);
        QTest::newRow("longest") << CountDown(99, 23, 59, 59) << "99天 23:59:59" << CountDown(99, 23, 59, 59);
        // Values the editor cannot show are held to its bounds.
        QTest::newRow("beyond") << CountDown(150, 30, 70, 61) << "99天 23:59:59" << CountDown(99, 23, 59, 59);
        QTest::newRow("negative") << CountDown(-1, -2, 5, -3) << "00天 00:05:00" << CountDown(0, 0, 5, 0);
    }
    void roundTrip()
    {
        QFETCH(CountDown, given);
        QFETCH(QString, shown);
        QFETCH(CountDown, result);
        WidgetCountDownTimer dialog(given);
        QCOMPARE(Editor(dialog)->text(), shown);
        QCOMPARE(dialog.GetTime(), CountDown(0, 0, 0, 0));
        Press(dialog, "btnSet");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.GetTime(), result);
    }

    // Stepping the days past 99 or below 0 stays at the bound.
    void stepsStopAtTheBounds_data()
    {
        QTest::addColumn<CountDown>("given");
        QTest::addColumn<int>("key");
        QTest::addColumn<CountDown>("result");
        QTest::newRow("up from 99") << CountDown(99, 5, 0, 0) << int(Qt::Key_Up) << CountDown(99, 5, 0, 0);
        QTest::newRow("down from 0") << CountDown(0, 5, 0, 0) << int(Qt::Key_Down) << CountDown(0, 5, 0, 0);
        QTest::newRow("up from 98") << CountDown(98, 5, 0, 0) << int(Qt::Key_Up) << CountDown(99, 5, 0, 0);
    }
    void stepsStopAtTheBounds()
    {
        QFETCH(CountDown, given);
        QFETCH(int, key);
        QFETCH(CountDown, result);
        WidgetCountDownTimer dialog(given);
        dialog.show();
        QDateTimeEdit* edit = Editor(dialog);
        QCOMPARE(edit->currentSection(), QDateTimeEdit::YearSection);
        QTest::keyClick(edit, Qt::Key(key));
        QTest::keyClick(edit, Qt::Key(key));
        Press(dialog, "btnSet");
        QCOMPARE(dialog.GetTime(), result);
    }

    // Typed days are two digits of this century: 05 is five days.
    void typedDays()
    {
        WidgetCountDownTimer dialog(CountDown(40, 0, 0, 7));
        dialog.show();
        QDateTimeEdit* edit = Editor(dialog);
        edit->setFocus();
        edit->setCurrentSection(QDateTimeEdit::YearSection);
        edit->setSelectedSection(QDateTimeEdit::YearSection);
        QTest::keyClicks(edit, QStringLiteral("05"));
        Press(dialog, "btnSet");
        QCOMPARE(dialog.GetTime(), CountDown(5, 0, 0, 7));
    }

    void cancelRejects()
    {
        WidgetCountDownTimer dialog(CountDown(1, 0, 0, 0));
        Press(dialog, "btnCancel");
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.GetTime(), CountDown(0, 0, 0, 0));
    }
};

QTEST_MAIN(TestWidgetCountDownTimer)
#include "tst_widgetcountdowntimer.moc"
