/*
 * Shows and edits the sample store's display units and decimals. Each quantity's combo box sits in
 * a table indexed by the store's quantity constants. The constructor sets every box from the
 * store, and save writes back only the choices that differ from it. In a unit box, index 0 means
 * automatic and indexes 1 and 2 mean store unit 0 and 1. The dialog ends Accepted only when at
 * least one unit or precision was written.
 */
#include "WidgetUnit.h"
#include "ui_WidgetUnit.h"

#include "DialogSupport.h"
#include "FieldRanges.h"
#include "SampleData.h"

namespace {

using FieldRanges::kPrecision;

// Any q other than voltage and current reads the power unit; both loops in this file pass only
// voltage, current and power.
int StoreUnit(const SampleData& store, int q)
{
    switch (q) {
    case TupleVoltage:
        return store.VoltageUnit();
    case TupleCurrent:
        return store.CurrentUnit();
    default:
        return store.PowerUnit();
    }
}

// Any q other than voltage and current sets the power unit, as in StoreUnit.
void SetStoreUnit(SampleData& store, int q, int iUnit)
{
    switch (q) {
    case TupleVoltage:
        store.SetVoltageUnit(iUnit);
        break;
    case TupleCurrent:
        store.SetCurrentUnit(iUnit);
        break;
    default:
        store.SetPowerUnit(iUnit);
        break;
    }
}

} // namespace

WidgetUnit::WidgetUnit(QSharedPointer<SampleData> store, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::WidgetUnit)
    , mStore(store)
{
    ui->setupUi(this);
    DialogSupport::SetupDialogFrame(this);

    // A null first entry lets the quantity constants from TupleVoltage on index these tables
    // directly.
    mvecPrecisionComboBox = {nullptr,
                             ui->comboBox_voltage_Precision,
                             ui->comboBox_current_Precision,
                             ui->comboBox_power_Precision,
                             ui->comboBox_powerFactor_Precision,
                             ui->comboBox_Frequency_Precision,
                             ui->comboBox_EQuatityValid_Precision,
                             ui->comboBox_EQuatityTheory_Precision,
                             ui->comboBox_EQuatityInvalid_Precision};
    mvecUnitComboBox = {nullptr, ui->comboBox_voltage, ui->comboBox_current, ui->comboBox_power};

    const QString strAuto = tr("自动");
    ui->comboBox_voltage->addItems({strAuto, SampleData::VoltageUnitName(0), SampleData::VoltageUnitName(1)});
    ui->comboBox_current->addItems({strAuto, SampleData::CurrentUnitName(0), SampleData::CurrentUnitName(1)});
    ui->comboBox_power->addItems({strAuto, SampleData::PowerUnitName(0), SampleData::PowerUnitName(1)});
    // The automatic choice is index 0, so a fixed unit shows one place later: store unit 1 selects
    // index 2.
    for (int q = TupleVoltage; q <= TuplePower; ++q)
        mvecUnitComboBox[q]->setCurrentIndex(store->IsAutoUnit(q) ? 0 : StoreUnit(*store, q) + 1);

    // The other quantities have one unit each, shown but not choosable.
    const QVector<QPair<QComboBox*, QString>> fixedUnits = {
        {ui->comboBox_powerFactor, SampleData::PowerFactorUnitName(0)},
        {ui->comboBox_Frequency, SampleData::FrequencyUnitName(0)},
        {ui->comboBox_EQuatityValid, store->TupleUnit(TupleEValidEnergy)},
        {ui->comboBox_EQuatityTheory, store->TupleUnit(TupleETheoryEnergy)},
        {ui->comboBox_EQuatityInvalid, store->TupleUnit(TupleEInvalidEnergy)}};
    for (const auto& fixed : fixedUnits) {
        // With the automatic item first, index 1 is the quantity's only unit; the box is disabled,
        // so save never reads it.
        fixed.first->addItems({strAuto, fixed.second});
        fixed.first->setCurrentIndex(1);
        fixed.first->setEnabled(false);
    }

    const QVector<QLabel*> labels = {nullptr,
                                     ui->label_voltage,
                                     ui->label_current,
                                     ui->label_power,
                                     ui->label_powerFactor,
                                     ui->label_frequency,
                                     ui->label_EQuatityValid,
                                     ui->label_EQuatityTheory,
                                     ui->label_EQuatityInvalid};
    for (int q = TupleVoltage; q <= TupleEInvalidEnergy; ++q) {
        labels[q]->setText(store->TupleTitle(q, false));
        QComboBox* combo = mvecPrecisionComboBox[q];
        // Items run from kPrecision.iMin upward, so an item's index is its value minus iMin, which
        // the selection below relies on.
        for (int i = kPrecision.iMin; i <= kPrecision.iMax; ++i)
            combo->addItem(tr("%1").arg(i));
        // A precision outside the range (set elsewhere) shows as its nearest
        // bound, which saving then stores.
        combo->setCurrentIndex(kPrecision.Clamp(store->Precision(q)) - kPrecision.iMin);
    }
}

WidgetUnit::~WidgetUnit()
{
    delete ui;
}

void WidgetUnit::on_btnSave_clicked()
{
    const QSharedPointer<SampleData>& store = mStore;
    int iChanges = 0;
    for (int q = TupleVoltage; q <= TuplePower; ++q) {
        const int i = mvecUnitComboBox[q]->currentIndex();
        const bool bWasAuto = store->IsAutoUnit(q);
        // Choosing automatic counts as a change only when the store had a fixed unit before.
        if (i == 0) {
            if (!bWasAuto) {
                store->SetAutoUnit(q, true);
                ++iChanges;
            }
        } else if (i == 1 || i == 2) {
            // Compared before SetStoreUnit, after which the two would always match. For example, a
            // fixed unit 0 with index 2 chosen becomes unit 1 and counts as one change.
            const bool bUnitDiffers = StoreUnit(*store, q) != i - 1;
            store->SetAutoUnit(q, false);
            SetStoreUnit(*store, q, i - 1);
            if (bWasAuto || bUnitDiffers)
                ++iChanges;
        }
    }
    for (int q = TupleVoltage; q <= TupleEInvalidEnergy; ++q) {
        // The value comes from the item's text, not its index, and is clamped before it is
        // compared and stored.
        const int iPrecision = kPrecision.Clamp(mvecPrecisionComboBox[q]->currentText().toInt());
        if (iPrecision != store->Precision(q)) {
            store->SetPrecision(q, iPrecision);
            ++iChanges;
        }
    }
    // Pressing save with nothing changed still ends Rejected.
    if (iChanges > 0)
        accept();
    else
        reject();
}
