#pragma once
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "ActionStates.h"
#include "StatusBarMsgColor.h"
#include "PageSession.h"
#include "WindowSeams.h"

namespace Json {
class Value;
}
class CommandPath;
class FileCommands;
class KSql;
class QWidget;
class SampleData;
class StoreSettings;
class TestControl;
class WebsocketProcess;

// The messages the web pages send, carried out on the window's thread one at
// a time: the greeting, the history paging, the language, the stop, the
// dialog shown on the pages, and the tool bar's commands. Most commands run
// in two steps: the tool-bar message opens a question or dialog on every page
// (kept for pages that greet later), and the page answers with the user's
// input, whose every field is read and checked before anything is applied.
// The commands themselves are test control's and the file commands', which
// the desktop uses too; each is checked against its action state through the
// command path first. A page's request is answered to that page (the
// greeting, a history page, a dialog and its close); what changes the
// program's state is told to every page. A command that is refused is
// answered to the page that sent it alone, with the reason and the field it
// concerns, so that the page shows it in its dialog, and logged within the
// bound of the lines pages cause; one that fails is told to every page, and
// its reason also to the sender. When the store's records were replaced (a
// file opened, a new file, a new device), every page gets the test anew
// without asking.
//
// PageCommands.cpp holds the receipt, the route table, the greeting, the
// paging and the dialog relay; PageToolCommands.cpp the tool bar's commands.
class PageCommands : public QObject
{
    Q_OBJECT
public:
    // settings: the settings files; pusher: where every message to the
    // pages is built and sent; seams: what the print and search dialogs use
    // of the world outside. languageIndex: the language the window shows (0
    // Chinese, 1 English). dialogParent: the parent of the print and search
    // dialogs run for a page.
    PageCommands(CommandPath& path, TestControl& test, FileCommands& files, QSharedPointer<SampleData> store,
                 KSql* file, StoreSettings& settings, WebsocketProcess& pusher, WindowSeams seams, QString strWebRoot,
                 std::function<int()> languageIndex, QWidget* dialogParent, QObject* parent = nullptr);
    ~PageCommands() override;

    // One page message, the whole text a page sent, and the page's number
    // (0: a text of no page, answered by broadcasts only).
    void Receive(const QString& strMsg, quint64 page = 0);
    PageSession& Session() { return mSession; }
    // The server's merge key (QtuHttpWebSocket::MergeKey): a page's repeated
    // greeting, or a second history page it asks for, while the first still
    // waits, stands for both.
    static std::string MergeKey(const std::string& text);
    // The server's answer to a page whose text was too long to be a page
    // message (QtuHttpWebSocket::RefusalText): a "commandRefused" with the
    // reason. Runs on the server's workers.
    static std::string TooLongText(size_t length, size_t limit);
    // A test started: the page's device search, if one runs, ends; it would
    // take the test's port.
    void TellRunning(bool bRun);
    // The page's print and device-search dialogs have ended: they are kept
    // until the next request of their kind. A written report is offered for
    // download to the page that asked for it (page; 0: every page); a device
    // found is told in the status bar.
    void PrintFinished(int result, const QString& strFileName, quint64 page = 0);
    void SearchFinished(int result);

signals:
    // A page greeted: it has been reached, the page address is not needed.
    // What only this page is to hear besides goes to `page` (0: every page).
    void Greeted(quint64 page);
    void LanguageRequested(int index);

private:
    // Every page message type has one entry, in the order of comparison. A
    // tool-bar command names the action whose state it obeys: it is carried
    // out only while the desktop's action is enabled.
    using Handler = void (PageCommands::*)(const Json::Value& msg);
    struct Route {
        const char* msgType;
        Handler handler;
        bool ActionStates::*action = nullptr;
    };
    static const std::vector<Route>& Routes();

    void Hello(const Json::Value& msg);
    void ModalClose(const Json::Value& msg);
    void StopTest(const Json::Value& msg);
    void PageChanged(const Json::Value& msg);
    void GotoPage(const Json::Value& msg);
    void SetRowsPerPage(const Json::Value& msg);
    void TranslateEn(const Json::Value& msg);
    void TranslateCh(const Json::Value& msg);
    void ChartHistory(const Json::Value& msg);
    void WorkCancel(const Json::Value& msg);
    // The tool bar's commands (PageToolCommands.cpp).
    void NewFile(const Json::Value& msg);
    void NewFileConfirm(const Json::Value& msg);
    void OneShot(const Json::Value& msg);
    void OneShotConfirm(const Json::Value& msg);
    void StartDialog(const Json::Value& msg);
    void StartTest(const Json::Value& msg);
    void CountDownDialog(const Json::Value& msg);
    void SetCountDown(const Json::Value& msg);
    void ExportDialog(const Json::Value& msg);
    void ExportExcel(const Json::Value& msg);
    void LimitDialog(const Json::Value& msg);
    void SaveLimits(const Json::Value& msg);
    void UnitDialog(const Json::Value& msg);
    void SaveUnits(const Json::Value& msg);
    void PrintDialog(const Json::Value& msg);
    void Print(const Json::Value& msg);
    void SearchDialog(const Json::Value& msg);
    void SearchDevice(const Json::Value& msg);
    // A status message of a page's dialog, shown for 8000 ms; one that
    // tells of a failure also goes to the page that asked for the dialog's
    // work, as the reason for `command`.
    void DialogStatus(const QString& strMsg, int iType, quint64 page, const char* command);
    // A status message shown while a page's command is carried out: the
    // first red one is the reason the command failed.
    void NoteMessage(const QString& strMsg, StatusBarMsgColor level);
    // A refusal of the command path (CommandPath::Refuse) while a page's
    // command is carried out: the reason for that page alone, logged within
    // the pages' bound. False when no page's command is (a text of no page:
    // the status bar says it, as for the desktop).
    bool TakeRefusal(const QString& strWhy);
    // The page whose message is carried out now (0: none, or a text of no
    // page).
    quint64 Asking() const;
    // After the store's records were replaced: the test as the greeting
    // gives it, and the chart's whole test, to every page.
    void ShowReplacedStore();
    // The state of the test, in the greeting's order, from the test mode to
    // the limit violations, to the page (0: every page).
    void SendTestState(quint64 page);

    // Opens a dialog on the page that asked for it, and keeps its text for
    // that page's next greeting. CloseModal closes it there and forgets it:
    // called for the page's close button and by every branch that carries a
    // dialog out.
    void OpenModal(std::string strText);
    void CloseModal();
    // The path of a download in its folder of the web root (made when
    // missing).
    QString DownloadPath(const char* folder, const QString& strName) const;
    // The records the history pages divide: trigger records in a trigger
    // test, samples otherwise.
    qint64 RecordCount() const;
    // The history page in force, to the page (0: every page).
    void SendHistoryPage(quint64 page);

    CommandPath& mPath;
    TestControl& mTest;
    FileCommands& mFiles;
    QSharedPointer<SampleData> mStore;
    KSql* mFile;
    StoreSettings& mSettings;
    WebsocketProcess& mPusher;
    const WindowSeams mSeams;
    QString mstrWebRoot;
    std::function<int()> mLanguageIndex;
    QWidget* mDialogParent;
    PageSession mSession;
    // The page message being carried out, and the reason it was refused or
    // failed (from the first red status message, or a field).
    struct Handling {
        quint64 page = 0;
        std::string command;
        QString strWhy;
        std::string field;
    };
    Handling* mHandling = nullptr;
};
