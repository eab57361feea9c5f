/*
 * The dialog has a pair of number fields for each quantity, filled from the store's limits, and a
 * combo box of named sets read from the limit file. Choosing a set copies its bounds into the
 * fields. Save checks the fields and rewrites the file when the sets changed. It applies the
 * limits and accepts only when they differ from those in force. Every method reaches the fields by
 * quantity index through mvecLineEditPair, which InitLimitEdits fills.
 */
#include "WidgetLimit.h"
#include "ui_WidgetLimit.h"

#include "ComboBoxItemDelegate.h"
#include "DialogSupport.h"
#include "FieldRanges.h"
#include "KAppFolder.h"
#include "LimitRules.h"
#include "KModal.h"
#include "StoreSettings.h"
#include "WidgetSave.h"

#include <QCompleter>
#include <QLineEdit>

namespace {

// The file SaveSetting writes the fields' state to, in the application folder.
const QString kSettingFile = QStringLiteral("limitDialog.xml");
constexpr int kFirstQuantity = LimitRules::kFirst;
constexpr int kLastQuantity = LimitRules::kLast;

int Decimals(const SampleData& store, int q)
{
    return FieldRanges::Limit(store.Precision(q)).iDecimals;
}

QValidator* LimitValidator(const SampleData& store, int q, QObject* parent)
{
    // Range and decimals both come from the quantity's precision, so the validator and BoundText
    // agree on decimals.
    const FieldRanges::DoubleRange range = FieldRanges::Limit(store.Precision(q));
    return new DialogSupport::CDoubleValidator(range.dbMin, range.dbMax, range.iDecimals, parent);
}

QString BoundText(const SampleData& store, int q, double dbDisplayValue)
{
    return QString::number(dbDisplayValue, 'f', Decimals(store, q));
}

} // namespace

WidgetLimit::WidgetLimit(QSharedPointer<SampleData> store, StoreSettings& settings, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::WidgetLimit)
    , mStore(store)
    , mSettings(settings)
{
    // Builds the form and the field pairs first: AddReasonLine uses the form's box layout, and
    // Preselected below reads the fields.
    InitLimitEdits(this);
    DialogSupport::AddReasonLine(this);
    DialogSupport::SetupDialogFrame(this);

    ui->comboBoxProduct->setItemDelegate(new ComboBoxItemDelegate(ui->comboBoxProduct));
    // Product names are told apart by case, as in the file.
    if (QCompleter* completer = ui->comboBoxProduct->completer())
        completer->setCaseSensitivity(Qt::CaseSensitive);
    mvecProductLimit = mSettings.ReadLimitXml();
    for (const ProductLimit& set : mvecProductLimit)
        ui->comboBoxProduct->addItem(set.first);
    // The set saved last heads the file: it is shown as chosen when the
    // limits in force are its limits.
    ui->comboBoxProduct->setCurrentIndex(LimitRules::Preselected(mvecProductLimit, EditBounds()));
    connect(ui->comboBoxProduct, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int iIndex) { SlotProductCurrentIndexChanged(ui->comboBoxProduct->itemText(iIndex)); });
}

WidgetLimit::~WidgetLimit()
{
    delete ui;
}

void WidgetLimit::InitLimitEdits(QDialog* pDialog)
{
    ui->setupUi(pDialog);
    // Entry 0 is empty so each pair sits at its quantity's index, as the loops from kFirstQuantity
    // expect.
    mvecLineEditPair = {{nullptr, nullptr},
                        {ui->lineEditVoltageLower, ui->lineEditVoltageUpper},
                        {ui->lineEditCurrentLower, ui->lineEditCurrentUpper},
                        {ui->lineEditPowerLower, ui->lineEditPowerUpper},
                        {ui->lineEditPowerFactorLower, ui->lineEditPowerFactorUpper},
                        {ui->lineEditFrequencyLower, ui->lineEditFrequencyUpper},
                        {ui->lineEditEQuatityValidLower, ui->lineEditEQuatityValidUpper},
                        {ui->lineEditEQuatityTheoryLower, ui->lineEditEQuatityTheoryUpper},
                        {ui->lineEditEQuatityInvalidLower, ui->lineEditEQuatityInvalidUpper}};
    const QVector<QLabel*> labels = {nullptr,
                                     ui->label_voltage,
                                     ui->label_current,
                                     ui->label_power,
                                     ui->label_powerfactor,
                                     ui->label_frequency,
                                     ui->label_EQuatityValid,
                                     ui->label_EQuatityTheory,
                                     ui->label_EQuatityInvalid};
    const QSharedPointer<SampleData>& store = mStore;
    for (int q = kFirstQuantity; q <= kLastQuantity; ++q) {
        const auto& edits = mvecLineEditPair[q];
        const std::pair<double, double> limit = store->Limit(static_cast<SampleTupleIndex>(q));
        // A number of the limits' range with the quantity's decimals; other
        // input is refused with the reason when saving.
        edits.first->setValidator(LimitValidator(*store, q, edits.first));
        edits.second->setValidator(LimitValidator(*store, q, edits.second));
        edits.first->setText(BoundText(*store, q, limit.first));
        edits.second->setText(BoundText(*store, q, limit.second));
        labels[q]->setText(store->TupleTitle(q, true));
    }
}

double WidgetLimit::EditValue(const QLineEdit* pEdit)
{
    return pEdit->text().toDouble();
}

LimitRules::Bounds WidgetLimit::EditLimits() const
{
    // Starting from the limits in force keeps the quantities outside the dialog unchanged in Apply
    // and Differ.
    LimitRules::Bounds bounds = LimitRules::InForce(*mStore);
    for (int q = kFirstQuantity; q <= kLastQuantity; ++q)
        bounds[q] = {EditValue(mvecLineEditPair[q].first), EditValue(mvecLineEditPair[q].second)};
    return bounds;
}

QVector<double> WidgetLimit::EditBounds() const
{
    return LimitRules::SetBounds(*mStore, EditLimits());
}

void WidgetLimit::SlotProductCurrentIndexChanged(QString strText)
{
    // The same name chosen again, e.g. through a duplicate entry, leaves the fields as edited.
    if (strText == mstrCurrentProduct)
        return;
    mstrCurrentProduct = strText;
    // An empty name is remembered but changes no field.
    if (strText.isEmpty())
        return;
    const QSharedPointer<SampleData>& store = mStore;
    // Each set of that name is applied in turn, so with duplicates the last one's bounds stay in
    // the fields.
    for (const ProductLimit& set : mvecProductLimit) {
        if (set.first != strText)
            continue;
        const LimitRules::Bounds bounds = LimitRules::FromSet(*store, set.second);
        // Stops at the first quantity the set has no full pair for; later fields keep their text.
        for (int q = kFirstQuantity; q <= kLastQuantity && 2 * (q - kFirstQuantity) + 1 < set.second.size(); ++q) {
            mvecLineEditPair[q].first->setText(BoundText(*store, q, bounds[q].first));
            mvecLineEditPair[q].second->setText(BoundText(*store, q, bounds[q].second));
        }
    }
}

void WidgetLimit::ClearLimits()
{
    for (int q = kFirstQuantity; q <= kLastQuantity; ++q) {
        // Cleared fields read as equal bounds of 0, which means no limit.
        mvecLineEditPair[q].first->setText(QStringLiteral("0"));
        mvecLineEditPair[q].second->setText(QStringLiteral("0"));
    }
}

bool WidgetLimit::CheckNumbers()
{
    for (int q = kFirstQuantity; q <= kLastQuantity; ++q) {
        // An empty field is no limit of 0: the user is asked for a number.
        for (QLineEdit* edit : {mvecLineEditPair[q].first, mvecLineEditPair[q].second}) {
            // The first unusable field is marked and focused, and checking stops there, so one
            // reason shows at a time.
            if (!DialogSupport::CheckNumberField(edit))
                return false;
        }
    }
    return true;
}

// Returns -1 when a field is refused, 0 when the limits equal those in force, and 1 when they
// differ.
int WidgetLimit::CheckLimits()
{
    if (!CheckNumbers())
        return -1;
    const LimitRules::Bounds bounds = EditLimits();
    if (const int q = LimitRules::LowerAboveUpper(bounds)) {
        const auto& edits = mvecLineEditPair[q];
        const QString strText = LimitRules::LowerAboveUpperText(*mStore, q);
        // Both fields get the red frame, but only the upper field puts the reason on the line. The
        // lower field, marked last, ends with the focus.
        DialogSupport::MarkInvalid(edits.second, strText);
        DialogSupport::MarkInvalid(edits.first, strText, false);
        KModal::Message(this, QMessageBox::Information, QObject::tr("提示"), strText);
        return -1;
    }
    return LimitRules::Differ(*mStore, bounds) ? 1 : 0;
}

bool WidgetLimit::ApplyLimits()
{
    // Apply zeroes the energies when the store does not calculate energy, whatever the fields say.
    LimitRules::Apply(*mStore, EditLimits());
    return true;
}

QVector<ProductLimit> WidgetLimit::SavedProductList(const QString& strProduct) const
{
    QStringList items;
    for (int i = 0; i < ui->comboBoxProduct->count(); ++i)
        items.push_back(ui->comboBoxProduct->itemText(i));
    // Items deleted from the list are dropped from the file.
    return LimitRules::SavedSets(mvecProductLimit, strProduct, EditBounds(), items);
}

void WidgetLimit::on_btnLimitClear_clicked()
{
    ClearLimits();
}

void WidgetLimit::on_btnLimitSave_clicked()
{
    const int iCheck = CheckLimits();
    if (iCheck < 0)
        return;
    // Trimmed: a name of only spaces puts no set of its own first.
    const QString strProduct = ui->comboBoxProduct->currentText().trimmed();
    const QVector<ProductLimit> list = SavedProductList(strProduct);
    // The file is written whenever the sets changed, even when the limits did not.
    if (!LimitRules::SameSets(list, mvecProductLimit))
        mSettings.SaveLimitXml(list);
    if (iCheck > 0) {
        ApplyLimits();
        accept();
        SaveSetting();
    } else {
        // Unchanged limits close the dialog as rejected, so the caller has nothing to apply.
        reject();
    }
}

void WidgetLimit::SaveSetting()
{
    std::vector<std::pair<QString, QString>> controls;
    for (int q = kFirstQuantity; q <= kLastQuantity; ++q) {
        controls.emplace_back(QStringLiteral("edit"), mvecLineEditPair[q].first->objectName());
        controls.emplace_back(QStringLiteral("edit"), mvecLineEditPair[q].second->objectName());
    }
    // Each field is listed by its object name under the kind "edit".
    WidgetSave::SaveWidgetToXml(this, controls, KAppFolder::FilePath(kSettingFile));
}
