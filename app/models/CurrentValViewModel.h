#pragma once
#include <QSharedPointer>

#include "SampleData.h"
#include <QAbstractTableModel>

// The current-value table: one row per quantity (0 to 9), its name with unit
// and the newest sample's value (also in a trigger test), read from the
// sample store on every call.
class CurrentValViewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    CurrentValViewModel(QSharedPointer<SampleData> store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The view reads the store again.
    void Refresh();
private:
    QSharedPointer<SampleData> mStore;
};
