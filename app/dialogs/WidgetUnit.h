#pragma once
#include <QDialog>
#include <QSharedPointer>
#include <QVector>

namespace Ui {
class WidgetUnit;
}
class QComboBox;
class SampleData;

// The unit and precision dialog: per quantity the display unit (voltage,
// current and power: small, large or automatic) and the number of decimals
// (0 to 6). It reads the sample store when built and writes the changed
// choices back on "save"; it ends Accepted only when something changed.
class WidgetUnit : public QDialog
{
    Q_OBJECT

public:
    // store: whose units and decimals are shown and set.
    explicit WidgetUnit(QSharedPointer<SampleData> store, QWidget* parent = nullptr);
    ~WidgetUnit() override;

private slots:
    void on_btnSave_clicked();

private:
    Ui::WidgetUnit* ui;
    QSharedPointer<SampleData> mStore;
    // Entries 1 to 8: the decimals combo box of that quantity.
    QVector<QComboBox*> mvecPrecisionComboBox;
    // Entries 1 to 3: the unit combo box of voltage, current and power.
    QVector<QComboBox*> mvecUnitComboBox;
};
