#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "ActionStates.h"
#include "StatusBarMsgColor.h"

#include "LongWork.h"

class QWidget;

// The one path every command of the tool bar takes, whether the desktop or a
// page gives it. Before the command, and again after any question, dialog or
// file chooser it shows, the command's action state (ActionStates) is
// checked: while a question is open the event loop runs, and a page may have
// started a test or a device search may have lost the port meanwhile. After
// the store was replaced, the window and the pages are refreshed in one way
// (StoreReplaced), whichever side replaced it.
//
// Long work (an Excel export, a PDF report, opening a record file) reads or
// fills a store while the window goes on; it is marked here for its whole run (BeginWork ... EndWork), so
// that both sides refuse what would change the store meanwhile, with its
// reason, and show its progress; either side's Cancel reaches it from here.
class CommandPath : public QObject
{
    Q_OBJECT
public:
    // The facts the action states follow: the window's three, and the busy
    // state the command path keeps itself.
    struct Facts {
        bool bPort = false; // a meter is connected
        bool bRun = false;  // a test is running
        bool bFile = false; // a record file is open
        bool bBusy = false; // long work reads the store or opens a file
    };
    // The long work that may run, one at a time. Connect: a meter is being
    // connected (it may take the meter's time-out to answer).
    enum class Work { None, Export, Report, Open, Connect };
    using FactsNow = std::function<Facts()>;

    // How the store's records were replaced, and what else came with them.
    enum class StoreChange {
        NewFile,     // emptied for a new record file; units and interval stay
        NewDevice,   // emptied for the device a search found, which brought its units
        OpenedFile,  // filled from a record file, which brought its units and interval
        RowsRemoved, // checked rows taken out
    };

    CommandPath(FactsNow facts, QWidget* dialogParent, QObject* parent = nullptr);

    // The window's facts with the busy state.
    Facts FactsOfNow() const;
    ActionStates States() const;

    // True, after saying why (Refuse), when the action is disabled now.
    bool Refused(bool ActionStates::*action);
    // Why the action is disabled now; empty when it is allowed. Shows nothing.
    // While a test runs, the reason names the command that waits for its end
    // (WhileRunning), the same on the desktop and on the pages.
    QString WhyRefused(bool ActionStates::*action) const;
    // Why the action waits for the running test's end: one text per action.
    static QString WhileRunning(bool ActionStates::*action);
    // Which answer Enter gives; Escape always cancels.
    enum class Default { Continue, Cancel };
    // The question "提示" with "继续" and "取消": true for "继续" when the
    // action is still allowed afterwards. A question whose "继续" deletes
    // samples has "取消" as its default, so that Enter keeps them.
    bool AskToContinue(bool ActionStates::*action, const QString& strQuestion, Default byDefault = Default::Continue);
    // After a dialog or file chooser ran: true when it was accepted and the
    // action is still allowed.
    bool AcceptedAndAllowed(bool bAccepted, bool ActionStates::*action);

    void ShowMessage(const QString& strMessage, StatusBarMsgColor level, int iTimeoutMs = 8000);
    // Why a command is refused (nothing of it was done): shown in red, or,
    // when the refusal taker takes it, told only to whoever gave the
    // command there (a page). Every refusal of every command comes here.
    void Refuse(const QString& strWhy);
    // True when it has told the refusal to whoever gave the command now.
    using RefusalTaker = std::function<bool(const QString& strWhy)>;
    void SetRefusalTaker(RefusalTaker taker) { mRefusalTaker = std::move(taker); }
    // The shown test is emptied, the store, the views and the pages, before
    // something else fills them.
    void ClearShownTest() { emit ClearRequested(); }
    // The store's records were replaced: the window and the pages show them.
    void ShowReplacedStore(StoreChange change) { emit StoreReplaced(change); }
    // A fact the tool bar follows may have changed (a record file saved under
    // another name, a workbook written): tool bar, pages and counters again.
    void ShowFacts() { emit FactsChanged(); }
    // The limits were changed: violations counted again, shown everywhere.
    void ShowNewLimits() { emit LimitsChanged(); }
    // Units or decimals were changed: shown everywhere.
    void ShowNewUnits() { emit UnitsChanged(); }

    // Runs long work of the kind when its action is allowed (after the red
    // reason otherwise, and the work is not started): until it ends the
    // store's commands are refused, the tool bar and the pages follow, its
    // progress is shown on both sides and either side's Cancel reaches it.
    // When it has ended, the busy state is over and done hears the outcome.
    // The caller keeps the work and deletes it (not before done).
    using WorkDone = std::function<void(bool bOk, bool bCancelled, const QString& strErr)>;
    bool Run(Work kind, bool ActionStates::*action, LongWork& work, WorkDone done);

    // The busy state alone, for what Run does not hold: begins when the
    // action is allowed (after the red reason otherwise); until EndWork the
    // store's commands are refused. EndWork may come more than once.
    bool BeginWork(Work work, bool ActionStates::*action);
    void EndWork();
    Work WorkNow() const { return mWork; }
    // How far the work is, in percent, and in words ("page 3 of 40"). Passed
    // on when the percentage moves, else at most every ProgressIntervalMs.
    void ShowWorkProgress(int iPercent, const QString& strText);
    static constexpr int ProgressIntervalMs = 250;
    // The user asked to stop the work (a Cancel button of either side).
    void CancelWork();
    // The program ends: the work run (Run) is cancelled and has ended, with
    // what it made, when this returns (LongWork::CancelNow).
    void CancelWorkNow();

signals:
    void Message(QString strMessage, StatusBarMsgColor level, int iTimeoutMs);
    void ClearRequested();
    void StoreReplaced(CommandPath::StoreChange change);
    void FactsChanged();
    void LimitsChanged();
    void UnitsChanged();
    void WorkProgress(int iPercent, QString strText);
    void WorkEnded();
    void WorkCancelRequested();

private:
    FactsNow mFacts;
    RefusalTaker mRefusalTaker;
    QWidget* mDialogParent;
    Work mWork = Work::None;
    QPointer<LongWork> mRunning; // the work Run runs
    int miLastPercent = -1;
    QElapsedTimer mLastProgress;
};
