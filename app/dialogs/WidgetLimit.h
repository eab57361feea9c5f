#pragma once
#include <QDialog>
#include <QPair>
#include <QString>
#include <QVector>

#include "LimitRules.h"
#include "SampleData.h"

class StoreSettings;
namespace Ui {
class WidgetLimit;
}
class QLineEdit;

// The limit dialog: lower and upper limit of the eight limited quantities
// (voltage to reactive energy) and named limit sets ("products") kept in
// "limit.xml". The edits start with the limits in force, in the current
// display units. "Save" refuses a lower limit above its upper one, rewrites
// "limit.xml" when the product list changed and, when a limit changed, puts
// the new limits into the sample store and ends Accepted; otherwise the
// dialog ends Rejected with the limits in force unchanged.
class WidgetLimit : public QDialog
{
    Q_OBJECT

public:
    // store: whose limits are shown and set; settings: the named limit sets.
    WidgetLimit(QSharedPointer<SampleData> store, StoreSettings& settings, QWidget* parent = nullptr);
    ~WidgetLimit() override;

    // Sets all sixteen edits to "0" (every limit off once saved).
    void ClearLimits();
    // -1 a field that holds no usable number or a lower value above its
    // upper one (told and marked), 1 a limit differs from the one in force,
    // 0 nothing changed.
    int CheckLimits();
    // Puts the edits' limits into the sample store.
    bool ApplyLimits();

private slots:
    void on_btnLimitClear_clicked();
    void on_btnLimitSave_clicked();
    void SlotProductCurrentIndexChanged(QString strText);

private:
    void InitLimitEdits(QDialog* pDialog);
    // False (the first such field marked with the reason) while a field is
    // empty, holds text that is no number, has more decimals than its
    // quantity shows, or lies outside the limits' range (FieldRanges).
    bool CheckNumbers();
    void SaveSetting();
    // The value of an edit (0 when it is not a number), display unit.
    static double EditValue(const QLineEdit* pEdit);
    // The edits' limits, display units (the others as in force).
    LimitRules::Bounds EditLimits() const;
    // The edits' sixteen bounds in internal units, ProductLimit order.
    QVector<double> EditBounds() const;
    // The product list "save" leaves: the current set (when named) first.
    QVector<ProductLimit> SavedProductList(const QString& strProduct) const;

    Ui::WidgetLimit* ui;
    QVector<ProductLimit> mvecProductLimit;
    QString mstrCurrentProduct;
    // Entries 1 to 8: (lower edit, upper edit) of that quantity.
    QVector<QPair<QLineEdit*, QLineEdit*>> mvecLineEditPair;
    QSharedPointer<SampleData> mStore;
    StoreSettings& mSettings;
};
