/*
 * Exercises the count-down dialog, which is built from a (days, hours, minutes, seconds) tuple.
 * Each test builds the dialog, then reads or drives its date-time editor, found by object name,
 * and presses its buttons by name. It then checks the editor's text, the dialog's result and
 * GetTime. GetTime reads all zeros until the set button accepts the dialog; cancel leaves it at
 * zero. The layout check is handed to ShownLayoutFaults with a factory for a fully filled dialog.
 */
#include <QtTest>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>

#include "TestLayout.h"
#include "WidgetCountDownTimer.h"

using CountDown = std::tuple<int, int, int, int>;
// Registers the tuple with the meta-type system so it can be a QTest data column, fetched with
// QFETCH and compared with QCOMPARE.
Q_DECLARE_METATYPE(CountDown)

namespace {

QDateTimeEdit* Editor(QDialog& dialog)
{
    // Looks the editor up by its exact object name, spelling included; no match gives a null
    // pointer, which every caller dereferences.
    return dialog.findChild<QDateTimeEdit*>(QStringLiteral("coutdownTime"));
}

void Press(QDialog& dialog, const char* name)
{
    // The name must match a push button of the dialog; click() runs its handler at once, so the
    // result can be checked on the next line.
    dialog.findChild<QPushButton*>(QLatin1String(name))->click();
}

// A point on the editor's text between the first and the second character
// from iIndex on; (-1, -1) when that place is not shown.
QPoint InsideCharacter(QLineEdit* text, int iIndex)
{
    // Probes along the vertical middle of the line edit, where the text is drawn.
    const int y = text->height() / 2;
    // cursorPositionAt gives the nearest character boundary. Position iIndex + 1 is first returned
    // past the middle of character iIndex, so the first such x lies inside that character. For
    // index 0 of "40天 00:00:07", it is inside the "4".
    for (int x = 0; x < text->width(); ++x) {
        if (text->cursorPositionAt(QPoint(x, y)) == iIndex + 1)
            return QPoint(x, y);
    }
    return QPoint(-1, -1);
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
        // Each negative part is held at 0 while the valid 5 minutes passes through unchanged.
        QTest::newRow("negative") << CountDown(-1, -2, 5, -3) << "00天 00:05:00" << CountDown(0, 0, 5, 0);
    }
    void roundTrip()
    {
        QFETCH(CountDown, given);
        QFETCH(QString, shown);
        QFETCH(CountDown, result);
        WidgetCountDownTimer dialog(given);
        QCOMPARE(Editor(dialog)->text(), shown);
        // Before the set button is pressed, GetTime reports zeros even though the dialog was given
        // non-zero values.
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
        // The days are the editor's year section, and it is current when the dialog opens, so the
        // arrow keys step the days.
        QCOMPARE(edit->currentSection(), QDateTimeEdit::YearSection);
        // Two presses per row. From 98, the first step reaches 99 and the second is held at the
        // bound, which gives 99 as the result.
        QTest::keyClick(edit, Qt::Key(key));
        QTest::keyClick(edit, Qt::Key(key));
        Press(dialog, "btnSet");
        QCOMPARE(dialog.GetTime(), result);
    }

    // A click on a section selects it, so that two digits typed then replace
    // it; typed days are two digits of this century: 05 is five days.
    void clickAndType_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<CountDown>("result");
        // The editor shows "40天 00:00:07".
        QTest::newRow("days") << 0 << "05" << CountDown(5, 0, 0, 7);
        QTest::newRow("hours") << 4 << "12" << CountDown(40, 12, 0, 7);
        QTest::newRow("minutes") << 7 << "30" << CountDown(40, 0, 30, 7);
        QTest::newRow("seconds") << 10 << "45" << CountDown(40, 0, 0, 45);
    }
    void clickAndType()
    {
        QFETCH(int, at);
        QFETCH(QString, typed);
        WidgetCountDownTimer dialog(CountDown(40, 0, 0, 7));
        dialog.show();
        // The window must be exposed so the line edit has real geometry for InsideCharacter to
        // probe.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QDateTimeEdit* edit = Editor(dialog);
        // The editor's text lives in a child QLineEdit; clicks and selection are checked on that
        // child.
        QLineEdit* text = edit->findChild<QLineEdit*>();
        const QPoint click = InsideCharacter(text, at);
        QVERIFY(click.x() >= 0);
        QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, click);
        // The selection may settle after the click, hence the retrying compare. mid(at, 2) is the
        // section's two digits: in "40天 00:00:07", index 4 gives the hours "00" and index 10 gives
        // the seconds "07".
        QTRY_COMPARE(text->selectedText(), text->text().mid(at, 2));
        QTest::keyClicks(edit, typed);
        Press(dialog, "btnSet");
        // QTEST compares against the row's "result" column directly, which is why that column is
        // never fetched.
        QTEST(dialog.GetTime(), "result");
    }

    // Every text shows whole in either language, the editor's digits too,
    // beside its arrows.
    void layout_data() { AddLanguageRows(); }
    void layout()
    {
        QFETCH(int, language);
        // The factory lets the layout helper build a fresh dialog for each check, filled with the
        // widest value the editor shows.
        const QStringList faults = ShownLayoutFaults(
            language, [] { return std::make_unique<WidgetCountDownTimer>(CountDown(99, 23, 59, 59)); });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void cancelRejects()
    {
        WidgetCountDownTimer dialog(CountDown(1, 0, 0, 0));
        Press(dialog, "btnCancel");
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // A cancelled dialog is rejected and GetTime keeps its zeros, although it was given one
        // day.
        QCOMPARE(dialog.GetTime(), CountDown(0, 0, 0, 0));
    }
};

QTEST_MAIN(TestWidgetCountDownTimer)
#include "tst_widgetcountdowntimer.moc"
