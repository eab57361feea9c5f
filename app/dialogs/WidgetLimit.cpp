#include "WidgetLimit.h"
#include "ui_WidgetLimit.h"

#include "ComboBoxItemDelegate.h"
#include "DialogSupport.h"
#include "FieldRanges.h"
#include "KAppFolder.h"
#include "KModal.h"
#include "StoreSettings.h"
#include "WidgetSave.h"

#include <QCompleter>
#include <QLineEdit>
#include <cmath>

namespace {

const QString kSettingFile = QStringLiteral("limitDialog.xml");
constexpr double kSameBound = 1e-7;
constexpr int kFirstQuantity = TupleVoltage;
constexpr int kLastQuantity = TupleEInvalidEnergy;

int Decimals(const SampleData& store, int q)
{
    return FieldRanges::Limit(store.Precision(q)).iDecimals;
}

QValidator* LimitValidator(const SampleData& store, int q, QObject* parent)
{
    const FieldRanges::DoubleRange range = FieldRanges::Limit(store.Precision(q));
    return new DialogSupport::CDoubleValidator(range.dbMin, range.dbMax, range.iDecimals, parent);
}

QString BoundText(const SampleData& store, int q, double dbDisplayValue)
{
    return QString::number(dbDisplayValue, 'f', Decimals(store, q));
}

bool SameBounds(const QVector<double>& a, const QVector<double>& b)
{
    const int n = qMin(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        if (std::fabs(a[i] - b[i]) > kSameBound)
            return false;
    }
    return true;
}

bool SameProductList(const QVector<ProductLimit>& a, const QVector<ProductLimit>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].first != b[i].first || !SameBounds(a[i].second, b[i].second))
            return false;
    }
    return true;
}

} // namespace

WidgetLimit::WidgetLimit(QSharedPointer<SampleData> store, StoreSettings& settings, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::WidgetLimit)
    , mStore(store)
    , mSettings(settings)
{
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
    const QVector<double> bounds = EditBounds();
    const bool bPreselect = !mvecProductLimit.isEmpty() && mvecProductLimit.first().second.size() == bounds.size()
                            && SameBounds(mvecProductLimit.first().second, bounds);
    ui->comboBoxProduct->setCurrentIndex(bPreselect ? 0 : -1);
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

QVector<double> WidgetLimit::EditBounds() const
{
    const QSharedPointer<SampleData>& store = mStore;
    QVector<double> bounds;
    for (int q = kFirstQuantity; q <= kLastQuantity; ++q) {
        bounds.push_back(store->FromDisplayUnit(EditValue(mvecLineEditPair[q].first), q));
        bounds.push_back(store->FromDisplayUnit(EditValue(mvecLineEditPair[q].second), q));
    }
    return bounds;
}

void WidgetLimit::SlotProductCurrentIndexChanged(QString strText)
{
    if (strText == mstrCurrentProduct)
        return;
    mstrCurrentProduct = strText;
    if (strText.isEmpty())
        return;
    const QSharedPointer<SampleData>& store = mStore;
    for (const ProductLimit& set : mvecProductLimit) {
        if (set.first != strText)
            continue;
        for (int q = kFirstQuantity; q <= kLastQuantity; ++q) {
            const int i = 2 * (q - kFirstQuantity);
            if (i + 1 >= set.second.size())
                break;
            mvecLineEditPair[q].first->setText(BoundText(*store, q, store->ToDisplayUnit(set.second[i], q)));
            mvecLineEditPair[q].second->setText(BoundText(*store, q, store->ToDisplayUnit(set.second[i + 1], q)));
        }
    }
}

void WidgetLimit::ClearLimits()
{
    for (int q = kFirstQuantity; q <= kLastQuantity; ++q) {
        mvecLineEditPair[q].first->setText(QStringLiteral("0"));
        mvecLineEditPair[q].second->setText(QStringLiteral("0"));
    }
}

bool WidgetLimit::CheckNumbers()
{
    for (int q = kFirstQuantity; q <= kLastQuantity; ++q) {
        // An empty field is no limit of 0: the user is asked for a number.
        for (QLineEdit* edit : {mvecLineEditPair[q].first, mvecLineEditPair[q].second}) {
            if (!DialogSupport::CheckNumberField(edit))
                return false;
        }
    }
    return true;
}

int WidgetLimit::CheckLimits()
{
    if (!CheckNumbers())
        return -1;
    const QSharedPointer<SampleData>& store = mStore;
    for (int q = kFirstQuantity; q <= kLastQuantity; ++q) {
        const auto& edits = mvecLineEditPair[q];
        if (EditValue(edits.first) > EditValue(edits.second)) {
            const QString strText = QObject::tr("%1 下限值不能大于上限值！").arg(store->TupleTitle(q, false));
            DialogSupport::MarkInvalid(edits.second, strText);
            DialogSupport::MarkInvalid(edits.first, strText, false);
            KModal::Message(this, QMessageBox::Information, QObject::tr("提示"), strText);
            return -1;
        }
    }
    for (int q = kFirstQuantity; q <= kLastQuantity; ++q) {
        const auto& edits = mvecLineEditPair[q];
        const std::pair<double, double> limit = store->Limit(static_cast<SampleTupleIndex>(q));
        if (EditValue(edits.first) != limit.first || EditValue(edits.second) != limit.second)
            return 1;
    }
    return 0;
}

bool WidgetLimit::ApplyLimits()
{
    const QSharedPointer<SampleData>& store = mStore;
    for (int q = kFirstQuantity; q <= kLastQuantity; ++q) {
        const auto& edits = mvecLineEditPair[q];
        store->SetLimit(static_cast<SampleTupleIndex>(q), {store->FromDisplayUnit(EditValue(edits.first), q),
                                                           store->FromDisplayUnit(EditValue(edits.second), q)});
    }
    return true;
}

QVector<ProductLimit> WidgetLimit::SavedProductList(const QString& strProduct) const
{
    QVector<ProductLimit> list;
    if (!strProduct.isEmpty())
        list.push_back(ProductLimit(strProduct, EditBounds()));
    QStringList items;
    for (int i = 0; i < ui->comboBoxProduct->count(); ++i)
        items.push_back(ui->comboBoxProduct->itemText(i));
    bool bReplaced = false;
    for (const ProductLimit& set : mvecProductLimit) {
        if (!strProduct.isEmpty() && !bReplaced && set.first == strProduct) {
            bReplaced = true;
            continue;
        }
        // Items deleted from the list are dropped from the file.
        if (!items.contains(set.first))
            continue;
        list.push_back(set);
    }
    return list;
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
    const QString strProduct = ui->comboBoxProduct->currentText().trimmed();
    const QVector<ProductLimit> list = SavedProductList(strProduct);
    if (!SameProductList(list, mvecProductLimit))
        mSettings.SaveLimitXml(list);
    if (iCheck > 0) {
        ApplyLimits();
        accept();
        SaveSetting();
    } else {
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
    WidgetSave::SaveWidgetToXml(this, controls, KAppFolder::FilePath(kSettingFile));
}
