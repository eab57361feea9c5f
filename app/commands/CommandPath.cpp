/*
 * Computes each action state afresh from the window's facts plus the busy flag this object keeps,
 * so the desktop and the pages refuse with the same reasons. WhyRefused finds a reason in a fixed
 * order: the long work, the running test, the open file without a meter, and nothing open at all.
 * Run marks the work busy through BeginWork. It wires cancel, progress and finish to one LongWork,
 * and the finish handler drops all three connections before EndWork and the caller's done.
 */
#include "CommandPath.h"

#include <memory>

#include "KModal.h"
#include "LongWork.h"
#include "WindowText.h"

namespace {
// Why each command of the tool bar waits for the running test's end. The
// commands that stay open during a test (count-down, limits, units) have
// none.
struct WaitsForTest {
    bool ActionStates::*action;
    const char* text;
};
// Looked up by WhileRunning through the member pointer.
const WaitsForTest kWhileRunning[] = {
    {&ActionStates::bNew, QT_TRANSLATE_NOOP("ORPEX", "测试中不能新建文件")},
    {&ActionStates::bOpen, QT_TRANSLATE_NOOP("ORPEX", "测试中不能打开新文件")},
    {&ActionStates::bSave, QT_TRANSLATE_NOOP("ORPEX", "请先停止测试")},
    {&ActionStates::bSaveAs, QT_TRANSLATE_NOOP("ORPEX", "请先停止测试")},
    {&ActionStates::bExportExcel, QT_TRANSLATE_NOOP("ORPEX", "测试中不能导出Excel")},
    {&ActionStates::bPrint, QT_TRANSLATE_NOOP("ORPEX", "测试中不能打印报告")},
    {&ActionStates::bSearch, QT_TRANSLATE_NOOP("ORPEX", "测试中不能搜索设备")},
    {&ActionStates::bStartEnabled, QT_TRANSLATE_NOOP("ORPEX", "测试中不能再次开始")},
    {&ActionStates::bOneShot, QT_TRANSLATE_NOOP("ORPEX", "测试中不能再次开始")},
    {&ActionStates::bClose, QT_TRANSLATE_NOOP("ORPEX", "请先停止测试")},
    {&ActionStates::bRemoveRows, QT_TRANSLATE_NOOP("ORPEX", "请先停止测试")},
};
} // namespace

CommandPath::CommandPath(FactsNow facts, QWidget* dialogParent, QObject* parent)
    : QObject(parent)
    , mFacts(std::move(facts))
    , mDialogParent(dialogParent)
{
}

CommandPath::Facts CommandPath::FactsOfNow() const
{
    Facts f = mFacts();
    // The busy fact always comes from mWork, overriding whatever the window's callback reports.
    f.bBusy = mWork != Work::None;
    return f;
}

ActionStates CommandPath::States() const
{
    const Facts f = FactsOfNow();
    return ActionStates::For(f.bPort, f.bRun, f.bFile, f.bBusy);
}

QString CommandPath::WhileRunning(bool ActionStates::*action)
{
    for (const WaitsForTest& waits : kWhileRunning) {
        if (waits.action == action)
            return WindowText::tr(waits.text);
    }
    // An action not in the table falls back to the start-again text.
    return WindowText::tr("测试中不能再次开始");
}

QString CommandPath::WhyRefused(bool ActionStates::*action) const
{
    const Facts f = FactsOfNow();
    if (ActionStates::For(f.bPort, f.bRun, f.bFile, f.bBusy).*action)
        return QString();
    // Allowed but for the long work: it says what runs.
    if (f.bBusy && ActionStates::For(f.bPort, f.bRun, f.bFile, false).*action) {
        // The same facts with busy cleared allow the action, so only the long work blocks it;
        // Export takes the default branch.
        switch (mWork) {
        case Work::Report:
            return WindowText::tr("正在打印中。。。");
        case Work::Open:
            return WindowText::tr("正在打开记录文件中。。。");
        case Work::Connect:
            return WindowText::tr("正在连接设备中。。。");
        default:
            return WindowText::tr("正在导出Excel中。。。");
        }
    }
    // Every other refusal has one of these reasons, in this order.
    if (f.bRun)
        return WhileRunning(action);
    // Not running and still refused: with a file open the missing meter is the reason, e.g. Start
    // with bPort false and bFile true.
    if (f.bFile)
        return WindowText::tr("没有连接设备");
    return WindowText::tr("没有连接设备，也没有打开记录文件");
}

bool CommandPath::Refused(bool ActionStates::*action)
{
    const QString strWhy = WhyRefused(action);
    if (strWhy.isEmpty())
        return false;
    Refuse(strWhy);
    return true;
}

void CommandPath::Refuse(const QString& strWhy)
{
    // A taker returning true has told the page itself; with no taker, or false, the status bar
    // shows the reason in red.
    if (mRefusalTaker && mRefusalTaker(strWhy))
        return;
    ShowMessage(strWhy, MsgColorRed);
}

bool CommandPath::AskToContinue(bool ActionStates::*action, const QString& strQuestion, Default byDefault)
{
    const int answer = KModal::Question(mDialogParent, WindowText::tr("提示"), strQuestion,
                                        {WindowText::tr("继续"), WindowText::tr("取消")},
                                        byDefault == Default::Continue ? 0 : 1, 1);
    // The state is checked again because the event loop ran while the question was open.
    return AcceptedAndAllowed(answer == 0, action);
}

bool CommandPath::AcceptedAndAllowed(bool bAccepted, bool ActionStates::*action)
{
    return bAccepted && !Refused(action);
}

void CommandPath::ShowMessage(const QString& strMessage, StatusBarMsgColor level, int iTimeoutMs)
{
    emit Message(strMessage, level, iTimeoutMs);
}

bool CommandPath::BeginWork(Work work, bool ActionStates::*action)
{
    // Work::None is never begun, so mWork is None only while idle.
    if (work == Work::None || Refused(action))
        return false;
    mWork = work;
    // Resets the throttle so the first progress of new work always passes.
    miLastPercent = -1;
    mLastProgress.invalidate();
    emit FactsChanged();
    return true;
}

bool CommandPath::Run(Work kind, bool ActionStates::*action, LongWork& work, WorkDone done)
{
    if (!BeginWork(kind, action))
        return false;
    // The cancel connection is copied into the handler; progress and finished are shared so the
    // handler can disconnect itself, and finished must exist before connect fills it.
    const QMetaObject::Connection cancel = connect(this, &CommandPath::WorkCancelRequested, &work, &LongWork::Cancel);
    const auto progress = std::make_shared<QMetaObject::Connection>(
        connect(&work, &LongWork::Progress, this, &CommandPath::ShowWorkProgress));
    const auto finished = std::make_shared<QMetaObject::Connection>();
    *finished = connect(&work, &LongWork::Finished, this,
                        [this, cancel, progress, finished, done](bool bOk, bool bCancelled, const QString& strErr) {
                            disconnect(cancel);
                            disconnect(*progress);
                            disconnect(*finished);
                            // Cleared before EndWork and done, so CancelWorkNow no longer reaches
                            // this work.
                            mRunning = nullptr;
                            EndWork();
                            if (done)
                                done(bOk, bCancelled, strErr);
                        });
    // Set before Start, so a Start that finishes at once still ends with mRunning cleared by the
    // handler.
    mRunning = &work;
    work.Start();
    return true;
}

void CommandPath::EndWork()
{
    // A repeated EndWork emits nothing.
    if (mWork == Work::None)
        return;
    mWork = Work::None;
    emit WorkEnded();
    emit FactsChanged();
}

void CommandPath::ShowWorkProgress(int iPercent, const QString& strText)
{
    // Progress arriving after EndWork is dropped.
    if (mWork == Work::None)
        return;
    // A slice of work may end many times a second; the pages need not hear
    // each one.
    if (iPercent == miLastPercent && mLastProgress.isValid() && mLastProgress.elapsed() < ProgressIntervalMs)
        return;
    // Reached when the percent moved or ProgressIntervalMs passed: 40 repeated after 100 ms is
    // dropped, after 300 ms it passes.
    miLastPercent = iPercent;
    mLastProgress.start();
    emit WorkProgress(iPercent, strText);
}

void CommandPath::CancelWork()
{
    if (mWork != Work::None)
        emit WorkCancelRequested();
}

void CommandPath::CancelWorkNow()
{
    // mRunning is a QPointer, so work already deleted is skipped.
    if (mRunning)
        mRunning->CancelNow();
}
