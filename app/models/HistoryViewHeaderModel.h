#pragma once
#include <QSharedPointer>

#include "SampleData.h"
#include <QAbstractTableModel>

// The header table above the history table: no rows, one column per
// quantity (0 to 9) whose header shows the quantity's name with its unit.
class HistoryViewHeaderModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    HistoryViewHeaderModel(QSharedPointer<SampleData> store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The view reads the titles again (after a unit or language change).
    void Refresh();

private:
    int miColumnCount = 10;
    QSharedPointer<SampleData> mStore;
};
