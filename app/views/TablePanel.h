#pragma once
#include <QModelIndex>
#include <QObject>
#include <QSharedPointer>

#include "SampleData.h"

class CurrentValViewModel;
class HistoryTable;
class HistoryViewHeaderModel;
class HistoryViewMinMaxModel;
class HistoryViewModel;
class QKMarkScrollBar;
class QTableView;

// The main window's four tables: the current values, the history's column
// titles, the statistics and the history, each with its model. The header
// and statistics tables keep their columns lined up with the history's; the
// history (a HistoryTable, with the mark scroll bar beside it) follows its
// newest row while it stands at its bottom. A click on a history row or a
// statistic asks the charts to mark that moment. The models read the store.
class TablePanel : public QObject
{
    Q_OBJECT
public:
    TablePanel(QTableView* current, QTableView* header, QTableView* minMax, QTableView* history,
               QKMarkScrollBar* historyScrollBar, QSharedPointer<SampleData> store, QObject* parent = nullptr);

    // The four models show the store again (after an open or a clear).
    void RefreshModels();
    // The same, and the history's scroll bar repaints its limit marks.
    void Refresh();
    // Everything a new sample changes in the tables; true when the history
    // followed its newest row.
    bool ShowNewSample();
    // The quantities of the mode and the energies shown or hidden.
    void ShowQuantitiesOfMode(EnumTestMode mode);
    void ShowEnergy(bool bCalc);
    // The texts that come from the translation, in the language now in force.
    void Retranslate();
    // The tables' room follows their texts in the language, units and
    // decimals in force: the newest sample's names and values and the
    // history's times show whole (up to 99 days), and column titles wrap to
    // a second line rather than being cut.
    void FitToTexts();

    // The header and statistics tables line up with the history's column.
    void AlignColumn(int logicalIndex, int newSize);
    void ClickHistory(const QModelIndex& index);
    void ClickMinMax(const QModelIndex& index);
    int HistoryScrollMaximum() const;
    HistoryTable& History() { return *mHistoryTable; }
    // The history's records, all of them (the view holds those on screen).
    HistoryViewModel& HistoryRecords() { return *mModelHistory; }

signals:
    // A history row or statistic was clicked: the moment t, in seconds.
    void MarkRequested(double t);

protected:
    // The history's row numbers widen as records are added: the first
    // column of the header and statistics tables takes them in.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows or hides one quantity in all four tables.
    void SetQuantityShown(int q, bool bShow);
    // Every quantity shown or hidden by the mode and energy shown now.
    void ShowQuantities();
    EnumTestMode mShownMode = TestModeNone;
    bool mbShownEnergy = true;
    // The header and statistics tables line up with the history again.
    void AlignAllColumns();
    // The column's width in the tables that follow the history's, without
    // fitting the titles (AlignColumn does both).
    void FollowColumn(int logicalIndex, int newSize);
    // The column titles' height shows every title whole.
    void FitTitles();

    QTableView* mCurrent;
    QTableView* mHeader;
    QTableView* mMinMax;
    QTableView* mHistory;
    QSharedPointer<SampleData> mStore;
    // Created without parent; they live as long as the process.
    CurrentValViewModel* mModelCurrent;
    HistoryViewHeaderModel* mModelHeader;
    HistoryViewMinMaxModel* mModelMinMax;
    HistoryViewModel* mModelHistory;
    HistoryTable* mHistoryTable;
};
