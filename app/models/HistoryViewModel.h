#pragma once
#include <QAbstractTableModel>

#include "SampleData.h"

// The history table: one row per record, oldest first: the samples, or the
// trigger records while the store is in trigger mode; one column per quantity
// (0 to 9). Cells are read from the store on every call; the model keeps only
// the number of rows the view has been told about. In single-shot mode the
// first column carries the record's check box.
class HistoryViewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    HistoryViewModel(QSharedPointer<SampleData> store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Only the check box of column 0 in single-shot mode; true when stored.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The view reads the whole store again (after a clear, an open, a unit
    // or limit change).
    void Refresh();
    // After new samples: the records the store gained are inserted as rows
    // and the record a trigger is still filling is redrawn, so the cost does
    // not grow with the number of records. A store that lost records or
    // changed its test mode is read again whole.
    void RefreshNewRecords();

private:
    bool ShowsSamples() const { return mMode != TestModeTrigger; }
    int StoreRows() const;
    // Tells the vertical header that the row-header colour of a row changed.
    void HeaderRowChanged(int iRow);

    int miColumnCount = 10;
    int miRows = 0;
    EnumTestMode mMode = TestModeNone;
    int miHeaderTriggerIndex = -1;
    int miHeaderTriggerState = 0;
    QSharedPointer<SampleData> mStore;
};
