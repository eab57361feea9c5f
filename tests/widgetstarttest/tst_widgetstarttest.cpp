/*
 * Drives the start-test dialog, WidgetStartTest, through Qt Test to check which buttons and test
 * kinds it offers, what its getters return after a start, and how it refuses input it cannot use.
 * Each test first sets the store from SampleData::GetInstance with ResetStore. It then builds a
 * dialog from that store, a countdown tuple and an energy flag, clicks radio buttons, types into
 * line edits with Type, and presses a start button. Widgets are reached by object name through
 * Child. The store and Qt's default locale outlive each dialog, so cleanup puts both back after
 * every test function. Layout checks rely on the support headers' ButtonPlaces, UseLanguage and
 * ShownLayoutFaults.
 */
#include <QtTest>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "DialogSupport.h"
#include "SampleData.h"
#include "TestLayout.h"
#include "TestSupport.h"
#include "WidgetStartTest.h"

using CountDown = std::tuple<int, int, int, int>;
// Declares the tuple to Qt's meta-type system so it can sit in a QVariant, as test data and QFETCH
// need. countDownRoundTrip shows the order: (2, 1, 30, 0) is displayed as two days and 01:30:00.
Q_DECLARE_METATYPE(CountDown)

namespace {

// Marks a field left as the dialog filled it.
const QString kKeep = QStringLiteral("*");

// Looks a child up by object name and type. qFatal ends the whole run on a miss, so a renamed or
// retyped widget fails at once instead of being dereferenced as null.
template <typename T>
T* Child(QDialog& dialog, const QString& name)
{
    T* child = dialog.findChild<T*>(name);
    if (!child)
        qFatal("no child %s", qPrintable(name));
    return child;
}

// kKeep returns before any change, so the field keeps what the dialog filled in from the store.
// Otherwise the field is cleared and the text is sent key by key, so the line edit's validator and
// edit handlers see each keystroke as they would from a user; decimalComma relies on this when
// "0,5" ends up shown as "0.5".
void Type(QDialog& dialog, const QString& field, const QString& text)
{
    if (text == kKeep)
        return;
    QLineEdit* edit = Child<QLineEdit>(dialog, field);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// The store as a test left it: interval 500 ms (after a trigger test),
// duration 3 s, trigger current 100 mA, current shown in mA.
void ResetStore(EnumTestMode mode, int iCurrentUnit, bool bEnergy)
{
    const QSharedPointer<SampleData> store = SampleData::GetInstance();
    store->SetTestMode(mode);
    store->SetCurrentUnit(iCurrentUnit);
    // Two decimals for currents is why the "third decimal" row refuses 0.125 while 0.25 is
    // accepted.
    store->SetPrecision(TupleCurrent, 2);
    store->SetCalcElectricEnergy(bEnergy);
    store->SetIntervalTimeMs(500);
    store->SetTriggerDurationTimeMs(3000);
    // In unit A this 100 mA is read back as 0.1, as the "trigger current in A" row expects.
    store->SetTriggerCurrentMa(100.0);
}

// Checks the five buttons in a fixed order, so an expected list must name them in this same order.
// isVisibleTo(&dialog) reports whether a button would show with the dialog, so it works before
// show() is called.
QStringList ShownStartButtons(QDialog& dialog)
{
    QStringList shown;
    for (const char* name : {"btnNewAndStart", "btnClearAndStart", "btnStart", "btnContinue", "btnCancel"}) {
        if (Child<QPushButton>(dialog, QLatin1String(name))->isVisibleTo(&dialog))
            shown << QLatin1String(name);
    }
    return shown;
}

} // namespace

// Each slot is one Qt Test function, and the *_data slots feed their rows to the slot of the same
// name without the suffix. mFolder lives as long as the test object.
class TestWidgetStartTest : public QObject
{
    Q_OBJECT
    TestAppFolder mFolder;

private slots:
    // Qt Test calls this after every test function and every data row, so no row sees the locale
    // or store that an earlier row left behind.
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        ResetStore(TestModeNone, 0, false);
    }

    // Which start buttons and which test kind the dialog offers follow the
    // test the store holds.
    void offersByStoredTest_data()
    {
        // mode is cast to EnumTestMode; the rows use 0 to 4 as no test, normal, one shot, trigger
        // and current sum.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("triggerFields");
        const QString cancel = QStringLiteral("btnCancel");
        // With nothing stored there is nothing to continue or clear, so only a plain start and
        // cancel are offered. A one-shot store offers only clearing.
        QTest::newRow("no test") << 0 << "radioButton_normal" << QStringList{"btnStart", cancel} << false;
        QTest::newRow("normal") << 1 << "radioButton_normal"
                                << QStringList{"btnNewAndStart", "btnClearAndStart", "btnContinue", cancel} << false;
        QTest::newRow("one shot") << 2 << "radioButton_normal" << QStringList{"btnClearAndStart", cancel} << false;
        QTest::newRow("trigger") << 3 << "radioButton_limit"
                                 << QStringList{"btnNewAndStart", "btnClearAndStart", "btnContinue", cancel} << true;
        QTest::newRow("current sum") << 4 << "radioButton_currentSum"
                                     << QStringList{"btnNewAndStart", "btnClearAndStart", "btnContinue", cancel}
                                     << false;
    }
    void offersByStoredTest()
    {
        QFETCH(int, mode);
        QFETCH(QString, checked);
        QFETCH(QStringList, buttons);
        QFETCH(bool, triggerFields);
        ResetStore(EnumTestMode(mode), 0, true);
        // The third constructor argument is the energy flag handed in by the caller, named
        // givenEnergy in getters.
        WidgetStartTest dialog(SampleData::GetInstance(), CountDown(0, 0, 0, 0), true);
        QVERIFY(Child<QRadioButton>(dialog, checked)->isChecked());
        QCOMPARE(ShownStartButtons(dialog), buttons);
        // The trigger fields and the interval fields are checked as exclusive: exactly one group
        // is visible for each stored kind.
        QCOMPARE(Child<QWidget>(dialog, "widget_trigger")->isVisibleTo(&dialog), triggerFields);
        QCOMPARE(Child<QWidget>(dialog, "widget_interval")->isVisibleTo(&dialog), !triggerFields);
    }

    // "Continue" is offered only for the kind of test the store holds.
    void continueFollowsTheTestKind()
    {
        ResetStore(TestModeTrigger, 0, false);
        WidgetStartTest dialog(SampleData::GetInstance(), CountDown(0, 0, 0, 0), false);
        // Switching away from the stored trigger kind must withdraw Continue, because the stored
        // data no longer matches the chosen kind.
        Child<QRadioButton>(dialog, "radioButton_normal")->click();
        QVERIFY(!ShownStartButtons(dialog).contains("btnContinue"));
        QVERIFY(!Child<QWidget>(dialog, "widget_trigger")->isVisibleTo(&dialog));
        // Going back to the stored kind brings Continue back, so the offer is recomputed on every
        // switch rather than once at construction.
        Child<QRadioButton>(dialog, "radioButton_limit")->click();
        QVERIFY(ShownStartButtons(dialog).contains("btnContinue"));
    }

    // What the user chose, as the window reads it after a start button.
    void getters_data()
    {
        // Columns up to "button" describe the setup and the user's actions; those from "startType"
        // on are expected getter results, read by name through QTEST.
        QTest::addColumn<int>("storeMode");
        QTest::addColumn<int>("currentUnit");
        QTest::addColumn<bool>("storeEnergy");
        QTest::addColumn<bool>("givenEnergy");
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("button");
        // Across the rows the buttons map to start types New 0, Clear 1, Start 2 and Continue 3;
        // -1 means no start.
        QTest::addColumn<int>("startType");
        QTest::addColumn<int>("testMode");
        // The interval comes back in whole seconds while the store holds milliseconds. The
        // duration is typed in seconds but comes back in milliseconds, so 3600 yields 3600000.
        QTest::addColumn<int>("intervalS");
        QTest::addColumn<int>("durationMs");
        // The trigger current comes back in the unit on display: the stored 100 mA gives 100.0 in
        // mA and 0.1 in A.
        QTest::addColumn<double>("triggerCurrent");
        QTest::addColumn<bool>("energy");

        // The store's 500 ms (a trigger test's) shows as 1 s.
        QTest::newRow("first start")
            << 0 << 0 << false << true << "" << kKeep << kKeep << kKeep << "btnStart" << 2 << 1 << 1 << 3000
            << 100.0 << true;
        QTest::newRow("new file, longest interval")
            << 1 << 0 << true << true << "" << "3600" << kKeep << kKeep << "btnNewAndStart" << 0 << 1 << 3600
            << 3000 << 100.0 << true;
        // A duration of 0 and a current of 0.5 are accepted, so zero is inside the duration range.
        QTest::newRow("clear, normal to trigger")
            << 1 << 0 << false << false << "radioButton_limit" << kKeep << "0" << "0.5" << "btnClearAndStart" << 1
            << 3 << 1 << 0 << 0.5 << false;
        QTest::newRow("continue trigger, longest duration")
            << 3 << 0 << true << false << "" << kKeep << "3600" << "1000" << "btnContinue" << 3 << 3 << 1
            << 3600000 << 1000.0 << false;
        // The stored 100 mA is read back as 0.1 when the unit is A, with no value typed.
        QTest::newRow("trigger current in A")
            << 3 << 1 << false << false << "" << kKeep << kKeep << kKeep << "btnContinue" << 3 << 3 << 1 << 3000
            << 0.1 << false;
        QTest::newRow("typed current in A")
            << 3 << 1 << false << false << "" << kKeep << kKeep << "0.25" << "btnNewAndStart" << 0 << 3 << 1
            << 3000 << 0.25 << false;
        // Mains loads draw more than 1 A; the top is 100 A in either unit.
        QTest::newRow("mains load in A")
            << 3 << 1 << false << false << "" << kKeep << kKeep << "16" << "btnNewAndStart" << 0 << 3 << 1 << 3000
            << 16.0 << false;
        // 100000 mA is the top of the mA range, the same 100 A as the A range's top.
        QTest::newRow("highest current in mA")
            << 3 << 0 << false << false << "" << kKeep << kKeep << "100000" << "btnNewAndStart" << 0 << 3 << 1
            << 3000 << 100000.0 << false;
        // A current-sum test keeps the flag in force (its check box is hidden);
        // choosing the current sum switches it off.
        QTest::newRow("current sum stored")
            << 4 << 0 << true << true << "" << "2" << kKeep << kKeep << "btnContinue" << 3 << 4 << 2 << 3000
            << 100.0 << true;
        // With both flags off the current-sum test reports no energy calculation.
        QTest::newRow("current sum stored, energy off")
            << 4 << 0 << false << false << "" << kKeep << kKeep << kKeep << "btnClearAndStart" << 1 << 4 << 1
            << 3000 << 100.0 << false;
        // 0: sample as often as a test samples.
        QTest::newRow("interval 0")
            << 1 << 0 << false << false << "" << "0" << kKeep << kKeep << "btnClearAndStart" << 1 << 1 << 0 << 3000
            << 100.0 << false;
        // Both flags are on, yet choosing the current-sum kind reports energy off.
        QTest::newRow("normal to current sum")
            << 1 << 0 << true << true << "radioButton_currentSum" << kKeep << kKeep << kKeep << "btnNewAndStart"
            << 0 << 4 << 1 << 3000 << 100.0 << false;
        // Leaving a stored current-sum test keeps energy on even though the given flag is off. In
        // the "continue trigger" row, a trigger store with the same flags reports off.
        QTest::newRow("current sum back to normal")
            << 4 << 0 << true << false << "radioButton_normal" << kKeep << kKeep << kKeep << "btnClearAndStart" << 1
            << 1 << 1 << 3000 << 100.0 << true;
    }
    void getters()
    {
        QFETCH(int, storeMode);
        QFETCH(int, currentUnit);
        QFETCH(bool, storeEnergy);
        QFETCH(bool, givenEnergy);
        QFETCH(QString, radio);
        QFETCH(QString, interval);
        QFETCH(QString, duration);
        QFETCH(QString, current);
        QFETCH(QString, button);
        ResetStore(EnumTestMode(storeMode), currentUnit, storeEnergy);

        WidgetStartTest dialog(SampleData::GetInstance(), CountDown(0, 0, 0, 0), givenEnergy);
        // Shown so that visibility and layout match what a user sees before any input.
        dialog.show();
        // Before any button press no start type has been chosen.
        QCOMPARE(dialog.GetStartType(), -1);
        if (!radio.isEmpty())
            Child<QRadioButton>(dialog, radio)->click();
        Type(dialog, "lineEdit_Interval", interval);
        Type(dialog, "lineEditDurationTime", duration);
        Type(dialog, "lineEditCurrent", current);
        // The click runs the dialog's handler synchronously, so the result and getters can be read
        // right after.
        Child<QPushButton>(dialog, button)->click();

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QTEST(dialog.GetStartType(), "startType");
        QTEST(int(dialog.GetTestMode()), "testMode");
        QTEST(dialog.GetInterval(), "intervalS");
        QTEST(dialog.GetTriggerDuration(), "durationMs");
        QTEST(dialog.GetTriggerCurrent(), "triggerCurrent");
        QTEST(dialog.IsCalcEnergy(), "energy");
    }

    // A field of the chosen test that holds no acceptable value keeps the
    // dialog open with that field marked and the reason beside it; fields of
    // the other kind of test do not count.
    void refusesUnacceptableInput_data()
    {
        QTest::addColumn<int>("storeMode");
        QTest::addColumn<int>("currentUnit");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        // seconds and number hold the dialog's reason texts for an out-of-range value and for a
        // missing number.
        const QString seconds = QStringLiteral("请输入 0 - 3600 范围内的数值");
        const QString number = QStringLiteral("请输入数值");
        // An empty reason means the input is accepted; interval 0 is inside the range.
        QTest::newRow("interval 0") << 1 << 0 << "lineEdit_Interval" << "0" << QString();
        QTest::newRow("interval empty") << 1 << 0 << "lineEdit_Interval" << "" << number;
        QTest::newRow("interval 3601") << 1 << 0 << "lineEdit_Interval" << "3601" << seconds;
        // A sign stays as typed rather than vanishing from "-5".
        QTest::newRow("interval with a sign") << 1 << 0 << "lineEdit_Interval" << "-5" << seconds;
        QTest::newRow("duration empty") << 3 << 0 << "lineEditDurationTime" << "" << number;
        QTest::newRow("duration 3601") << 3 << 0 << "lineEditDurationTime" << "3601"
                                       << "请输入 0 - 3600 范围内的数值";
        QTest::newRow("current empty") << 3 << 0 << "lineEditCurrent" << "" << number;
        QTest::newRow("current above 100 A in mA") << 3 << 0 << "lineEditCurrent" << "100000.01"
                                                   << "请输入 0.00 - 100000.00 范围内的数值";
        QTest::newRow("current above 100 A in A") << 3 << 1 << "lineEditCurrent" << "100.5"
                                                  << "请输入 0.00 - 100.00 范围内的数值";
        QTest::newRow("current far above") << 3 << 1 << "lineEditCurrent" << "1e9"
                                           << "请输入 0.00 - 100.00 范围内的数值";
        QTest::newRow("third decimal") << 3 << 1 << "lineEditCurrent" << "0.125" << "最多 2 位小数";
        // Fields of the kind not chosen are ignored, so even empty they do not block the start.
        QTest::newRow("interval unused by a trigger test") << 3 << 0 << "lineEdit_Interval" << "" << QString();
        QTest::newRow("current unused by a normal test") << 1 << 0 << "lineEditCurrent" << "" << QString();
    }
    void refusesUnacceptableInput()
    {
        QFETCH(int, storeMode);
        QFETCH(int, currentUnit);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        // Each row's expectations hinge on this single flag derived from the reason.
        const bool refused = !reason.isEmpty();
        ResetStore(EnumTestMode(storeMode), currentUnit, false);
        // A nonzero countdown lets the check below tell whether GetTime was filled in: only an
        // accepted start copies it, so a refusal leaves it zero.
        WidgetStartTest dialog(SampleData::GetInstance(), CountDown(0, 0, 1, 0), false);
        dialog.show();
        QLineEdit* edit = Child<QLineEdit>(dialog, field);
        Type(dialog, field, text);
        // The text must survive typing unchanged, so the validator neither strips characters such
        // as the sign nor refuses keystrokes.
        QCOMPARE(edit->text(), text);
        Child<QPushButton>(dialog, "btnNewAndStart")->click();
        QCOMPARE(dialog.result() == QDialog::Accepted, !refused);
        QCOMPARE(DialogSupport::IsMarkedInvalid(edit), refused);
        QCOMPARE(DialogSupport::ShownReason(edit), reason);
        // A refused press leaves the start type at -1; an accepted New and start gives 0.
        QCOMPARE(dialog.GetStartType(), refused ? -1 : 0);
        QCOMPARE(dialog.GetTime(), refused ? CountDown(0, 0, 0, 0) : CountDown(0, 0, 1, 0));
        if (!refused)
            return;
        // The reason stands in the dialog, under the fields, above the buttons.
        QLabel* line = dialog.findChild<QLabel*>(QStringLiteral("reasonLine"));
        QVERIFY(line && line->isVisible());
        QCOMPARE(line->text(), reason);
        // Positions are mapped into dialog coordinates so the reason line can be compared with the
        // field's bottom edge and the Cancel button's top edge.
        const int lineTop = line->mapTo(&dialog, QPoint(0, 0)).y();
        QVERIFY(lineTop >= edit->mapTo(&dialog, QPoint(0, edit->height())).y());
        QVERIFY(lineTop + line->height() <= Child<QPushButton>(dialog, "btnCancel")->mapTo(&dialog, QPoint(0, 0)).y());
        // Mended, the same press starts, and mark and reason are gone.
        Type(dialog, field, QStringLiteral("1"));
        // Editing alone clears the mark and reason, before any button is pressed again.
        QVERIFY(!DialogSupport::IsMarkedInvalid(edit));
        QCOMPARE(DialogSupport::ShownReason(edit), QString());
        Child<QPushButton>(dialog, "btnNewAndStart")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.GetStartType(), 0);
    }

    // A marked field that a test kind hides takes its reason along and
    // brings it back when a kind shows it again: no red frame stands
    // without its reason (the interval of a normal test, shown again by a
    // current-sum test after a trigger test hid it).
    void reasonFollowsTheShownField()
    {
        ResetStore(TestModeNormal, 0, false);
        WidgetStartTest dialog(SampleData::GetInstance(), CountDown(0, 0, 0, 0), false);
        dialog.show();
        QLineEdit* interval = Child<QLineEdit>(dialog, "lineEdit_Interval");
        // 3601 lies just above the interval's 3600-second top, so the press is refused.
        Type(dialog, "lineEdit_Interval", "3601");
        Child<QPushButton>(dialog, "btnNewAndStart")->click();
        const QString reason = QStringLiteral("请输入 0 - 3600 范围内的数值");
        QCOMPARE(DialogSupport::ShownReason(interval), reason);
        QLabel* line = dialog.findChild<QLabel*>(QStringLiteral("reasonLine"));
        QVERIFY(line);
        // The trigger kind hides the interval field, and the reason line must empty with it.
        Child<QRadioButton>(dialog, "radioButton_limit")->click();
        QVERIFY(!interval->isVisibleTo(&dialog));
        QCOMPARE(line->text(), QString());
        // The current-sum and normal kinds both show the interval again, each time with its mark
        // and its reason restored.
        for (const char* kind : {"radioButton_currentSum", "radioButton_normal"}) {
            Child<QRadioButton>(dialog, QLatin1String(kind))->click();
            QVERIFY2(interval->isVisibleTo(&dialog), kind);
            QVERIFY2(DialogSupport::IsMarkedInvalid(interval), kind);
            QCOMPARE(DialogSupport::ShownReason(interval), reason);
            QCOMPARE(line->text(), reason);
        }
        // Mended, frame and reason go together.
        Type(dialog, "lineEdit_Interval", "5");
        QVERIFY(!DialogSupport::IsMarkedInvalid(interval));
        QCOMPARE(line->text(), QString());
    }

    // A decimal comma is the decimal point, in the C locale as in a locale
    // that writes one: "0,5" is half a unit, never five; where only whole
    // numbers fit, it is refused with the reason.
    void decimalComma_data()
    {
        QTest::addColumn<bool>("commaLocale");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("reason");
        // Each row is added twice, once under the C locale and once under a comma locale.
        for (bool comma : {false, true}) {
            const char* locale = comma ? "comma locale: " : "C locale: ";
            QTest::addRow("%scurrent", locale) << comma << "lineEditCurrent" << "0,5" << "0.5" << QString();
            QTest::addRow("%sinterval", locale) << comma << "lineEdit_Interval" << "0,5" << "0.5" << "请输入整数";
            QTest::addRow("%sduration", locale) << comma << "lineEditDurationTime" << "2,5" << "2.5" << "请输入整数";
            // The comma is turned into a point, so "1.000,5" holds two points and is no number at
            // all.
            QTest::addRow("%spoint and comma", locale) << comma << "lineEditCurrent" << "1.000,5" << "1.000.5"
                                                       << "请输入数值";
        }
        // Read as a decimal point, a thousands dot is no whole number.
        QTest::newRow("comma locale: thousands dot") << true << "lineEdit_Interval" << "1.000" << "1.000"
                                                     << "请输入整数";
    }
    void decimalComma()
    {
        QFETCH(bool, commaLocale);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, reason);
        // What the dialogs read of the user's locale is Qt's default locale
        // (cleanup sets the C locale back).
        if (commaLocale)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The interval belongs to a normal test and the other two fields to a trigger test, so the
        // store is set to the kind that shows the field under test.
        const bool bTrigger = field != QLatin1String("lineEdit_Interval");
        ResetStore(bTrigger ? TestModeTrigger : TestModeNormal, 0, false);
        WidgetStartTest dialog(SampleData::GetInstance(), CountDown(0, 0, 0, 0), false);
        dialog.show();
        Type(dialog, field, text);
        QLineEdit* edit = Child<QLineEdit>(dialog, field);
        // What the field displays after typing, with the comma already converted.
        QCOMPARE(edit->text(), shown);
        Child<QPushButton>(dialog, "btnNewAndStart")->click();
        QCOMPARE(DialogSupport::ShownReason(edit), reason);
        QCOMPARE(dialog.result() == QDialog::Accepted, reason.isEmpty());
        // Only the current rows are accepted, and each one typed half a unit, so 0.5 is the
        // expected reading.
        if (reason.isEmpty())
            QCOMPARE(dialog.GetTriggerCurrent(), 0.5);
    }

    // The interval the last start chose: 0 is kept; a trigger test's 500 ms
    // is not taken for it.
    void intervalShown_data()
    {
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0 chosen") << 0 << "0";
        // The stored 500 ms comes from a trigger test and is displayed as 1, not as 0.
        QTest::newRow("trigger test's 500 ms") << 500 << "1";
        // 2500 ms is displayed as 2 whole seconds, not 3.
        QTest::newRow("2.5 s") << 2500 << "2";
    }
    void intervalShown()
    {
        QFETCH(int, intervalMs);
        ResetStore(TestModeNormal, 0, false);
        SampleData::GetInstance()->SetIntervalTimeMs(intervalMs);
        WidgetStartTest dialog(SampleData::GetInstance(), CountDown(0, 0, 0, 0), false);
        QTEST(Child<QLineEdit>(dialog, "lineEdit_Interval")->text(), "shown");
    }

    void fieldsShowTheStore()
    {
        // Unit 1 displays currents in A, as the label check below confirms.
        ResetStore(TestModeTrigger, 1, false);
        SampleData::GetInstance()->SetPrecision(TupleCurrent, 3);
        // 250 mA at three decimals in A gives "0.250", and the field must accept its own starting
        // text.
        SampleData::GetInstance()->SetTriggerCurrentMa(250.0);
        WidgetStartTest dialog(SampleData::GetInstance(), CountDown(0, 0, 0, 0), false);
        QCOMPARE(Child<QLineEdit>(dialog, "lineEditCurrent")->text(), QStringLiteral("0.250"));
        QVERIFY(Child<QLineEdit>(dialog, "lineEditCurrent")->hasAcceptableInput());
        // The stored 3000 ms duration is displayed as 3 seconds, and the stored 500 ms interval as
        // 1.
        QCOMPARE(Child<QLineEdit>(dialog, "lineEditDurationTime")->text(), QStringLiteral("3"));
        QCOMPARE(Child<QLineEdit>(dialog, "lineEdit_Interval")->text(), QStringLiteral("1"));
        QVERIFY(Child<QLabel>(dialog, "label_current")->text().contains(QStringLiteral("(A)")));
    }

    void countDownRoundTrip()
    {
        ResetStore(TestModeNormal, 0, false);
        WidgetStartTest dialog(SampleData::GetInstance(), CountDown(2, 1, 30, 0), false);
        // The countdown passed to the constructor only seeds the time field.
        QCOMPARE(Child<QDateTimeEdit>(dialog, "coutdownTime")->text(), QStringLiteral("02天 01:30:00"));
        // GetTime stays zero until a start button copies the field; a stored normal test offers
        // Continue.
        QCOMPARE(dialog.GetTime(), CountDown(0, 0, 0, 0));
        Child<QPushButton>(dialog, "btnContinue")->click();
        QCOMPARE(dialog.GetTime(), CountDown(2, 1, 30, 0));
    }

    void cancelRejects()
    {
        ResetStore(TestModeNormal, 0, false);
        WidgetStartTest dialog(SampleData::GetInstance(), CountDown(1, 0, 0, 0), false);
        dialog.show();
        // Escape makes the QDialog reject, so no start type is set.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.GetStartType(), -1);
    }

    // No button moves under the mouse: every button keeps its place, and the
    // dialog its size, when the test kind changes and when a reason comes and
    // goes.
    void buttonsKeepTheirPlaces_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("storeMode");
        // Every stored kind is checked in each of the two languages, ten rows in all.
        for (int language : {0, 1}) {
            for (int mode : {0, 1, 2, 3, 4})
                QTest::addRow("%s, stored test %d", language ? "English" : "Chinese", mode) << language << mode;
        }
    }
    void buttonsKeepTheirPlaces()
    {
        QFETCH(int, language);
        QFETCH(int, storeMode);
        ResetStore(EnumTestMode(storeMode), 0, true);
        // The language is set before the dialog is built so its texts are in that language, then
        // reset so later tests start from language 0.
        UseLanguage(language);
        WidgetStartTest dialog(SampleData::GetInstance(), CountDown(0, 0, 1, 0), true);
        UseLanguage(0);
        dialog.show();
        // Waiting until the window is exposed lets the geometry settle before the reference places
        // are taken.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QStringList places = ButtonPlaces(&dialog);
        // The loop visits every kind and ends on normal again, comparing places after each switch.
        for (const char* kind : {"radioButton_normal", "radioButton_limit", "radioButton_currentSum", "radioButton_normal"}) {
            Child<QRadioButton>(dialog, kind)->click();
            QCOMPARE(ButtonPlaces(&dialog), places);
        }
        const struct {
            const char* kind;
            const char* field;
            const char* text;
        } refused[] = {{"radioButton_normal", "lineEdit_Interval", "-5"},
                       {"radioButton_limit", "lineEditCurrent", "100001"},
                       {"radioButton_limit", "lineEditDurationTime", "x"}};
        for (const auto& r : refused) {
            Child<QRadioButton>(dialog, r.kind)->click();
            Type(dialog, r.field, r.text);
            // The first shown start button differs by stored kind, since a stored normal test
            // offers New and start while a stored one-shot test offers only Clear and start.
            Child<QPushButton>(dialog, ShownStartButtons(dialog).first())->click();
            QVERIFY(!DialogSupport::ShownReason(Child<QLineEdit>(dialog, r.field)).isEmpty());
            QCOMPARE(ButtonPlaces(&dialog), places);
            // Another kind while the reason shows, and back: a field that
            // hides takes its reason along.
            Child<QRadioButton>(dialog, "radioButton_currentSum")->click();
            QCOMPARE(ButtonPlaces(&dialog), places);
            // The current-sum kind shows the interval but hides the trigger fields, so the reason
            // stays only for the interval entry.
            const bool bShown = Child<QLineEdit>(dialog, r.field)->isVisibleTo(&dialog);
            QCOMPARE(DialogSupport::ShownReason(Child<QLineEdit>(dialog, r.field)).isEmpty(), !bShown);
            QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("reasonLine"))->text().isEmpty(), !bShown);
            Child<QRadioButton>(dialog, r.kind)->click();
            Type(dialog, r.field, QStringLiteral("1"));
            QVERIFY(DialogSupport::ShownReason(Child<QLineEdit>(dialog, r.field)).isEmpty());
            QCOMPARE(ButtonPlaces(&dialog), places);
        }
        // Every press in this test was refused, so the dialog still holds its initial Rejected
        // result.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // Every text shows whole in either language, the reason too, on the
    // smallest screen.
    void layout_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("storeMode");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        for (int language : {0, 1}) {
            const char* name = language ? "English" : "Chinese";
            QTest::addRow("%s, no test yet", name) << language << 0 << QString() << QString();
            QTest::addRow("%s, normal", name) << language << 1 << QString() << QString();
            QTest::addRow("%s, trigger", name) << language << 3 << QString() << QString();
            QTest::addRow("%s, interval refused", name) << language << 1 << "lineEdit_Interval" << "-5";
            QTest::addRow("%s, current refused", name) << language << 3 << "lineEditCurrent" << "100001";
        }
    }
    void layout()
    {
        QFETCH(int, language);
        QFETCH(int, storeMode);
        QFETCH(QString, field);
        QFETCH(QString, text);
        ResetStore(EnumTestMode(storeMode), 0, true);
        // ShownLayoutFaults builds the dialog through the factory in the given language, applies
        // the action to it, and returns one text per fault found. The countdown uses two-digit
        // days and the highest hours, minutes and seconds.
        const QStringList faults = ShownLayoutFaults(
            language, [] { return std::make_unique<WidgetStartTest>(SampleData::GetInstance(), CountDown(99, 23, 59, 59), true); },
            [&](QWidget& window) {
                if (field.isEmpty())
                    return;
                auto& dialog = static_cast<QDialog&>(window);
                Type(dialog, field, text);
                // A store with no test offers only Start, so that button is pressed instead of New
                // and start.
                Child<QPushButton>(dialog, storeMode ? "btnNewAndStart" : "btnStart")->click();
                QVERIFY(!DialogSupport::ShownReason(Child<QLineEdit>(dialog, field)).isEmpty());
            });
        // All faults are joined into the failure message, so one run lists every text that does
        // not fit.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

// QTEST_MAIN supplies main and the application object. The moc include follows because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestWidgetStartTest)
#include "tst_widgetstarttest.moc"
