#pragma once
#include <QSharedPointer>

#include "SampleData.h"
#include <QAbstractTableModel>
#include <QVector>

// The statistics table: rows minimum, maximum and average, one column per
// quantity 1 to 9 (column c shows quantity c + 1), read from the store's
// statistics on every call. Qt::UserRole gives the time of a minimum or
// maximum (seconds since the test start).
class HistoryViewMinMaxModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    HistoryViewMinMaxModel(QSharedPointer<SampleData> store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The row labels in the current language (at construction and after a
    // language switch).
    void InitRowLabels();
    // The view reads the store again.
    void Refresh();

private:
    QVector<QString> mRowLabels;
    int miColumnCount = 9;
    QSharedPointer<SampleData> mStore;
};
