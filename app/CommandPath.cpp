/*
 * Decides whether a tool bar command may run, using facts read fresh from the callback, and
 * explains a refusal through the Message signal. Refused takes the command's ActionStates flag as
 * a member pointer, such as &ActionStates::bSave; when the flag is false, it picks one reason,
 * checking running first, then an open file. AskToContinue asks its question first and checks
 * afterwards, so the facts are read only after the dialog has closed, which catches a test started
 * while it was open.
 */
#include "CommandPath.h"

#include "KModal.h"
#include "WindowText.h"

CommandPath::CommandPath(FactsNow facts, QWidget* dialogParent, QObject* parent)
    : QObject(parent)
    , mFacts(std::move(facts))
    , mDialogParent(dialogParent)
{
}

ActionStates CommandPath::States() const
{
    const Facts f = mFacts();
    return ActionStates::For(f.bPort, f.bRun, f.bFile);
}

bool CommandPath::Refused(bool ActionStates::*action, const QString& strWhileRunning)
{
    const Facts f = mFacts();
    if (ActionStates::For(f.bPort, f.bRun, f.bFile).*action)
        return false;
    // Every action is disabled for one of these reasons, in this order.
    QString strWhy;
    if (f.bRun)
        strWhy = strWhileRunning.isEmpty() ? WindowText::tr("测试中不能再次开始") : strWhileRunning;
    else if (f.bFile)
        strWhy = WindowText::tr("没有连接设备");
    else
        strWhy = WindowText::tr("没有连接设备，也没有打开记录文件");
    ShowMessage(strWhy, MsgColorRed);
    return true;
}

bool CommandPath::AskToContinue(bool ActionStates::*action, const QString& strQuestion,
                                const QString& strWhileRunning)
{
    const int answer = KModal::Question(mDialogParent, WindowText::tr("提示"), strQuestion,
                                        {WindowText::tr("继续"), WindowText::tr("取消")}, 0, -1);
    return AcceptedAndAllowed(answer == 0, action, strWhileRunning);
}

bool CommandPath::AcceptedAndAllowed(bool bAccepted, bool ActionStates::*action, const QString& strWhileRunning)
{
    return bAccepted && !Refused(action, strWhileRunning);
}

void CommandPath::ShowMessage(const QString& strMessage, StatusBarMsgColor level, int iTimeoutMs)
{
    emit Message(strMessage, level, iTimeoutMs);
}
