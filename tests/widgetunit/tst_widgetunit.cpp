/*
 * Tests the unit and decimals dialog against the shared SampleData singleton. init resets the
 * store before each test. Each test then builds a WidgetUnit from the store, changes its combo
 * boxes by object name and clicks Save or Cancel. It checks the dialog's result and what the store
 * now holds. otherDialogsFollow also opens the limit and start-test dialogs to check that they
 * show the converted values.
 */
#include <QtTest>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "SampleData.h"
#include "StoreSettings.h"
#include "TestLayout.h"
#include "TestSupport.h"
#include "WidgetLimit.h"
#include "WidgetStartTest.h"
#include "WidgetUnit.h"


// The settings files the dialogs read and write, as the window holds them.
inline StoreSettings& TestSettings()
{
    // Function-local static, built once on first use from the singleton store and then kept for
    // the rest of the run.
    static StoreSettings settings(*SampleData::GetInstance());
    return settings;
}

namespace {

// Indexed by quantity number, as init and the data rows use it, so slot 0 is never read and stays
// null.
const char* const kPrecisionBoxes[] = {nullptr,
                                       "comboBox_voltage_Precision",
                                       "comboBox_current_Precision",
                                       "comboBox_power_Precision",
                                       "comboBox_powerFactor_Precision",
                                       "comboBox_Frequency_Precision",
                                       "comboBox_EQuatityValid_Precision",
                                       "comboBox_EQuatityTheory_Precision",
                                       "comboBox_EQuatityInvalid_Precision"};
const char* const kUnitBoxes[] = {nullptr, "comboBox_voltage", "comboBox_current", "comboBox_power"};

// qFatal ends the whole run at once, so a renamed combo box fails loudly instead of crashing on a
// null pointer later.
QComboBox* Box(QDialog& dialog, const char* name)
{
    QComboBox* box = dialog.findChild<QComboBox*>(QLatin1String(name));
    if (!box)
        qFatal("no combo box %s", name);
    return box;
}

QString EditText(QDialog& dialog, const char* name)
{
    // Unlike Box, there is no null check here, so a missing line edit dereferences null.
    return dialog.findChild<QLineEdit*>(QLatin1String(name))->text();
}

void Save(QDialog& dialog)
{
    dialog.findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
}

// Any quantity that is neither voltage nor current reads the power unit, so only the three unit
// quantities give a meaningful answer.
int Unit(const SampleData& store, int q)
{
    return q == TupleVoltage ? store.VoltageUnit() : q == TupleCurrent ? store.CurrentUnit() : store.PowerUnit();
}

} // namespace

class TestWidgetUnit : public QObject
{
    Q_OBJECT
    TestAppFolder mFolder{false};

private slots:
    // The store is one singleton shared by every test, so each test starts from these values.
    // cancelWritesNothing relies on voltage being automatic and frequency having 1 decimal.
    void init()
    {
        SampleData& store = *SampleData::GetInstance();
        store.SetVoltageUnit(1);
        store.SetCurrentUnit(0);
        store.SetPowerUnit(0);
        for (int q = TupleVoltage; q < TupleCount; ++q)
            store.SetAutoUnit(q, true);
        const int precisions[] = {0, 2, 2, 2, 3, 1, 6, 6, 6};
        for (int q = TupleVoltage; q <= TupleEInvalidEnergy; ++q) {
            store.SetPrecision(q, precisions[q]);
            store.SetLimit(SampleTupleIndex(q), {0.0, 0.0});
        }
    }

    void showsTheStore()
    {
        SampleData& store = *SampleData::GetInstance();
        // Current becomes fixed at unit 1 while voltage stays automatic, so the current box shows
        // a real unit and the voltage box shows index 0.
        store.SetAutoUnit(TupleCurrent, false);
        store.SetCurrentUnit(1);
        WidgetUnit dialog(SampleData::GetInstance());
        QCOMPARE(Box(dialog, "comboBox_voltage")->currentIndex(), 0);
        QCOMPARE(Box(dialog, "comboBox_current")->currentText(), QStringLiteral("A"));
        QCOMPARE(Box(dialog, "comboBox_power")->itemText(2), QStringLiteral("KW"));
        for (const char* fixed : {"comboBox_powerFactor", "comboBox_Frequency", "comboBox_EQuatityValid",
                                  "comboBox_EQuatityTheory", "comboBox_EQuatityInvalid"}) {
            // Quantities with a single unit sit at index 1 and cannot be changed.
            QCOMPARE(Box(dialog, fixed)->currentIndex(), 1);
            QVERIFY(!Box(dialog, fixed)->isEnabled());
        }
        QCOMPARE(Box(dialog, "comboBox_EQuatityValid")->currentText(), QStringLiteral("kW·h"));
        for (int q = TupleVoltage; q <= TupleEInvalidEnergy; ++q) {
            // Seven entries, one for each number of decimals from 0 to 6, so the current index
            // equals the stored precision.
            QCOMPARE(Box(dialog, kPrecisionBoxes[q])->count(), 7);
            QCOMPARE(Box(dialog, kPrecisionBoxes[q])->currentIndex(), store.Precision(q));
        }
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("label_EQuatityTheory"))->text(),
                 store.TupleTitle(TupleETheoryEnergy, false));
    }

    // Choices -> the store and the dialog's result (Accepted only when
    // something changed).
    void save_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<bool>("storeAuto");
        QTest::addColumn<int>("unitChoice");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("auto");
        QTest::addColumn<int>("unit");
        // Index 0 of a unit box means automatic, and index k+1 means fixed unit k. For example,
        // "mA to A" picks index 2 and expects CurrentUnit 1. "same fixed unit" picks index 1 for a
        // store already fixed at 0, so nothing changes and the result is not Accepted.
        QTest::newRow("nothing touched") << 1 << true << -1 << false << true << 1;
        QTest::newRow("auto again") << 2 << true << 0 << false << true << 0;
        QTest::newRow("auto to the unit shown") << 1 << true << 2 << true << false << 1;
        QTest::newRow("fixed to auto") << 3 << false << 0 << true << true << 0;
        QTest::newRow("same fixed unit") << 2 << false << 1 << false << false << 0;
        QTest::newRow("mA to A") << 2 << false << 2 << true << false << 1;
        QTest::newRow("W to kW") << 3 << false << 2 << true << false << 1;
        QTest::newRow("V to mV") << 1 << false << 1 << true << false << 0;
    }
    void save()
    {
        QFETCH(int, quantity);
        QFETCH(bool, storeAuto);
        QFETCH(int, unitChoice);
        SampleData& store = *SampleData::GetInstance();
        store.SetAutoUnit(quantity, storeAuto);
        WidgetUnit dialog(SampleData::GetInstance());
        // -1 leaves the box as the dialog first showed it.
        if (unitChoice >= 0)
            Box(dialog, kUnitBoxes[quantity])->setCurrentIndex(unitChoice);
        Save(dialog);
        QTEST(dialog.result() == QDialog::Accepted, "accepted");
        QTEST(store.IsAutoUnit(quantity), "auto");
        QTEST(Unit(store, quantity), "unit");
    }

    // Decimals 0 to 6; a stored value outside shows and saves as its bound.
    void precision_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("precision");
        QTest::newRow("0") << 2 << 0 << true << 0;
        QTest::newRow("6") << 2 << 6 << true << 6;
        QTest::newRow("unchanged") << 3 << -1 << false << 3;
        // A stored 9 is shown as 6, so saving writes 6 and differs from the store, which gives
        // Accepted even though no box was touched.
        QTest::newRow("stored 9") << 9 << -1 << true << 6;
        QTest::newRow("stored -2") << -2 << -1 << true << 0;
    }
    void precision()
    {
        QFETCH(int, stored);
        QFETCH(int, choice);
        SampleData& store = *SampleData::GetInstance();
        store.SetPrecision(TuplePowerFactor, stored);
        WidgetUnit dialog(SampleData::GetInstance());
        QComboBox* box = Box(dialog, kPrecisionBoxes[TuplePowerFactor]);
        if (choice >= 0)
            box->setCurrentIndex(choice);
        Save(dialog);
        QTEST(dialog.result() == QDialog::Accepted, "accepted");
        QTEST(store.Precision(TuplePowerFactor), "precision");
    }

    // Limits and the trigger current are kept in fixed units: after a unit
    // change the other dialogs show them converted, with the new decimals.
    void otherDialogsFollow()
    {
        SampleData& store = *SampleData::GetInstance();
        store.SetAutoUnit(TupleCurrent, false);
        store.SetAutoUnit(TuplePower, false);
        // Current limits are given in mA and power limits in W. After the switch below they read
        // 0.1 to 0.5 A and 1.4 to 2 kW.
        store.SetLimit(TupleCurrent, {100.0, 500.0});
        store.SetLimit(TuplePower, {1400.0, 2000.0});
        store.SetTriggerCurrentMa(250.0);
        store.SetTestMode(TestModeTrigger);

        WidgetUnit dialog(SampleData::GetInstance());
        // Index 2 picks unit 1 in both boxes, which the data rows show as A and kW.
        Box(dialog, "comboBox_current")->setCurrentIndex(2);
        Box(dialog, "comboBox_power")->setCurrentIndex(2);
        Box(dialog, "comboBox_current_Precision")->setCurrentIndex(3);
        // With 0 decimals, the 1.4 kW lower limit displays as "1". With 3 decimals, current 0.1
        // displays as "0.100" and the 250 mA trigger as "0.250".
        Box(dialog, "comboBox_power_Precision")->setCurrentIndex(0);
        Save(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        QCOMPARE(store.Limit(TupleCurrent), std::make_pair(0.1, 0.5));
        QCOMPARE(store.TriggerCurrent(), 0.25);
        WidgetLimit limits(SampleData::GetInstance(), TestSettings());
        QCOMPARE(EditText(limits, "lineEditCurrentLower"), QStringLiteral("0.100"));
        QCOMPARE(EditText(limits, "lineEditCurrentUpper"), QStringLiteral("0.500"));
        QCOMPARE(EditText(limits, "lineEditPowerLower"), QStringLiteral("1"));
        QCOMPARE(EditText(limits, "lineEditPowerUpper"), QStringLiteral("2"));
        QCOMPARE(limits.findChild<QLabel*>(QStringLiteral("label_current"))->text(),
                 store.TupleTitle(TupleCurrent, true));
        WidgetStartTest start(SampleData::GetInstance(), std::make_tuple(0, 0, 0, 0), false);
        QCOMPARE(EditText(start, "lineEditCurrent"), QStringLiteral("0.250"));
        // init does not reset the test mode, so it is put back here for the tests that follow.
        store.SetTestMode(TestModeNone);
    }

    void cancelWritesNothing()
    {
        WidgetUnit dialog(SampleData::GetInstance());
        Box(dialog, "comboBox_voltage")->setCurrentIndex(1);
        Box(dialog, "comboBox_Frequency_Precision")->setCurrentIndex(5);
        // Both boxes were changed before Cancel, so unchanged store values show that nothing was
        // written.
        dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(SampleData::GetInstance()->IsAutoUnit(TupleVoltage));
        QCOMPARE(SampleData::GetInstance()->Precision(TupleFrequency), 1);
    }

    // Every text shows whole in either language, on the smallest screen.
    void layout_data() { AddLanguageRows(); }
    void layout()
    {
        QFETCH(int, language);
        // A factory rather than one dialog, so the layout check can build a fresh WidgetUnit for
        // each language.
        const QStringList faults = ShownLayoutFaults(language, [] { return std::make_unique<WidgetUnit>(SampleData::GetInstance()); });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

// Creates the application object and runs each private slot in turn, calling init before every
// test.
QTEST_MAIN(TestWidgetUnit)
#include "tst_widgetunit.moc"
