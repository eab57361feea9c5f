/*
 * Exercises the limit dialog, which works on the shared SampleData singleton and a StoreSettings
 * built over it. Tests type into the lower and upper edits found by name, then press save, clear
 * or cancel. They check the dialog's result and the limits in force, converted back to internal
 * units. They also check "limitDialog.xml" and the named product sets in "limit.xml". initTestCase
 * installs one KModal handler that records messages and questions and answers with miAnswer, so no
 * real box opens. init resets limits, units, precisions and both files before every test, and
 * cleanup restores the C locale.
 */
#include <QtTest>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "ComboBoxItemDelegate.h"
#include "DialogSupport.h"
#include "KModal.h"
#include "SampleData.h"
#include "StoreSettings.h"
#include "TestLayout.h"
#include "TestSupport.h"
#include "WidgetLimit.h"
#include "WidgetSave.h"


// The settings files the dialogs read and write, as the window holds them.
inline StoreSettings& TestSettings()
{
    // A function-local static, built on first use and then shared by every test and dialog for the
    // whole run.
    static StoreSettings settings(*SampleData::GetInstance());
    return settings;
}

namespace {

// Indexed by quantity number, as the loops from TupleVoltage use it; slot 0 holds no edit, so
// quantity 1 is the voltage.
const char* const kLowerEdits[] = {nullptr,
                                   "lineEditVoltageLower",
                                   "lineEditCurrentLower",
                                   "lineEditPowerLower",
                                   "lineEditPowerFactorLower",
                                   "lineEditFrequencyLower",
                                   "lineEditEQuatityValidLower",
                                   "lineEditEQuatityTheoryLower",
                                   "lineEditEQuatityInvalidLower"};
// Same indexing as the lower edits: kUpperEdits[q] pairs with kLowerEdits[q].
const char* const kUpperEdits[] = {nullptr,
                                   "lineEditVoltageUpper",
                                   "lineEditCurrentUpper",
                                   "lineEditPowerUpper",
                                   "lineEditPowerFactorUpper",
                                   "lineEditFrequencyUpper",
                                   "lineEditEQuatityValidUpper",
                                   "lineEditEQuatityTheoryUpper",
                                   "lineEditEQuatityInvalidUpper"};

QLineEdit* Edit(QDialog& dialog, const char* name)
{
    QLineEdit* edit = dialog.findChild<QLineEdit*>(QLatin1String(name));
    // qFatal ends the whole run rather than just the test, naming the missing edit, so a renamed
    // field is reported at once.
    if (!edit)
        qFatal("no edit %s", name);
    return edit;
}

void Type(QLineEdit* edit, const QString& text)
{
    // Clearing first makes the typed text replace the field's value. The keys pass through the
    // field's validator, so refused characters never appear: "1a2" shows as "12".
    edit->clear();
    QTest::keyClicks(edit, text);
}

QComboBox* Products(QDialog& dialog)
{
    return dialog.findChild<QComboBox*>(QStringLiteral("comboBoxProduct"));
}

void Press(QDialog& dialog, const char* name)
{
    dialog.findChild<QPushButton*>(QLatin1String(name))->click();
}

// A limit set whose bounds are first, first + 1, first + 2, ... (internal units).
ProductLimit Set(const QString& name, double first)
{
    QVector<double> bounds;
    // Sixteen bounds, a lower and an upper for each of the eight quantities in field order. In
    // Set("B", 100), the current's pair is 102 and 103, and the invalid energy's pair is 114 and
    // 115.
    for (int i = 0; i < 16; ++i)
        bounds.push_back(first + i);
    return ProductLimit(name, bounds);
}

QStringList Names(const QVector<ProductLimit>& sets)
{
    QStringList names;
    for (const ProductLimit& set : sets)
        names << set.first;
    return names;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::pair<double, double> LimitInForce(int q)
{
    SampleData& store = *SampleData::GetInstance();
    // The store reports limits in display units; converting back gives internal units. With the
    // voltage shown in V, a limit of 198 becomes 198000.
    const std::pair<double, double> shown = store.Limit(SampleTupleIndex(q));
    return {store.FromDisplayUnit(shown.first, q), store.FromDisplayUnit(shown.second, q)};
}

// Presses the delete square of a list row; the question is answered with
// the button of the given index.
bool DeleteRow(QComboBox* combo, int row)
{
    // The combo's delegate must be a ComboBoxItemDelegate. The press at (110, 10) in a 120 by 25
    // row falls near its right end, where the delete square is drawn.
    auto* delegate = qobject_cast<ComboBoxItemDelegate*>(combo->itemDelegate());
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 120, 25);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(110, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // editorEvent runs synchronously: the confirmation goes through the KModal question handler,
    // and the returned bool tells whether the row was deleted.
    const bool bResult = delegate->editorEvent(&press, combo->model(), option, combo->model()->index(row, 0));
    // Closes any popup the event opened, so later presses reach the dialog.
    combo->hidePopup();
    return bResult;
}

} // namespace

class TestWidgetLimit : public QObject
{
    Q_OBJECT
    TestAppFolder mFolder{false};
    // Each entry is "title|text" from the message handler, so a test compares whole messages as
    // single strings.
    QStringList mMessages;
    // The button index the question handler returns. In deleteProduct, 0 is "删除" (delete) and 1 is
    // "取消" (cancel).
    int miAnswer = 0;
    QStringList mQuestions;

    QString LimitFile() const { return mFolder.FilePath(QStringLiteral("limit.xml")); }
    QString DialogFile() const { return mFolder.FilePath(QStringLiteral("limitDialog.xml")); }

private slots:
    void initTestCase()
    {
        KModal::Handler handler;
        handler.message = [this](QMessageBox::Icon, const QString& title, const QString& text) {
            mMessages << title + QLatin1Char('|') + text;
        };
        // Records "title|text|buttons", with the buttons comma-joined, then answers with miAnswer
        // as it stands when the question is asked.
        handler.question = [this](const QString& title, const QString& text, const QStringList& buttons) {
            mQuestions << title + QLatin1Char('|') + text + QLatin1Char('|') + buttons.join(QLatin1Char(','));
            return miAnswer;
        };
        // Installed once for the run; the lambdas capture this test object, which outlives every
        // test.
        KModal::SetHandler(handler);
    }

    void init()
    {
        SampleData& store = *SampleData::GetInstance();
        // Energies have limits only while energy is calculated.
        store.SetCalcElectricEnergy(true);
        for (int q = TupleVoltage; q <= TupleEInvalidEnergy; ++q)
            store.SetLimit(SampleTupleIndex(q), {0.0, 0.0});
        // Voltage in V, current and power in their unit 0. The expected texts rely on this:
        // current edits show mA values such as "102.00", and voltage edits show V values such as
        // "0.10".
        store.SetVoltageUnit(1);
        store.SetCurrentUnit(0);
        store.SetPowerUnit(0);
        // One precision per quantity index; slot 0 is unused and is set as well.
        const int precisions[] = {0, 2, 2, 2, 3, 1, 6, 6, 6};
        for (int q = TupleVoltage; q <= TupleEInvalidEnergy; ++q)
            store.SetPrecision(q, precisions[q]);
        // Each test starts with no saved sets and no saved dialog state, which the checks on
        // whether these files exist depend on.
        QFile::remove(LimitFile());
        QFile::remove(DialogFile());
        mMessages.clear();
        mQuestions.clear();
        miAnswer = 0;
    }

    // The typing test may switch to a comma locale; resetting keeps later tests parsing in C.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Typed limits -> limits in force, the dialog's result and its file.
    void limitInputs_data()
    {
        QTest::addColumn<int>("voltageUnit");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<double>("inForceLower");
        QTest::addColumn<double>("inForceUpper");
        // 198 typed with the voltage shown in V and 198000 typed in mV both give 198000 in force.
        QTest::newRow("voltage in V") << 1 << 1 << "198" << "242" << "accepted" << 198000.0 << 242000.0;
        QTest::newRow("voltage in mV") << 0 << 1 << "198000" << "242000" << "accepted" << 198000.0 << 242000.0;
        QTest::newRow("power factor") << 1 << 4 << "0.9" << "1" << "accepted" << 0.9 << 1.0;
        QTest::newRow("energy") << 1 << 6 << "0.5" << "1.25" << "accepted" << 0.5 << 1.25;
        // Values past what the validator's range allows are still accepted and applied as typed.
        QTest::newRow("beyond the validator's range") << 1 << 3 << "250" << "5000" << "accepted" << 250.0 << 5000.0;
        QTest::newRow("negative lower") << 1 << 2 << "-5" << "5" << "accepted" << -5.0 << 5.0;
        QTest::newRow("equal bounds switch the limit off") << 1 << 5 << "50" << "50" << "accepted" << 50.0 << 50.0;
        // A lower bound above the upper keeps the dialog open and applies nothing, so the limit
        // stays at init's 0, 0.
        QTest::newRow("lower above upper") << 1 << 2 << "10" << "5" << "open" << 0.0 << 0.0;
        // Zeros equal the limits set in init, so nothing changed: the dialog is rejected and no
        // file is written.
        QTest::newRow("nothing changed") << 1 << 1 << "0" << "0" << "rejected" << 0.0 << 0.0;
    }
    void limitInputs()
    {
        QFETCH(int, voltageUnit);
        QFETCH(int, quantity);
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        QFETCH(QString, outcome);
        SampleData::GetInstance()->SetVoltageUnit(voltageUnit);
        WidgetLimit dialog(SampleData::GetInstance(), TestSettings());
        dialog.show();
        QLineEdit* lowerEdit = Edit(dialog, kLowerEdits[quantity]);
        QLineEdit* upperEdit = Edit(dialog, kUpperEdits[quantity]);
        Type(lowerEdit, lower);
        Type(upperEdit, upper);
        Press(dialog, "btnLimitSave");

        QCOMPARE(dialog.isVisible(), outcome == QLatin1String("open"));
        // A closed dialog is accepted or rejected according to the row's outcome.
        if (outcome != QLatin1String("open"))
            QCOMPARE(dialog.result(), outcome == QLatin1String("accepted") ? int(QDialog::Accepted)
                                                                           : int(QDialog::Rejected));
        const std::pair<double, double> limit = LimitInForce(quantity);
        QTEST(limit.first, "inForceLower");
        QTEST(limit.second, "inForceUpper");
        QCOMPARE(QFile::exists(DialogFile()), outcome == QLatin1String("accepted"));
        // Only the lower edit is marked invalid, while the single reason is shown beside the upper
        // edit.
        QCOMPARE(DialogSupport::IsMarkedInvalid(lowerEdit), outcome == QLatin1String("open"));
        if (outcome == QLatin1String("open")) {
            const QString reason = QStringLiteral("电流 下限值不能大于上限值！");
            QCOMPARE(mMessages, QStringList{QStringLiteral("提示|") + reason});
            QCOMPARE(lowerEdit->text(), lower);
            // Said once, beside the pair.
            QCOMPARE(DialogSupport::ShownReason(upperEdit), reason);
            QCOMPARE(DialogSupport::ShownReason(lowerEdit), QString());
        } else {
            QVERIFY(mMessages.isEmpty());
        }
    }

    // A field that holds no limit the dialog can keep is marked with the
    // reason beside it; nothing is saved or applied, and no other reason is
    // given for it (an empty lower field is not taken for 0, nor for a lower
    // limit above the upper one). A limit is finite and fits its field.
    void badFields_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        const QString number = QStringLiteral("请输入数值");
        const QString range = QStringLiteral("请输入 -999999999.00 - 999999999.00 范围内的数值");
        QTest::newRow("empty voltage lower") << "lineEditVoltageLower" << "" << number;
        QTest::newRow("empty current upper") << "lineEditCurrentUpper" << "" << number;
        QTest::newRow("lone minus") << "lineEditPowerLower" << "-" << number;
        QTest::newRow("lone plus") << "lineEditFrequencyUpper" << "+" << number;
        QTest::newRow("power beyond the field") << "lineEditPowerUpper" << "99999999999999" << range;
        QTest::newRow("far below") << "lineEditEQuatityValidLower" << "-1e12" << range;
        QTest::newRow("infinite") << "lineEditEQuatityTheoryUpper" << "1e999" << number;
    }
    void badFields()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        SampleData& store = *SampleData::GetInstance();
        // All precisions are set to 2, matching the two decimals of the expected range text.
        for (int q = TupleVoltage; q <= TupleEInvalidEnergy; ++q)
            store.SetPrecision(q, 2);
        // A limit in force beforehand; checking it unchanged afterwards shows that a refused field
        // applies nothing.
        store.SetLimit(TupleVoltage, {100.0, 200.0});
        WidgetLimit dialog(SampleData::GetInstance(), TestSettings());
        dialog.show();
        QLineEdit* field = Edit(dialog, edit.toLatin1().constData());
        Type(field, typed);
        Press(dialog, "btnLimitSave");
        QVERIFY(dialog.isVisible());
        QVERIFY(DialogSupport::IsMarkedInvalid(field));
        QCOMPARE(DialogSupport::ShownReason(field), reason);
        QVERIFY(mMessages.isEmpty());
        QCOMPARE(LimitInForce(TupleVoltage), std::make_pair(100.0, 200.0));
        QVERIFY(!QFile::exists(DialogFile()));
    }

    // The edits show the limits in force in the current display unit, not
    // what an earlier save left in "limitDialog.xml".
    void editsShowTheLimitsInForce_data()
    {
        QTest::addColumn<int>("voltageUnit");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::newRow("V") << 1 << 2 << "198.00" << "242.40";
        QTest::newRow("mV") << 0 << 2 << "198000.00" << "242400.00";
        QTest::newRow("precision 0") << 1 << 0 << "198" << "242";
        QTest::newRow("precision 6") << 1 << 6 << "198.000000" << "242.400000";
    }
    void editsShowTheLimitsInForce()
    {
        QFETCH(int, voltageUnit);
        QFETCH(int, precision);
        SampleData& store = *SampleData::GetInstance();
        store.SetVoltageUnit(voltageUnit);
        store.SetPrecision(TupleVoltage, precision);
        store.SetLimit(TupleVoltage, {198000.0, 242400.0});
        // A stale dialog file with 5 and 7. The edits must ignore it and show the limits in force
        // instead.
        QVERIFY(WidgetSave::SaveValueToXml({ControlValue("edit", "lineEditVoltageLower", "5"),
                                            ControlValue("edit", "lineEditVoltageUpper", "7")},
                                           DialogFile()));
        WidgetLimit dialog(SampleData::GetInstance(), TestSettings());
        QTEST(Edit(dialog, "lineEditVoltageLower")->text(), "lower");
        QTEST(Edit(dialog, "lineEditVoltageUpper")->text(), "upper");
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("label_voltage"))->text(),
                 store.TupleTitle(TupleVoltage, true));
        // Shown unchanged, saving changes nothing (a shortened value aside).
        Press(dialog, "btnLimitSave");
        // With precision 0, 242.4 V shows as "242". Saving that text applies 242000, a change, so
        // the dialog is accepted. With other precisions the text equals the limit, so the save is
        // rejected.
        if (precision == 0) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(LimitInForce(TupleVoltage), std::make_pair(198000.0, 242000.0));
        } else {
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QCOMPARE(LimitInForce(TupleVoltage), std::make_pair(198000.0, 242400.0));
        }
    }

    // What can be typed and saved: numbers with the quantity's decimals, read
    // in the C locale; a comma is the decimal point in every locale. What
    // does not fit stays as typed and is refused with the reason beside it.
    void typing_data()
    {
        QTest::addColumn<int>("precision");
        QTest::addColumn<bool>("commaLocale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("reason");
        // Each of the four rows is added once for the C locale and once for the comma locale.
        for (bool comma : {false, true}) {
            const char* locale = comma ? "comma locale: " : "C locale: ";
            QTest::addRow("%sdecimal comma", locale) << 2 << comma << "0,5" << "0.5" << QString();
            QTest::addRow("%sdecimal point", locale) << 2 << comma << "0.5" << "0.5" << QString();
            // The comma is shown as a point even when the value is refused, as here for an
            // integer-only field.
            QTest::addRow("%scomma, precision 0", locale) << 0 << comma << "0,5" << "0.5" << "请输入整数";
            QTest::addRow("%sthird decimal", locale) << 2 << comma << "1.234" << "1.234" << "最多 2 位小数";
        }
        QTest::newRow("precision 6") << 6 << false << "0.1234567" << "0.1234567" << "最多 6 位小数";
        QTest::newRow("letters refused") << 2 << false << "1a2" << "12" << QString();
        QTest::newRow("two points") << 2 << false << "1.2.3" << "1.2.3" << "请输入数值";
        // Exponent notation passes: "1e1" is applied as 10.
        QTest::newRow("exponent") << 2 << false << "1e1" << "1e1" << QString();
    }
    void typing()
    {
        QFETCH(int, precision);
        QFETCH(bool, commaLocale);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, reason);
        // German formatting uses a comma as the decimal separator.
        if (commaLocale)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        SampleData::GetInstance()->SetPrecision(TuplePowerFactor, precision);
        WidgetLimit dialog(SampleData::GetInstance(), TestSettings());
        dialog.show();
        QLineEdit* edit = Edit(dialog, "lineEditPowerFactorUpper");
        Type(edit, typed);
        QCOMPARE(edit->text(), shown);
        Press(dialog, "btnLimitSave");
        QCOMPARE(DialogSupport::ShownReason(edit), reason);
        QVERIFY(mMessages.isEmpty());
        if (reason.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(LimitInForce(TuplePowerFactor).second, shown.toDouble());
        } else {
            QVERIFY(dialog.isVisible());
            QVERIFY(DialogSupport::IsMarkedInvalid(edit));
            QCOMPARE(LimitInForce(TuplePowerFactor).second, 0.0);
            QVERIFY(!QFile::exists(DialogFile()));
        }
    }

    void resetClearsEveryField()
    {
        SampleData::GetInstance()->SetLimit(TupleFrequency, {49.5, 50.5});
        WidgetLimit dialog(SampleData::GetInstance(), TestSettings());
        // The clear button sets every edit, lower and upper, to "0".
        Press(dialog, "btnLimitClear");
        for (int q = TupleVoltage; q <= TupleEInvalidEnergy; ++q) {
            QCOMPARE(Edit(dialog, kLowerEdits[q])->text(), QStringLiteral("0"));
            QCOMPARE(Edit(dialog, kUpperEdits[q])->text(), QStringLiteral("0"));
        }
        Press(dialog, "btnLimitSave");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        std::pair<double, double> out;
        // After zeros are saved, the frequency has no limit in force, and the out-parameter
        // overload of Limit reports none.
        QVERIFY(!SampleData::GetInstance()->Limit(TupleFrequency, out));
    }

    // The named sets survive the dialog: saving unchanged writes nothing,
    // choosing a set fills the edits and moves it to the head, a new name
    // joins the others.
    void productsRoundTrip()
    {
        StoreSettings& settings = TestSettings();
        const QVector<ProductLimit> sets = {Set(QStringLiteral("A"), 1), Set(QStringLiteral("B & <C>"), 100),
                                            Set(QStringLiteral("电源"), 1000)};
        // The bytes are taken before the first dialog, to prove that saving unchanged leaves the
        // file exactly as it was.
        QVERIFY(settings.SaveLimitXml(sets));
        const QByteArray before = FileBytes(LimitFile());

        {
            WidgetLimit dialog(SampleData::GetInstance(), TestSettings());
            QCOMPARE(Products(dialog)->count(), 3);
            // Sets written straight to the file open with none chosen; after a dialog save, the
            // saved set is current.
            QCOMPARE(Products(dialog)->currentIndex(), -1);
            // Every item is drawn 25 pixels high with its delete square.
            QAbstractItemView* list = Products(dialog)->view();
            QCOMPARE(list->sizeHintForRow(0), 25);
            QImage image(120, 25, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.initFrom(list);
            option.rect = image.rect();
            list->itemDelegate()->paint(&painter, option, list->model()->index(1, 0));
            painter.end();
            // The painted row differs from a blank white image, so the delegate drew something
            // into it.
            QVERIFY(image != [] {
                QImage blank(120, 25, QImage::Format_ARGB32);
                blank.fill(Qt::white);
                return blank;
            }());
            Press(dialog, "btnLimitSave");
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QCOMPARE(FileBytes(LimitFile()), before);
        }
        {
            WidgetLimit dialog(SampleData::GetInstance(), TestSettings());
            // Choosing set B, whose first bound is 100, fills every edit from its bounds.
            Products(dialog)->setCurrentIndex(1);
            // Current in mA, voltage shown in V.
            QCOMPARE(Edit(dialog, "lineEditCurrentLower")->text(), QStringLiteral("102.00"));
            QCOMPARE(Edit(dialog, "lineEditVoltageUpper")->text(), QStringLiteral("0.10"));
            Press(dialog, "btnLimitSave");
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        // The chosen and saved set moved to the head; the others keep their order.
        QCOMPARE(Names(settings.ReadLimitXml()), (QStringList{"B & <C>", "A", "电源"}));
        QCOMPARE(LimitInForce(TupleCurrent), std::make_pair(102.0, 103.0));
        QCOMPARE(LimitInForce(TupleEInvalidEnergy), std::make_pair(114.0, 115.0));
        {
            // The set saved last heads the file and matches the limits in force.
            WidgetLimit dialog(SampleData::GetInstance(), TestSettings());
            QCOMPARE(Products(dialog)->currentIndex(), 0);
            QCOMPARE(Products(dialog)->currentText(), QStringLiteral("B & <C>"));
            // The surrounding blanks are trimmed: the set is stored as "New". The limits are
            // unchanged, so the dialog is rejected, yet the name is added with B's bounds.
            Products(dialog)->setEditText(QStringLiteral("  New  "));
            Press(dialog, "btnLimitSave");
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        const QVector<ProductLimit> after = settings.ReadLimitXml();
        QCOMPARE(Names(after), (QStringList{"New", "B & <C>", "A", "电源"}));
        QCOMPARE(after[0].second, after[1].second);
        // The sets not chosen keep their original bounds.
        QCOMPARE(after[2].second, sets[0].second);
        QCOMPARE(after[3].second, sets[2].second);
    }

    // Deleting through the square: asked first; kept unless saved.
    void deleteProduct_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("kept");
        const QStringList all{"A", "B", "C"};
        QTest::newRow("deleted and saved") << 0 << "btnLimitSave" << QStringList{"A", "C"};
        QTest::newRow("deleted and cancelled") << 0 << "btnLimitCancel" << all;
        // The chosen set, saved, moves to the head.
        QTest::newRow("not confirmed") << 1 << "btnLimitSave" << QStringList{"B", "A", "C"};
    }
    void deleteProduct()
    {
        QFETCH(int, answer);
        QFETCH(QString, button);
        StoreSettings& settings = TestSettings();
        QVERIFY(settings.SaveLimitXml({Set("A", 1), Set("B", 2), Set("C", 3)}));
        WidgetLimit dialog(SampleData::GetInstance(), TestSettings());
        dialog.show();
        Products(dialog)->setCurrentIndex(1);
        miAnswer = answer;
        // DeleteRow returns true only when the question is answered with 0.
        QCOMPARE(DeleteRow(Products(dialog), 1), answer == 0);
        QCOMPARE(mQuestions, QStringList{QStringLiteral("提示|确定删除？|删除,取消")});
        // A confirmed delete removes the row at once and leaves no set chosen.
        QCOMPARE(Products(dialog)->count(), answer == 0 ? 2 : 3);
        if (answer == 0)
            QCOMPARE(Products(dialog)->currentIndex(), -1);
        // Only saving writes the deletion; cancelling leaves the file with all three sets.
        Press(dialog, qPrintable(button));
        QTEST(Names(settings.ReadLimitXml()), "kept");
    }

    // No button moves under the mouse: the buttons keep their places, and
    // the dialog its size, when a reason comes and when it goes (the next
    // click on "保存" must not land on "取消").
    void buttonsKeepTheirPlaces_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        for (int language : {0, 1}) {
            const char* name = language ? "English" : "Chinese";
            QTest::addRow("%s, no number", name) << language << "" << "5";
            QTest::addRow("%s, out of range", name) << language << "-1e12" << "5";
            QTest::addRow("%s, too many decimals", name) << language << "0.12345678901" << "5";
            QTest::addRow("%s, lower above upper", name) << language << "10" << "5";
        }
    }
    void buttonsKeepTheirPlaces()
    {
        QFETCH(int, language);
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        // The dialog is built in the row's language; switching back to 0 afterwards leaves later
        // code in Chinese while the dialog keeps its texts.
        UseLanguage(language);
        WidgetLimit dialog(SampleData::GetInstance(), TestSettings());
        UseLanguage(0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The buttons' places are captured before any reason is shown, then compared after each
        // change.
        const QStringList places = ButtonPlaces(&dialog);
        QLineEdit* lowerEdit = Edit(dialog, "lineEditEQuatityInvalidLower");
        QLineEdit* upperEdit = Edit(dialog, "lineEditEQuatityInvalidUpper");
        Type(lowerEdit, lower);
        Type(upperEdit, upper);
        Press(dialog, "btnLimitSave");
        QVERIFY(dialog.isVisible());
        QVERIFY(!(DialogSupport::ShownReason(lowerEdit) + DialogSupport::ShownReason(upperEdit)).isEmpty());
        QCOMPARE(ButtonPlaces(&dialog), places);
        // Valid values typed in clear the reasons without another press of save.
        Type(lowerEdit, QStringLiteral("1"));
        Type(upperEdit, QStringLiteral("5"));
        QCOMPARE(DialogSupport::ShownReason(lowerEdit) + DialogSupport::ShownReason(upperEdit), QString());
        QCOMPARE(ButtonPlaces(&dialog), places);
    }

    // Every text shows whole in either language, the reason too, on the
    // smallest screen.
    void layout_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("refused");
        QTest::newRow("Chinese") << 0 << false;
        QTest::newRow("English") << 1 << false;
        QTest::newRow("Chinese, refused") << 0 << true;
        QTest::newRow("English, refused") << 1 << true;
    }
    void layout()
    {
        QFETCH(int, language);
        QFETCH(bool, refused);
        const QStringList faults = ShownLayoutFaults(
            language, [] { return std::make_unique<WidgetLimit>(SampleData::GetInstance(), TestSettings()); },
            [&](QWidget& window) {
                // The layout helper calls this on each window it builds; only refused rows type a
                // lower bound above the upper and press save.
                if (!refused)
                    return;
                // The window is the WidgetLimit from the factory above, so the cast to QDialog
                // holds.
                auto& dialog = static_cast<QDialog&>(window);
                Type(Edit(dialog, "lineEditEQuatityInvalidLower"), QStringLiteral("10"));
                Type(Edit(dialog, "lineEditEQuatityInvalidUpper"), QStringLiteral("5"));
                Press(dialog, "btnLimitSave");
                QVERIFY(!DialogSupport::ShownReason(Edit(dialog, "lineEditEQuatityInvalidUpper")).isEmpty());
            });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestWidgetLimit)
#include "tst_widgetlimit.moc"
