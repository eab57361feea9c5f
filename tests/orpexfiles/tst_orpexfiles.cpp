/*
 * Drives the main window ORPEX against a simulated meter and a fake clock. It checks the
 * record-file actions (new, open, save as), the workbook export, report printing, the limit, unit
 * and device-search dialogs, table clicks, context menus and the About box. Every modal
 * interaction goes through a KModal handler that init installs: questions, file choosers, dialog
 * runs, menus, URL openings and message boxes are recorded in the test's members and answered from
 * them. The store and the SQL layer are process-wide singletons, so init gives each test a new
 * clock and empty recordings, and cleanup restores limits, timeouts and the handler.
 */
#include <QtTest>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>

#include <functional>
#include <memory>

#include "FakeClock.h"
#include "ChartWindow.h"
#include "ExcelExport.h"
#include "HistoryTable.h"
#include "HistoryViewModel.h"
#include "KCurveChart.h"
#include "KMenu.h"
#include "KPdf.h"
#include "KModal.h"
#include "KSql.h"
#include "MeterSim.h"
#include "ORPEX.h"
#include "QtKSerialPort.h"
#include "QtKLog.h"
#include "QtuHttpWebSocket.h"
#include "RowWindowModel.h"
#include "SampleData.h"
#include "StoreFile.h"
#include "TestLinkTimeouts.h"
#include "TestPageClient.h"
#include "TestRecordFile.h"
#include "TestSupport.h"
#include "WidgetAbout.h"
#include "WidgetLimit.h"
#include "WidgetPrintSet.h"
#include "WidgetSearchDevice.h"
#include "WidgetUnit.h"
#include "WebsocketProcess.h"
#include "WindowOnMeter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The window's insides that these tests look at.
struct ORPEXProbe
{
    // Gives the window's history and chart menus, so tests can compare them with the menus the
    // handler received.
    static QMenu* HistoryMenu(ORPEX& w) { return w.mMenuHistory; }
    static QMenu* ChartMenu(ORPEX& w) { return w.mMenuChart; }
};

namespace {

using Range = std::pair<double, double>;
using Change = std::function<void(QSqlDatabase&)>;

// The same instance serves every test, so whatever a test leaves in it reaches the next one; hence
// the Clear calls and cleanup's limit reset.
QSharedPointer<SampleData> Store()
{
    return SampleData::GetInstance();
}

KSql* Sql()
{
    return KSql::GetInstance();
}

QByteArray FileBytes(const QString& strFile)
{
    QFile f(strFile);
    // Gives the file's bytes, or a fixed marker text when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
}

// Lines longer than this are cut before they reach the test's output.
QtMessageHandler gPrevHandler = nullptr;
void ShortLines(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    // Forwards every message to the handler installed before this one, cutting text over 2000
    // characters down to its first 2000 plus "...".
    gPrevHandler(type, context, msg.size() > 2000 ? msg.left(2000) + QStringLiteral("...") : msg);
}

} // namespace

// Lets QTest data columns hold a pair of doubles as a chart key range.
Q_DECLARE_METATYPE(Range)

// The record-file, export and settings actions of the main window, its table
// interactions, context menus and About box, with every dialog, chooser and
// question answered by the test.
class TestOrpexFiles : public QObject
{
    Q_OBJECT

    WindowOnMeter mRig;
    // init makes a new clock for each test, so sample times move only when a test calls Advance.
    std::shared_ptr<FakeClock> mClock;

    // What the scripted user did and answers.
    QStringList mQuestions;
    // The question handler returns this: 0 continues, 1 cancels and -1 behaves as a closed box.
    int miAnswer = -1;
    struct Chooser {
        QString strCaption, strDir, strFilter;
        bool bSave = false;
    };
    // One entry for each file chooser shown. mstrChosen is what every chooser returns, and an
    // empty string means cancelled.
    QList<Chooser> mChoosers;
    QString mstrChosen;
    // Class and parent of each dialog run (the dialogs live on the stack of
    // the slot that ran them).
    QStringList mDialogs;
    // These pointers are only compared, never dereferenced, because the dialogs are gone once
    // their slot returns.
    QList<QWidget*> mDialogParents;
    // Decides each dialog's result, and init sets it to reject. A test can drive the dialog inside
    // it before returning, as the report test clicks the print button.
    std::function<int(QDialog*)> mExec;
    QList<QMenu*> mMenus;
    QList<QUrl> mOpened;
    // Port names reported by the ports seam; empty unless a test fills it, and cleanup empties it
    // again.
    QStringList mListedPorts;
    // Whether a program of the desktop takes what is opened.
    bool mbOpens = true;
    // The report's converter: writes nothing and succeeds.
    KPdf mConverter;
    // Each message box, and whether the status bar still showed long work
    // meanwhile.
    QStringList mBoxes;
    // One flag per entry in mBoxes: whether the workProgress widget was visible when that box
    // came.
    QList<bool> mBoxesBesideWork;

    Ui_ORPEXClass& Ui() { return mRig.window->Ui(); }
    // at() asserts on an out-of-range index in debug builds.
    KCurveChart* Chart(int i) { return mRig.window->Charts().Charts().at(i); }
    QString Message() { return mRig.window->statusBar()->currentMessage(); }
    // A record file is read beside the window: until it was shown (or
    // refused), opening stays disabled.
    bool OpenEnded()
    {
        // qWaitFor processes events while it polls, which lets the reading beside the window
        // finish. After 60 s it gives up and returns false, so the caller's QVERIFY fails instead
        // of hanging.
        return QTest::qWaitFor([this] { return Ui().action_Open->isEnabled(); }, 60000);
    }
    // A red message is recognised by the status bar's style sheet, not by its text.
    bool MessageIsRed() { return mRig.window->statusBar()->styleSheet().contains(QStringLiteral("color: red")); }

    // n samples one second apart into the store and the open record file.
    void Samples(int n, double dbCurrent = 500)
    {
        // The clock advances before each sample, so the first sample is one second after the start
        // time. The currents are dbCurrent + i: 500, 501, 502 for three samples.
        for (int i = 0; i < n; ++i) {
            mClock->Advance(1000);
            Store()->AddSample(0, 230000, dbCurrent + i, 110, 0.96, 50);
        }
    }

    // The test that is shown: a new record file of three samples.
    void ShowThreeSamples()
    {
        // Clearing first drops records left by an earlier test. The record file is opened before
        // the samples are added, so they go into it.
        Store()->Clear();
        Store()->SetTestMode(TestModeNormal);
        Store()->SetStartTime(mClock->Now());
        QVERIFY(StoreFile::NewFile(*SampleData::GetInstance(), *KSql::GetInstance()));
        Samples(3);
        // Brings the tables and charts up to date with the store.
        mRig.window->SlotRefresh();
    }

    // A closed record file of five samples, changed by `change`.
    QString MakeOtherFile(const Change& change = {})
    {
        Store()->SetTestMode(TestModeNormal);
        Store()->SetStartTime(mClock->Now());
        // On failure an empty path is returned, and callers pass it on as the chosen file.
        if (!StoreFile::NewFile(*SampleData::GetInstance(), *KSql::GetInstance()))
            return QString();
        Samples(5, 700);
        // The name is read before CloseFile. The store is cleared and the clock moves one more
        // second, so the file made next starts later than this one.
        const QString strFile = Sql()->GetFileName();
        Sql()->CloseFile();
        Store()->Clear();
        mClock->Advance(1000);
        // change runs on the closed file through OnFile; the file's currents are 700 to 704.
        if (change && !OnFile(strFile, change))
            return QString();
        return strFile;
    }

    void Start()
    {
        QVERIFY2(mRig.Connect(), qPrintable(mRig.error));
        // The refusal tests rely on StartTest leaving the window on test.
        mRig.window->StartTest(2, TestModeNormal, 1, 1000, 100, std::make_tuple(0, 0, 0, 0), false);
        QVERIFY(mRig.window->IsOnTest());
    }

    // Shows the window at a size and lets the tables lay out.
    void ShowWindow(int iWidth)
    {
        // The height is fixed at 800; only the width matters to the column layout.
        mRig.window->resize(iWidth, 800);
        mRig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(mRig.window.get()));
        // Lets pending layout and resize events run before widths are read.
        QCoreApplication::processEvents();
    }

    // The header and statistics tables stand over the history table's columns.
    void CheckAligned()
    {
        QTableView* history = Ui().mtableWidgetHistory;
        QTableView* header = Ui().mtableWidgetHeader;
        QTableView* minMax = Ui().mtableWidgetMinMax;
        // The header table's first column spans the history table's row numbers plus its first
        // column. The statistics table has no such first column, so its vertical header takes that
        // width, and its column k - 1 sits over history column k.
        const int w0 = history->columnWidth(0) + history->verticalHeader()->width();
        QCOMPARE(header->columnWidth(0), w0);
        QCOMPARE(minMax->verticalHeader()->width(), w0);
        int shown = 0;
        for (int k = 1; k < history->model()->columnCount(); ++k) {
            if (history->isColumnHidden(k))
                continue;
            ++shown;
            QCOMPARE(header->columnWidth(k), history->columnWidth(k));
            QCOMPARE(minMax->columnWidth(k - 1), history->columnWidth(k));
        }
        // At least five visible columns, so the loop really compared something.
        QVERIFY(shown >= 5);
    }

private slots:
    void initTestCase()
    {
        // Installed once for the whole run; the previous handler is kept to forward to.
        gPrevHandler = qInstallMessageHandler(ShortLines);
        qputenv("ORPEX_WEB_PORT", "3830");
        UseShortLinkTimeouts();
        // The meter's pseudo-terminal is not listed, unless a test lists it:
        // an opened file does not reconnect the device it names.
        mRig.seams.ports = [this] { return mListedPorts; };
        // The converter stub accepts any arguments and reports success without writing anything.
        mConverter.SetConverter([](const QStringList&, const QString&, const QString&, const QString&) { return true; });
        mRig.seams.converter = &mConverter;
    }

    void init()
    {
        // Every test gets a fresh meter, clock and recording. The handler is installed before
        // OpenWindow, so anything modal the window raises while it opens is also answered here.
        QVERIFY2(mRig.StartMeter(), qPrintable(mRig.error));
        mClock = std::make_shared<FakeClock>();
        Store()->SetClock(mClock);
        mQuestions.clear();
        miAnswer = -1;
        mChoosers.clear();
        mstrChosen.clear();
        mDialogs.clear();
        mDialogParents.clear();
        // By default every dialog is rejected, so a dialog a test did not expect changes nothing.
        mExec = [](QDialog*) { return int(QDialog::Rejected); };
        mMenus.clear();
        mOpened.clear();
        mbOpens = true;
        KModal::Handler handler;
        handler.question = [this](const QString& strTitle, const QString& strText, const QStringList& buttons) {
            mQuestions << strText;
            // A question with any other title or buttons gets -1, the closed-box path.
            if (strTitle != QStringLiteral("提示") || buttons != QStringList{QStringLiteral("继续"), QStringLiteral("取消")})
                return -1;
            return miAnswer;
        };
        handler.fileName = [this](const QString& strCaption, const QString& strDir, const QString& strFilter,
                                  bool bSave, bool) {
            mChoosers << Chooser{strCaption, strDir, strFilter, bSave};
            return mstrChosen;
        };
        handler.exec = [this](QDialog* dialog) {
            mDialogs << QString::fromLatin1(dialog->metaObject()->className());
            mDialogParents << dialog->parentWidget();
            return mExec(dialog);
        };
        // As a real menu does: the chosen item is triggered.
        handler.menu = [this](QMenu* menu) {
            mMenus << menu;
            // value(0) gives null for a menu without actions; then nothing is triggered and null
            // is returned.
            QAction* action = menu->actions().value(0);
            if (action)
                action->trigger();
            return action;
        };
        handler.openUrl = [this](const QUrl& url) {
            mOpened << url;
            // mbOpens decides whether a desktop program takes the URL.
            return mbOpens;
        };
        handler.beep = [] {};
        mBoxes.clear();
        mBoxesBesideWork.clear();
        handler.message = [this](QMessageBox::Icon, const QString&, const QString& strText) {
            mBoxes << strText;
            // The progress widget is looked up again for each box, since it can appear or hide
            // between boxes.
            const QWidget* work = mRig.window->findChild<QWidget*>(QStringLiteral("workProgress"));
            mBoxesBesideWork << (work && !work->isHidden());
        };
        KModal::SetHandler(handler);
        mRig.OpenWindow();
    }

    void cleanup()
    {
        // Some tests list the meter's port or lengthen the link timeouts; both are put back before
        // the next test.
        mListedPorts.clear();
        UseShortLinkTimeouts();
        mRig.Close();
        // Limits live in the store singleton, so every tuple from 1 on is reset, undoing the
        // limits the limit tests set.
        for (int q = 1; q < TupleCount; ++q)
            Store()->SetLimit(SampleTupleIndex(q), {0.0, 0.0});
        // An empty handler, so none of this test's lambdas is called once the next test changes
        // the members they use.
        KModal::SetHandler(KModal::Handler{});
    }

    // ---- New file ---------------------------------------------------------

    void newFile_data()
    {
        // With an empty store no question is asked and the file is replaced. With samples, answer
        // 0 continues, 1 cancels and -1 is a closed box, and only continuing replaces the file.
        QTest::addColumn<bool>("samples");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("empty store: no question") << false << 1 << true;
        QTest::newRow("samples, continue") << true << 0 << true;
        QTest::newRow("samples, cancel") << true << 1 << false;
        QTest::newRow("samples, box closed") << true << -1 << false;
    }
    void newFile()
    {
        QFETCH(bool, samples);
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        ShowThreeSamples();
        if (!samples) {
            Store()->Clear();
            mRig.window->SlotRefresh();
        }
        const QString strBefore = Sql()->GetFileName();
        const int before = Store()->Count();
        const int rowsBefore = Rows(strBefore, QStringLiteral("data"));
        miAnswer = answer;
        // One second later, so the new file's start time differs from the shown one's.
        mClock->Advance(1000);
        Ui().action_New->trigger();

        // The question comes only when the store holds samples.
        QCOMPARE(mQuestions, samples ? QStringList{QStringLiteral("新建文件将会关闭当前文件，是否继续？")} : QStringList());
        QCOMPARE(Sql()->GetFileName() != strBefore, replaced);
        QCOMPARE(Store()->Count(), replaced ? 0 : before);
        QCOMPARE(mRig.window->Tables().HistoryRecords().rowCount(), Store()->Count());
        // The old file keeps its rows either way.
        QCOMPARE(Rows(strBefore, QStringLiteral("data")), rowsBefore);
        if (replaced) {
            // The new file starts empty, and the file-name label carries its full path as its
            // tooltip.
            QCOMPARE(Rows(Sql()->GetFileName(), QStringLiteral("data")), 0);
            QCOMPARE(Message(), QStringLiteral("新建文件成功"));
            QCOMPARE(mRig.window->StatusView().Label(StatusBarView::FileName)->toolTip(), Sql()->GetFileName());
        }
    }

    void newFileRefusedWhileRunning()
    {
        ShowThreeSamples();
        Start();
        const QString strFile = Sql()->GetFileName();
        const int count = Store()->Count();
        // Continue is ready, so the absence of any question shows that the refusal comes first.
        miAnswer = 0;
        mRig.window->SlotActionNewFile();
        QCOMPARE(Message(), QStringLiteral("测试中不能新建文件"));
        QVERIFY(MessageIsRed());
        // Clearing the message makes the next check see a fresh refusal, not the first one left
        // over.
        mRig.window->SlotStatusBarMessage(QString());
        mRig.window->NewFile(); // as a page asks for it
        QCOMPARE(Message(), QStringLiteral("测试中不能新建文件"));
        QVERIFY(mQuestions.isEmpty());
        QCOMPARE(Sql()->GetFileName(), strFile);
        QCOMPARE(Store()->Count(), count);
    }

    // ---- Open -------------------------------------------------------------

    void open_data()
    {
        // kind picks the file that the chooser returns. error is the expected start of the status
        // message, empty when the file opens or when no message is expected.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error"); // empty: opened
        QTest::newRow("good") << "good" << QString();
        QTest::newRow("damaged") << "cut" << QStringLiteral("打开失败，错误：");
        QTest::newRow("older version") << "older" << QStringLiteral("打开失败，错误：不支持版本[1.0.4]的文件格式");
        QTest::newRow("missing") << "missing" << QStringLiteral("打开失败，错误：");
        QTest::newRow("not a record file") << "text" << QStringLiteral("打开失败，错误：");
        QTest::newRow("chooser cancelled") << "cancel" << QString();
    }
    void open()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QString strOther;
        // The other file is made before ShowThreeSamples, because MakeOtherFile closes its file
        // and clears the store.
        if (kind == QLatin1String("older")) {
            strOther = MakeOtherFile([](QSqlDatabase& db) {
                Run(db, QStringLiteral("update [version] set intVersion=10004, strVersion='1.0.4'"));
            });
        } else if (kind == QLatin1String("text")) {
            strOther = mRig.folder->FilePath(QStringLiteral("notes.ed"));
            QFile f(strOther);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 4096 bytes of text under the record suffix, so only the content is wrong.
            f.write(QByteArray(4096, 'x'));
        } else if (kind == QLatin1String("missing")) {
            strOther = mRig.folder->FilePath(QStringLiteral("gone.ed"));
        } else if (kind != QLatin1String("cancel")) {
            strOther = MakeOtherFile();
        }
        // A good file cut short by its last 10 bytes.
        if (kind == QLatin1String("cut")) {
            QFile f(strOther);
            QVERIFY(f.resize(f.size() - 10));
        }
        ShowThreeSamples();
        // A mark and a moved key range on chart 0 show whether opening resets the charts (on
        // success) or leaves them alone (on failure).
        Chart(0)->setMarkLine(true, 1.0);
        Chart(0)->keyTicker()->setRange({100, 160});
        const QString strBefore = Sql()->GetFileName();
        const QList<double> timesBefore{Store()->RecordTime(0), Store()->RecordTime(1), Store()->RecordTime(2)};
        mstrChosen = strOther;
        // Cleared so that a cancelled open can be seen to set no message.
        mRig.window->SlotStatusBarMessage(QString());

        Ui().action_Open->trigger();
        QVERIFY(OpenEnded());

        QCOMPARE(mChoosers.size(), 1);
        QCOMPARE(mChoosers[0].strCaption, QStringLiteral("打开文件"));
        QCOMPARE(mChoosers[0].strFilter, QStringLiteral("电参数 (*.ed)"));
        QVERIFY(!mChoosers[0].bSave);
        // Nothing saved yet: the chooser starts in the record folder.
        QCOMPARE(mChoosers[0].strDir, mRig.folder->FilePath(QStringLiteral("RecordFiles")));
        if (kind == QLatin1String("good")) {
            QCOMPARE(Sql()->GetFileName(), strOther);
            // The file's records replace the shown ones; none are added to them.
            QCOMPARE(Store()->Count(), 5);
            QCOMPARE(mRig.window->Tables().HistoryRecords().rowCount(), 5);
            QCOMPARE(SampleData::RecordValueOriginal(Store()->Record(0), TupleCurrent), 700.0);
            QCOMPARE(Message(), QStringLiteral("打开文件成功"));
            QCOMPARE(mRig.window->StatusView().Label(StatusBarView::FileName)->toolTip(), strOther);
            QVERIFY(!Chart(0)->markShown());
            // After a successful open the mark is hidden and the key range is back at 0 to 60.
            QCOMPARE(Chart(0)->keyTicker()->range(), Range(0, 60));
            // Both files keep their rows.
            QCOMPARE(Rows(strOther, QStringLiteral("data")), 5);
            QCOMPARE(Rows(strBefore, QStringLiteral("data")), 3);
            return;
        }
        // Nothing changed: file, store, tables and charts as they were.
        QCOMPARE(Sql()->GetFileName(), strBefore);
        QCOMPARE(Store()->Count(), 3);
        QCOMPARE(Store()->RecordTime(0), timesBefore[0]);
        QCOMPARE(Store()->RecordTime(2), timesBefore[2]);
        QCOMPARE(mRig.window->Tables().HistoryRecords().rowCount(), 3);
        QVERIFY(Chart(0)->markShown());
        QCOMPARE(Chart(0)->keyTicker()->range(), Range(100, 160));
        QCOMPARE(mRig.window->StatusView().Label(StatusBarView::FileName)->toolTip(), strBefore);
        if (error.isEmpty()) {
            QCOMPARE(Message(), QString());
            return;
        }
        QVERIFY2(Message().startsWith(error), qPrintable(Message()));
        // The text after the prefix is KSql's last error.
        QCOMPARE(Message(), QStringLiteral("打开失败，错误：%1").arg(Sql()->GetErr()));
        QVERIFY(MessageIsRed());
        // The samples still go to the file that stayed open.
        Samples(1);
        QCOMPARE(Rows(strBefore, QStringLiteral("data")), 4);
    }

    // A file opened shows its first rows, wherever the history of the file
    // before stood.
    void openStartsAtTheTop()
    {
        // The history table shows only a window of records; First() is the first record shown.
        ShowWindow(1200);
        Store()->SetTestMode(TestModeNormal);
        Store()->SetStartTime(mClock->Now());
        QVERIFY(StoreFile::NewFile(*SampleData::GetInstance(), *KSql::GetInstance()));
        Samples(80, 700);
        const QString strOther = Sql()->GetFileName();
        Sql()->CloseFile();
        ShowThreeSamples();
        // 77 more samples make 80 records, enough to scroll down to 30.
        Samples(77);
        mRig.window->SlotRefresh();
        HistoryTable& history = mRig.window->Tables().History();
        history.ScrollBar()->setValue(30);
        QCOMPARE(history.Window()->First(), 30);
        mstrChosen = strOther;

        Ui().action_Open->trigger();
        QVERIFY(OpenEnded());

        QCOMPARE(Sql()->GetFileName(), strOther);
        // The new file can scroll too, so a value of 0 means the scroll position was reset, not
        // that there was nothing to scroll.
        QVERIFY(history.ScrollBar()->maximum() > 0);
        QCOMPARE(history.ScrollBar()->value(), 0);
        QCOMPARE(history.Window()->First(), 0);
    }

    void openRefusedWhileRunning()
    {
        ShowThreeSamples();
        Start();
        mstrChosen = MakeOtherFile();
        mRig.window->SlotActionOpenFile();
        QCOMPARE(Message(), QStringLiteral("测试中不能打开新文件"));
        // Refused before the chooser is asked.
        QVERIFY(mChoosers.isEmpty());
        QVERIFY(mRig.window->IsOnTest());
    }

    // ---- Save as ----------------------------------------------------------

    void saveAs_data()
    {
        QTest::addColumn<QString>("chosen"); // relative to the test folder; "<current>": the open file
        QTest::addColumn<QString>("saved");  // the file then open, relative; empty: unchanged
        QTest::addColumn<bool>("result");
        // A name without a suffix gets .ed and another suffix is kept. A missing folder fails and
        // is not created. A cancelled chooser still returns true, with nothing changed.
        QTest::newRow("new name") << "copy.ed" << "copy.ed" << true;
        QTest::newRow("no suffix") << "copy" << "copy.ed" << true;
        QTest::newRow("another suffix kept") << "copy.db" << "copy.db" << true;
        QTest::newRow("same name") << "<current>" << "" << true;
        QTest::newRow("missing folder") << "nowhere/copy.ed" << "" << false;
        QTest::newRow("cancelled") << "" << "" << true;
    }
    void saveAs()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        QFETCH(bool, result);
        ShowThreeSamples();
        const QString strBefore = Sql()->GetFileName();
        // <current> saves onto the open file's own name; an empty choice is a cancel.
        mstrChosen = chosen == QLatin1String("<current>") ? strBefore
                     : chosen.isEmpty()                    ? QString()
                                                           : mRig.folder->FilePath(chosen);
        mRig.window->SlotStatusBarMessage(QString());

        QCOMPARE(mRig.window->SaveAs(), result);

        QCOMPARE(mChoosers.size(), 1);
        QCOMPARE(mChoosers[0].strCaption, QStringLiteral("保存文件"));
        // With no folder remembered, the chooser gets only the default file name.
        QCOMPARE(mChoosers[0].strDir, QStringLiteral("test.ed"));
        QCOMPARE(mChoosers[0].strFilter, QStringLiteral("电参数 (*.ed)"));
        QVERIFY(mChoosers[0].bSave);
        const QString strNow = saved.isEmpty() ? strBefore : mRig.folder->FilePath(saved);
        QCOMPARE(Sql()->GetFileName(), strNow);
        // Whichever file is open afterwards holds the three samples.
        QCOMPARE(Rows(strNow, QStringLiteral("data")), 3);
        QCOMPARE(Store()->Count(), 3);
        if (!result) {
            // The failure message names the missing folder's path.
            QCOMPARE(Message(), QStringLiteral("保存失败，错误：写入文件数据失败：文件夹不存在：%1")
                                    .arg(mRig.folder->FilePath(QStringLiteral("nowhere"))));
            QVERIFY(MessageIsRed());
            QVERIFY(!QFileInfo::exists(mRig.folder->FilePath(QStringLiteral("nowhere"))));
        } else if (!mstrChosen.isEmpty()) {
            QCOMPARE(Message(), QStringLiteral("保存文件成功"));
        }
        // Samples go on into the file now open.
        Samples(1);
        QCOMPARE(Rows(strNow, QStringLiteral("data")), 4);

        // A saved file's folder is where the next choosers start.
        mChoosers.clear();
        mstrChosen.clear();
        mRig.window->SaveAs();
        mRig.window->SlotExportExcel();
        mRig.window->SlotActionOpenFile();
        QCOMPARE(mChoosers.size(), 3);
        // A cancel or a failed save leaves no folder remembered; saving onto the current name
        // remembers that file's folder.
        const bool bRemembered = result && !chosen.isEmpty();
        const QString strFolder = bRemembered ? QFileInfo(strNow).absolutePath() + QLatin1Char('/') : QString();
        QCOMPARE(mChoosers[0].strDir, strFolder + QStringLiteral("test.ed"));
        QCOMPARE(mChoosers[1].strDir, strFolder + QStringLiteral("test.xlsx"));
        // The open chooser starts in the folder itself, with no file name.
        if (bRemembered)
            QCOMPARE(mChoosers[2].strDir, strFolder);
    }

    // ---- Export -----------------------------------------------------------

    void exportExcel_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written"); // empty: the export fails
        QTest::addColumn<bool>("opens");       // a program of the desktop opens the workbook
        QTest::newRow("workbook") << "book.xlsx" << "book.xlsx" << true;
        QTest::newRow("no suffix") << "book" << "book.xlsx" << true;
        QTest::newRow("nothing opens it") << "book.xlsx" << "book.xlsx" << false;
        // The test makes a folder named folder.xlsx, so writing a workbook to that path fails.
        QTest::newRow("target is a folder") << "folder.xlsx" << "" << true;
    }
    void exportExcel()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(bool, opens);
        mbOpens = opens;
        ShowThreeSamples();
        QVERIFY(QDir().mkpath(mRig.folder->FilePath(QStringLiteral("out/folder.xlsx"))));
        mstrChosen = mRig.folder->FilePath(QStringLiteral("out/") + chosen);
        const QString strFile = Sql()->GetFileName();

        Ui().action_ExportExcel->trigger();

        QCOMPARE(mChoosers.size(), 1);
        QCOMPARE(mChoosers[0].strCaption, QStringLiteral("导出Excel文件"));
        QCOMPARE(mChoosers[0].strFilter, QStringLiteral("EXCEL files(*.xlsx)"));
        QCOMPARE(mChoosers[0].strDir, QStringLiteral("test.xlsx"));
        if (written.isEmpty()) {
            QVERIFY(mOpened.isEmpty());
            QVERIFY2(Message().startsWith(QStringLiteral("导出Excel失败，错误：")), qPrintable(Message()));
            QVERIFY(MessageIsRed());
        } else {
            const QString strBook = mRig.folder->FilePath(QStringLiteral("out/") + written);
            QFile book(strBook);
            QVERIFY(book.open(QIODevice::ReadOnly));
            // Workbooks are zip containers, and zip files begin with PK.
            QCOMPARE(book.read(2), QByteArray("PK"));
            // The workbook is offered to the desktop even when no program takes it.
            QCOMPARE(mOpened, QList<QUrl>{QUrl::fromLocalFile(strBook)});
            // Where no program opens it, the user learns where it is.
            QCOMPARE(Message(), opens ? QStringLiteral("导出Excel成功")
                                      : QStringLiteral("没有可以打开它的程序，文件保存在：%1")
                                            .arg(QDir::toNativeSeparators(strBook)));
        }
        // The record file is not touched.
        QCOMPARE(Sql()->GetFileName(), strFile);
        QCOMPARE(Store()->Count(), 3);
        // The folder is remembered whether the export worked or not.
        mChoosers.clear();
        mstrChosen.clear();
        // Cancelled; this run only shows where the chooser starts.
        mRig.window->SlotExportExcel();
        QCOMPARE(mChoosers[0].strDir, mRig.folder->FilePath(QStringLiteral("out/test.xlsx")));
    }

    // ExportExcel tells whether the workbook was written, also when it is
    // written in slices beside the window, whose events go on meanwhile.
    void exportExcelTellsWhetherWritten_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("written");
        QTest::newRow("at once") << 3 << "small.xlsx" << true;
        QTest::newRow("in slices") << 5000 << "large.xlsx" << true;
        QTest::newRow("target is a folder") << 3 << "folder.xlsx" << false;
        QTest::newRow("in slices, target is a folder") << 5000 << "folder.xlsx" << false;
    }
    void exportExcelTellsWhetherWritten()
    {
        QFETCH(int, samples);
        QFETCH(QString, target);
        QFETCH(bool, written);
        ShowThreeSamples();
        // Adds records with times from 3 to samples - 1, so the store holds samples records.
        // Counts above RecordsAtOnce make the export run in slices.
        for (int i = 3; i < samples; ++i)
            Store()->AddSampleFromFile(i, 230000, 500, 110, 0.96, 50, 0, 0, 0);
        QVERIFY(QDir().mkpath(mRig.folder->FilePath(QStringLiteral("out/folder.xlsx"))));
        const QString strBook = mRig.folder->FilePath(QStringLiteral("out/") + target);
        int iTicks = 0;
        QTimer ticks;
        // A 1 ms timer counts event-loop turns during ExportExcel; a nonzero count shows that the
        // window's events ran meanwhile.
        connect(&ticks, &QTimer::timeout, this, [&iTicks] { ++iTicks; });
        ticks.start(1);
        QCOMPARE(mRig.window->ExportExcel(strBook), written);
        QCOMPARE(QFileInfo(strBook).isFile(), written);
        // On failure any message is accepted, and only its red colour is checked below.
        QCOMPARE(Message(), written ? QStringLiteral("导出Excel成功") : Message());
        if (!written)
            QVERIFY(MessageIsRed());
        // A large workbook was written while the window's events went on.
        if (samples > ExcelExport::RecordsAtOnce)
            QVERIFY(iTicks > 0);
        // The export action is enabled again when ExportExcel returns, whatever the result.
        QVERIFY(Ui().action_ExportExcel->isEnabled());
    }

    // What a killed export left beside its workbook goes with the next
    // export into that folder; a workbook another export is writing, and
    // other hidden files, stay.
    void exportRemovesLeftovers()
    {
        ShowThreeSamples();
        const QString out = mRig.folder->FilePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const QStringList names{QStringLiteral(".book.xlsx.abc12.tmp"), QStringLiteral(".book.xlsx.def34.tmp"),
                                QStringLiteral(".other.tmp")};
        for (const QString& name : names) {
            QFile f(QDir(out).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // An exclusive flock on the second leftover stands for an export still writing it. The
        // lock is held until the export has run.
        const int held = ::open(QFile::encodeName(QDir(out).filePath(names[1])).constData(), O_RDONLY);
        QVERIFY(held >= 0 && ::flock(held, LOCK_EX) == 0);
        mstrChosen = QDir(out).filePath(QStringLiteral("book.xlsx"));
        Ui().action_ExportExcel->trigger();
        ::close(held);
        QCOMPARE(Message(), QStringLiteral("导出Excel成功"));
        // entryList sorts by name, so the dotted names come first. The first leftover is gone, the
        // locked one and the unrelated hidden file stay, and the workbook has been written.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{names[1], names[2], QStringLiteral("book.xlsx")}));
    }

    // A record file of a newer version than the program's opens for viewing
    // with a warning; whatever would write into it is refused with the
    // reason, and its bytes stay as they were.
    void newerFileOnlyShown_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message"); // begins so; the reason follows
        // Each row's message is this prefix followed by the reason the file cannot be written.
        const QString test = QStringLiteral("不能在此文件上测试：");
        QTest::newRow("continue") << "start 3" << test;
        QTest::newRow("start") << "start 2" << test;
        QTest::newRow("clear and start") << "start 1" << test;
        QTest::newRow("single shot (page)") << "one shot" << test;
        QTest::newRow("single shot, clearing") << "clear and shoot" << test;
        QTest::newRow("remove checked rows") << "remove" << QStringLiteral("删除勾选数据失败：");
        QTest::newRow("limits") << "limits" << QStringLiteral("限制范围未写入记录文件：");
    }
    void newerFileOnlyShown()
    {
        QFETCH(QString, action);
        QFETCH(QString, message);
        mstrChosen = MakeOtherFile([](QSqlDatabase& db) {
            Run(db, QStringLiteral("update [version] set intVersion=20000, strVersion='2.0.0'"));
        });
        // The bytes are taken before opening, to show at the end that nothing was written.
        const QByteArray bytes = FileBytes(mstrChosen);
        Ui().action_Open->trigger();
        QVERIFY(OpenEnded());
        const QString reason = QStringLiteral("记录文件的版本[2.0.0]比本程序的版本[1.0.5]新，只能查看，不能写入");
        QCOMPARE(Message(), QStringLiteral("打开文件成功，但") + reason);
        // Opened with a warning, shown in blue rather than red.
        QVERIFY(mRig.window->statusBar()->styleSheet().contains(QStringLiteral("color: blue")));
        QCOMPARE(Store()->Count(), 5);
        // Connected, so a start is refused because of the file's version and not for lack of a
        // meter.
        QVERIFY2(mRig.Connect(), qPrintable(mRig.error));
        mRig.window->SlotStatusBarMessage(QString());

        if (action.startsWith(QLatin1String("start"))) {
            // mid(6) skips "start " and passes 3, 2 or 1 as StartTest's first argument.
            mRig.window->StartTest(action.mid(6).toInt(), TestModeNormal, 1, 1000, 100, std::make_tuple(0, 0, 0, 0), false);
        } else if (action == QLatin1String("one shot")) {
            mRig.window->OneShot();
        } else if (action == QLatin1String("clear and shoot")) {
            // Answer 0 continues past the question the one-shot action asks first, so the refusal
            // comes after it.
            miAnswer = 0;
            Ui().action_OneShot->trigger();
            QCOMPARE(mQuestions.size(), 1);
        } else if (action == QLatin1String("remove")) {
            Store()->SetChecked(1, true);
            mRig.window->SlotRemoveHistoryCheckRow();
        } else if (action == QLatin1String("limits")) {
            mExec = [](QDialog* dialog) {
                if (!qobject_cast<WidgetLimit*>(dialog))
                    return int(QDialog::Rejected);
                Store()->SetLimit(TupleCurrent, {0.0, 500.5});
                return int(QDialog::Accepted);
            };
            Ui().action_SetLimit->trigger();
        }
        QCOMPARE(Message(), message + reason);
        QVERIFY(MessageIsRed());
        QVERIFY(!mRig.window->IsOnTest());
        QCOMPARE(Store()->Count(), 5);
        QCOMPARE(Sql()->GetFileName(), mstrChosen);
        // The file is closed before its bytes are compared.
        Sql()->CloseFile();
        QCOMPARE(FileBytes(mstrChosen), bytes);
    }

    // The first record file of a device holds nothing when a test starts in
    // a new file: it does not stay behind. One that holds a sample does.
    void emptyRecordFileReplaced()
    {
        QVERIFY2(mRig.Connect(), qPrintable(mRig.error));
        QVERIFY(StoreFile::NewFile(*SampleData::GetInstance(), *KSql::GetInstance())); // as the device search makes it
        const QString strFound = Sql()->GetFileName();
        mClock->Advance(1000);
        // Starting a test in a new file removes the device's first file, which still holds
        // nothing.
        mRig.window->StartTest(0, TestModeNormal, 1, 1000, 100, std::make_tuple(0, 0, 0, 0), false);
        QVERIFY(mRig.window->IsOnTest());
        const QString strFirst = Sql()->GetFileName();
        QVERIFY(strFirst != strFound);
        QVERIFY(!QFileInfo::exists(strFound));
        // The start's first reading, shown once it is stored.
        QTRY_VERIFY_WITH_TIMEOUT(Store()->Count() >= 1, 10000);
        mRig.window->SlotStop(0);
        const int rows = Rows(strFirst, QStringLiteral("data"));
        QVERIFY(rows >= 1);
        mClock->Advance(1000);
        mRig.window->StartTest(0, TestModeNormal, 1, 1000, 100, std::make_tuple(0, 0, 0, 0), false);
        // The second start makes another new file, and the first file, which holds rows, stays
        // with all of them.
        QVERIFY(Sql()->GetFileName() != strFirst);
        QCOMPARE(Rows(strFirst, QStringLiteral("data")), rows);
    }

    // A device name from a file is outside text of any length: the status
    // message that names it is shortened, on the desktop and on the pages,
    // and a page stays connected.
    void longDeviceNameShortened()
    {
        TestPageClient page;
        QVERIFY(page.Open(QtuHttpWebSocket::GetInstance()->Port()));
        const int megabytes = 20;
        // hex(zeroblob(n)) gives 2n zero characters, which are turned into D's, so the name is
        // megabytes * 1024 * 1024 D's followed by END. commName names a port the ports seam does
        // not list.
        mstrChosen = MakeOtherFile([megabytes](QSqlDatabase& db) {
            Run(db, QStringLiteral("update [deviceInfo] set commName='ttyNOPE', baudRate=9600, protocol=1, "
                                   "deviceName=replace(hex(zeroblob(%1)), '0', 'D') || 'END'")
                        .arg(megabytes * 512 * 1024));
        });
        QStringList shown;
        // Every status message is collected, not just the last, since the one naming the device
        // may be replaced.
        connect(mRig.window->statusBar(), &QStatusBar::messageChanged, this, [&shown](const QString& m) { shown << m; });
        Ui().action_Open->trigger();
        QVERIFY(OpenEnded());
        QCOMPARE(Message(), QStringLiteral("打开文件成功"));
        QCOMPARE(Store()->DeviceName().size(), megabytes * 1024 * 1024 + 3);

        QStringList pushed = page.Received([] { WebsocketProcess::Instance()->SendText("end"); });
        pushed = TestPageJson::TakeStatusPushes(pushed);
        const QString start = QStringLiteral("串口ttyNOPE不存在，未重新连接设备DDDD");
        QStringList named;
        for (const QString& m : pushed + shown) {
            // No message, on the desktop or on the page, is longer than kMessageChars.
            QVERIFY2(m.size() <= StatusBarView::kMessageChars, qPrintable(m.left(300)));
            if (m.startsWith(start))
                named << m;
        }
        // Once on the desktop, once on the page: its start, "…", its end.
        QCOMPARE(named.size(), 2);
        for (const QString& m : named) {
            // Shortened to exactly kMessageChars with an ellipsis (U+2026), keeping both the start
            // and the end of the name.
            QCOMPARE(m.size(), StatusBarView::kMessageChars);
            QVERIFY2(m.endsWith(QStringLiteral("DDDEND")), qPrintable(m));
            QVERIFY(m.contains(QChar(0x2026)));
        }
    }

    // An opened file's device is connected again while the file is shown:
    // the window and the pages go on meanwhile, the command path is busy
    // connecting (its Cancel gives the connection up), and the outcome is
    // told when the meter has answered or not.
    void openReconnectsTheFilesDevice_data()
    {
        // answers: the meter replies. silent: it never does and the link gives up. cancelled: the
        // Cancel button ends the wait.
        QTest::addColumn<QString>("meter"); // "answers", "silent", "cancelled"
        QTest::addColumn<QString>("message");
        QTest::newRow("meter answers") << "answers" << "打开文件成功";
        QTest::newRow("meter silent") << "silent" << "重新连接设备功率计 类型1失败：等待数据可读失败";
        QTest::newRow("cancelled") << "cancelled" << "连接设备已取消";
    }

    void openReconnectsTheFilesDevice()
    {
        QFETCH(QString, meter);
        QFETCH(QString, message);
        // The meter's port is listed, so the file's device is connected again.
        mListedPorts = mRig.Ports();
        const QString port = mRig.sim->SlavePath();
        mstrChosen = MakeOtherFile([port](QSqlDatabase& db) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("update [deviceInfo] set commName=?, baudRate=9600, protocol=1, deviceName=?"));
            q.addBindValue(port);
            q.addBindValue(QStringLiteral("功率计 类型1"));
            QVERIFY(q.exec());
        });
        if (meter != QLatin1String("answers")) {
            // 1000 silences are more than this test will send, so the meter never answers.
            mRig.sim->StaySilent(1000);
            // So long that only a Cancel, or a silent meter's end, ends it.
            UseShortLinkTimeouts(meter == QLatin1String("cancelled") ? 60000 : 3000);
        }
        Ui().action_Open->trigger();
        // The file is shown, whatever its meter does.
        QTRY_COMPARE_WITH_TIMEOUT(Store()->Count(), 5, 60000);
        if (meter != QLatin1String("answers")) {
            // Once the meter has a request, the connection is in progress: the flag is set, and
            // open and search are disabled.
            QTRY_VERIFY_WITH_TIMEOUT(mRig.sim->Requests() >= 1, 20000);
            QVERIFY(Store()->IsConnecting());
            QVERIFY(!Ui().action_Open->isEnabled());
            QVERIFY(!Ui().action_Search->isEnabled());
            if (meter == QLatin1String("cancelled"))
                mRig.window->findChild<QPushButton*>(QStringLiteral("workProgressCancel"))->click();
        }
        QVERIFY(OpenEnded());
        QVERIFY(!Store()->IsConnecting());
        QCOMPARE(Message(), message);
        // Only a meter that answered leaves its port in the store.
        QCOMPARE(Store()->PortName(), meter == QLatin1String("answers") ? port : QString());
        QCOMPARE(Sql()->GetFileName(), mstrChosen);
        QCOMPARE(Store()->Count(), 5);
    }

    void startProblemShown_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("no log at the start") << true;
        QTest::newRow("log no longer written") << false;
    }
    // A problem of the start (here: no log), or a log that can no longer be
    // written, stays in the status bar while other messages come and go, and
    // reaches a page that greets later.
    void startProblemShown()
    {
        QFETCH(bool, atStart);
        const QString log = mRig.folder->FilePath(QStringLiteral("log"));
        QString problem;
        if (atStart) {
            mRig.window->ShowStartProblems(false);
            problem = QStringLiteral("日志文件无法创建：%1").arg(log);
        } else {
            const QString file = QDir(log).filePath(QStringLiteral("log_x.log"));
            emit QtKLog::GetInstance()->WriteFailed(file);
            problem = QStringLiteral("日志无法写入，此后的诊断信息不再记录：%1").arg(file);
            // The problem reaches the status bar later, so the test waits for it.
            QTRY_COMPARE_WITH_TIMEOUT(Message(), problem, 10000);
        }
        QCOMPARE(Message(), problem);
        QVERIFY(MessageIsRed());
        // A green message comes afterwards; the problem must still be on one of the visible status
        // bar labels.
        mRig.window->SlotStatusBarMessage(QStringLiteral("other"), MsgColorGreen);
        QStringList labels;
        for (QLabel* label : mRig.window->statusBar()->findChildren<QLabel*>()) {
            if (!label->isHidden())
                labels << label->text();
        }
        QVERIFY2(labels.contains(problem), qPrintable(labels.join(QLatin1Char('|'))));

        TestPageClient page;
        QVERIFY(page.Open(QtuHttpWebSocket::GetInstance()->Port()));
        // A page that greets after the problem still gets it among its status pushes.
        page.Send(QStringLiteral("{\"msgType\":\"hello\"}"));
        QVERIFY(QTest::qWaitFor([&] { return page.Held().join(QString()).contains(problem); }, 10000));
        QStringList got = page.Held();
        QVERIFY(TestPageJson::TakeStatusPushes(got).contains(problem));
    }

    // ---- Settings dialogs ---------------------------------------------------

    // An export or a report of nothing is refused at once, before a file
    // name is asked for, with the reason.
    void nothingToExport_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("reason");
        for (int mode : {int(TestModeNone), int(TestModeNormal)}) {
            // Each refusal is tried with no test mode and with the normal mode.
            QTest::addRow("export, test %d", mode) << "action_ExportExcel" << mode << "没有可导出的样本";
            QTest::addRow("print, test %d", mode) << "action_Print" << mode << "没有可打印的样本";
        }
    }
    void nothingToExport()
    {
        QFETCH(QString, action);
        QFETCH(int, mode);
        QFETCH(QString, reason);
        Store()->Clear();
        Store()->SetTestMode(EnumTestMode(mode));
        QVERIFY(StoreFile::NewFile(*SampleData::GetInstance(), *KSql::GetInstance()));
        mRig.window->SlotRefresh();
        // The tool bar state is updated for the empty store, and the action must still be enabled,
        // so the refusal comes from its handler.
        mRig.window->UpdateToolBarState();
        QAction* pressed = mRig.window->findChild<QAction*>(action);
        QVERIFY(pressed && pressed->isEnabled());

        pressed->trigger();

        // Refused before any chooser or dialog.
        QVERIFY(mChoosers.isEmpty());
        QVERIFY(mDialogs.isEmpty());
        QCOMPARE(Message(), reason);
        QVERIFY(MessageIsRed());
    }

    void print()
    {
        ShowThreeSamples();
        Ui().action_Print->trigger();
        QCOMPARE(mDialogs, QStringList{QStringLiteral("WidgetPrintSet")});
        // The print dialog is run with the window as its parent.
        QCOMPARE(mDialogParents[0], mRig.window.get());
        QCOMPARE(Store()->Count(), 3);
    }

    // A report the desktop wrote is opened as a workbook is: where no
    // program takes it, the status bar says where it is. The report's
    // progress has left the status bar before its outcome is told.
    void printOpensTheReport_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::newRow("opened") << true;
        QTest::newRow("nothing opens it") << false;
    }
    void printOpensTheReport()
    {
        QFETCH(bool, opens);
        mbOpens = opens;
        ShowThreeSamples();
        const QString before = Message();
        mstrChosen = mRig.folder->FilePath(QStringLiteral("report.pdf"));
        // The stub presses the print button, waits up to 60 s for printing to end, then closes the
        // dialog.
        mExec = [](QDialog* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("BtnPrint"))->click();
            (void)QTest::qWaitFor([dialog] { return !static_cast<WidgetPrintSet*>(dialog)->IsPrinting(); }, 60000);
            return int(QDialog::Rejected);
        };

        Ui().action_Print->trigger();

        QCOMPARE(mBoxes, QStringList{QStringLiteral("保存成功！")});
        // The progress had already left the status bar when the box came.
        QCOMPARE(mBoxesBesideWork, QList<bool>{false});
        QCOMPARE(mOpened, QList<QUrl>{QUrl::fromLocalFile(mstrChosen)});
        // When a program opens the report, the status bar stays as it was.
        QCOMPARE(Message(), opens ? before
                                  : QStringLiteral("没有可以打开它的程序，文件保存在：%1")
                                        .arg(QDir::toNativeSeparators(mstrChosen)));
    }

    void setLimit_data()
    {
        QTest::addColumn<int>("result");
        QTest::newRow("accepted") << int(QDialog::Accepted);
        QTest::newRow("rejected") << int(QDialog::Rejected);
    }
    void setLimit()
    {
        QFETCH(int, result);
        // With 500.5 as the upper limit, 501 and 502 exceed it.
        ShowThreeSamples(); // currents 500, 501, 502 mA
        const QString strUpper = QStringLiteral("select currentUpper from [testInfo]");
        const QStringList before = Column(Sql()->GetFileName(), strUpper);
        mExec = [result](QDialog* dialog) {
            if (!qobject_cast<WidgetLimit*>(dialog))
                return int(QDialog::Rejected);
            Store()->SetLimit(TupleCurrent, {0.0, 500.5}); // what the dialog would store
            return result;
        };
        Ui().action_SetLimit->trigger();
        QCOMPARE(mDialogs.size(), 1);
        const bool bAccepted = result == QDialog::Accepted;
        // Two records exceed on accept. On reject the count stays 0, even though the stub set the
        // limit in the store.
        QCOMPARE(Store()->ExceedRecordCount(), bAccepted ? 2 : 0);
        const QStringList after = Column(Sql()->GetFileName(), strUpper);
        // The file's current upper-limit column changes only on accept.
        QCOMPARE(after == before, !bAccepted);
    }

    void setUnit_data()
    {
        QTest::addColumn<int>("result");
        QTest::newRow("accepted") << int(QDialog::Accepted);
        QTest::newRow("rejected") << int(QDialog::Rejected);
    }
    void setUnit()
    {
        QFETCH(int, result);
        const QString strTitle = Chart(0)->title();
        const int unit = Store()->VoltageUnit();
        mExec = [result, unit](QDialog* dialog) {
            if (!qobject_cast<WidgetUnit*>(dialog))
                return int(QDialog::Rejected);
            // Flips the voltage unit between 0 and 1.
            Store()->SetVoltageUnit(unit == 0 ? 1 : 0);
            return result;
        };
        Ui().action_SetUnit->trigger();
        QCOMPARE(mDialogs.size(), 1);
        const QString strNew = Store()->TupleTitle(TupleVoltage, true) + QStringLiteral("曲线");
        // The flipped unit changes the title, so comparing titles tells the two results apart.
        QVERIFY(strNew != strTitle);
        QCOMPARE(Chart(0)->title(), result == QDialog::Accepted ? strNew : strTitle);
        // Restores the unit in the store singleton for later tests.
        Store()->SetVoltageUnit(unit);
    }

    void searchDevice_data()
    {
        QTest::addColumn<bool>("samples");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("cleared");
        // The first row clears a store that is already empty. A cancelled question shows no
        // dialog, and only an accepted dialog clears the samples.
        QTest::newRow("empty store: no question") << false << 1 << int(QDialog::Accepted) << true;
        QTest::newRow("samples, cancel: no dialog") << true << 1 << int(QDialog::Accepted) << false;
        QTest::newRow("samples, continue, nothing found") << true << 0 << int(QDialog::Rejected) << false;
        QTest::newRow("samples, continue, device found") << true << 0 << int(QDialog::Accepted) << true;
    }
    void searchDevice()
    {
        QFETCH(bool, samples);
        QFETCH(int, answer);
        QFETCH(int, result);
        QFETCH(bool, cleared);
        ShowThreeSamples();
        if (!samples)
            Store()->Clear();
        const int before = Store()->Count();
        miAnswer = answer;
        mExec = [result](QDialog* dialog) {
            return qobject_cast<WidgetSearchDevice*>(dialog) ? result : int(QDialog::Rejected);
        };
        Ui().action_Search->trigger();
        QCOMPARE(mQuestions.size(), samples ? 1 : 0);
        // The dialog runs after continuing, or at once when no question is needed.
        QCOMPARE(mDialogs.size(), answer == 0 || !samples ? 1 : 0);
        QCOMPARE(Store()->Count(), cleared ? 0 : before);
        QCOMPARE(mRig.window->Tables().HistoryRecords().rowCount(), Store()->Count());
    }

    void searchRefusedWhileRunning()
    {
        ShowThreeSamples();
        Start();
        miAnswer = 0;
        // Continue and an accepting dialog are both ready, so only the refusal can explain why no
        // dialog ran.
        mExec = [](QDialog*) { return int(QDialog::Accepted); };
        mRig.window->SlotSearchDevice();
        QVERIFY(mDialogs.isEmpty());
        QVERIFY(MessageIsRed());
        QVERIFY(mRig.window->IsOnTest());
        // The three kept, and the start's first reading, which comes from the
        // meter's thread (the timer's next ticks may add more on a slow machine).
        QTRY_VERIFY_WITH_TIMEOUT(Store()->Count() >= 4, 10000);
    }

    void closedFileHidesItsName()
    {
        ShowThreeSamples();
        QLabel* label = mRig.window->StatusView().Label(StatusBarView::FileName);
        QVERIFY(!label->isHidden());
        // Closed on KSql directly; the label follows without any window call.
        Sql()->CloseFile();
        QVERIFY(label->isHidden());
        QCOMPARE(label->text(), QString());
        QCOMPARE(label->toolTip(), QString());
        QVERIFY(!Ui().action_SaveAs->isEnabled());
    }

    // ---- Table interactions -------------------------------------------------

    void bringIntoView_data()
    {
        // A key outside the window gives a window of the same width starting at floor(t -
        // width/2), never below 0. 95.7 - 30 = 65.7 gives 65 to 125, 40 - 6.25 = 33.75 gives 33 to
        // 45.5, and 10 - 30 < 0 gives 0 to 60. A key inside, the upper edge included, leaves the
        // window as it is.
        QTest::addColumn<Range>("window");
        QTest::addColumn<double>("t");
        QTest::addColumn<Range>("expected");
        QTest::newRow("inside stays") << Range(0, 60) << 7.0 << Range(0, 60);
        QTest::newRow("on the upper edge stays") << Range(0, 60) << 60.0 << Range(0, 60);
        QTest::newRow("after: centred") << Range(0, 60) << 300.0 << Range(270, 330);
        QTest::newRow("before: never below 0") << Range(100, 160) << 10.0 << Range(0, 60);
        QTest::newRow("whole seconds toward zero") << Range(0, 60) << 95.7 << Range(65, 125);
        QTest::newRow("narrow window") << Range(0, 10) << 20.5 << Range(15, 25);
        QTest::newRow("fractional width") << Range(0, 12.5) << 40.0 << Range(33, 45.5);
    }
    void bringIntoView()
    {
        QFETCH(Range, window);
        QFETCH(double, t);
        QFETCH(Range, expected);
        QCOMPARE(ChartWindow::BringIntoView(window, t), expected);
    }

    void clickHistory_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("marks");
        QTest::newRow("normal") << int(TestModeNormal) << true;
        QTest::newRow("one shot") << int(TestModeOneShot) << false;
        QTest::newRow("trigger") << int(TestModeTrigger) << true;
        QTest::newRow("current sum") << int(TestModeCurrentSum) << false;
    }
    void clickHistory()
    {
        QFETCH(int, mode);
        QFETCH(bool, marks);
        Store()->SetTestMode(EnumTestMode(mode));
        // Record k has time k and peak time 2k, so trigger mode marks 14 for record 7 where normal
        // mode marks 7.
        for (int k = 0; k < 400; ++k) {
            Store()->AddSampleFromFile(k, 230000, 500 + k, 110, 0.9, 50, 0, 0, 0);
            Store()->AddPeakFromFile(2 * k, 230000, 500 + k, 110, 0.9, 50, 0, 0, 0);
        }
        mRig.window->SlotRefresh();
        const bool bTrigger = mode == TestModeTrigger;
        HistoryTable& history = mRig.window->Tables().History();
        QVERIFY(mRig.window->Tables().HistoryRecords().rowCount() > 150);
        // The view's index of a record brought onto its screen.
        const auto shown = [&history](int record, int column) {
            // ScrollTo brings the record onto the view's window, and its row is the record number
            // minus the window's first.
            history.ScrollTo(record);
            return history.Window()->index(record - history.Window()->First(), column);
        };

        emit Ui().mtableWidgetHistory->clicked(shown(7, 1));
        for (KCurveChart* chart : mRig.window->Charts().Charts()) {
            QCOMPARE(chart->markShown(), marks);
            if (marks)
                QCOMPARE(chart->markKey(), bTrigger ? 14.0 : 7.0);
        }
        // Key 7 or 14 is inside 0 to 60, so the range stays.
        QCOMPARE(Chart(0)->keyTicker()->range(), Range(0, 60));

        // Scrolling moves the charts too: back to the start before the click.
        const QModelIndex far = shown(150, 0);
        // Reset to 0 to 60, so any move comes from the click.
        mRig.window->ResetChartRanges();
        emit Ui().mtableWidgetHistory->clicked(far);
        // Key 150 centres to 120..180 and the trigger key 300 to 270..330; modes without marks
        // leave the range.
        const Range moved = bTrigger ? Range(270, 330) : Range(120, 180);
        QCOMPARE(Chart(0)->keyTicker()->range(), marks ? moved : Range(0, 60));
        QCOMPARE(Chart(4)->keyTicker()->range(), marks ? moved : Range(0, 60));
        QCOMPARE(Chart(5)->markShown(), marks);
    }

    void clickMinMax_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("marked"); // -1: nothing
        QTest::newRow("minimum current") << int(TestModeNormal) << 0 << 30.0;
        QTest::newRow("maximum current") << int(TestModeNormal) << 1 << 200.0;
        QTest::newRow("average") << int(TestModeNormal) << 2 << -1.0;
        QTest::newRow("one shot") << int(TestModeOneShot) << 1 << -1.0;
    }
    void clickMinMax()
    {
        QFETCH(int, mode);
        QFETCH(int, row);
        QFETCH(double, marked);
        Store()->SetTestMode(EnumTestMode(mode));
        for (int k = 0; k < 300; ++k) {
            // Currents are 500 except 100 at k = 30 and 900 at k = 200, so the minimum row points
            // to 30 and the maximum row to 200.
            const double mA = k == 30 ? 100 : k == 200 ? 900 : 500;
            Store()->AddSampleFromFile(k, 230000, mA, 110, 0.9, 50, 0, 0, 0);
        }
        mRig.window->SlotRefresh();
        QAbstractItemModel* model = Ui().mtableWidgetMinMax->model();
        // TupleCurrent - 1 because the statistics table's columns are the history table's without
        // the first.
        emit Ui().mtableWidgetMinMax->clicked(model->index(row, TupleCurrent - 1));
        QCOMPARE(Chart(2)->markShown(), marked >= 0);
        if (marked >= 0) {
            QCOMPARE(Chart(2)->markKey(), marked);
            // 200 lies beyond 60, so the window moves to 170..230; 30 lies inside 0..60.
            QCOMPARE(Chart(0)->keyTicker()->range(), marked > 60 ? Range(170, 230) : Range(0, 60));
        }
    }

    void columnWidths()
    {
        Store()->SetTestMode(TestModeNormal);
        ShowWindow(1200);
        CheckAligned();
        mRig.window->resize(1500, 800);
        QCoreApplication::processEvents();
        CheckAligned();

        // The row numbers take one more digit at 1000 rows.
        for (int k = 0; k < 999; ++k)
            Store()->AddSampleFromFile(k, 230000, 500, 110, 0.9, 50, 0, 0, 0);
        mRig.window->SlotRefresh();
        QCoreApplication::processEvents();
        CheckAligned();
        const int narrow = Ui().mtableWidgetHistory->verticalHeader()->width();
        Store()->AddSampleFromFile(999, 230000, 500, 110, 0.9, 50, 0, 0, 0);
        mRig.window->SlotRefresh();
        QCoreApplication::processEvents();
        // The thousandth row widens the row-number header.
        QVERIFY(Ui().mtableWidgetHistory->verticalHeader()->width() > narrow);
        CheckAligned();
        mRig.window->hide();
    }

    // ---- Removing checked rows ------------------------------------------------

    void removeChecked_data()
    {
        QTest::addColumn<QList<int>>("checked");
        QTest::newRow("none") << QList<int>();
        QTest::newRow("three") << QList<int>{1, 4, 5};
        QTest::newRow("the first and the last") << QList<int>{0, 7};
    }
    void removeChecked()
    {
        QFETCH(QList<int>, checked);
        // One-shot mode, where the history table offers its menu.
        Store()->SetTestMode(TestModeOneShot);
        QVERIFY(StoreFile::NewFile(*SampleData::GetInstance(), *KSql::GetInstance()));
        Samples(8);
        mRig.window->SlotRefresh();
        for (int i : checked)
            Store()->SetChecked(i, true);
        QList<double> kept;
        for (int i = 0; i < 8; ++i) {
            if (!checked.contains(i))
                kept << Store()->RecordTime(i);
        }
        const QString strFile = Sql()->GetFileName();

        // From the history table's context menu, as the user reaches it.
        emit Ui().mtableWidgetHistory->customContextMenuRequested(QPoint(5, 5));
        // The handler triggers the menu's first item, which removes the checked rows here.
        QCOMPARE(mMenus, QList<QMenu*>{ORPEXProbe::HistoryMenu(*mRig.window)});

        QCOMPARE(Store()->Count(), kept.size());
        QCOMPARE(mRig.window->Tables().HistoryRecords().rowCount(), kept.size());
        QCOMPARE(Rows(strFile, QStringLiteral("data")), kept.size());
        QList<double> storeTimes;
        for (int i = 0; i < Store()->Count(); ++i)
            storeTimes << Store()->RecordTime(i);
        QCOMPARE(storeTimes, kept);
        // The file's times in row order match the kept records.
        QStringList fileTimes = Column(strFile, QStringLiteral("select time from [data] order by rowid"));
        QList<double> fileKept;
        for (const QString& t : fileTimes)
            fileKept << t.toDouble();
        QCOMPARE(fileKept, kept);

        // Reopened, the file shows what the window showed.
        Sql()->CloseFile();
        Store()->Clear();
        // Reopened with the same ports seam the window uses.
        QVERIFY(StoreFile::OpenFile(*SampleData::GetInstance(), *KSql::GetInstance(), strFile, mRig.seams.ports));
        QCOMPARE(Store()->Count(), kept.size());
        QCOMPARE(Store()->RecordTime(Store()->Count() - 1), kept.last());
    }

    // ---- Context menus and About --------------------------------------------

    void contextMenus_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("marksStay");
        QTest::addColumn<QString>("menu");
        // A right-click on the tables clears the marks, while on the main chart they stay. Only
        // the history table in one-shot mode and the main chart raise a menu.
        QTest::newRow("history, normal test") << int(TestModeNormal) << "history" << false << "";
        QTest::newRow("history, one shot") << int(TestModeOneShot) << "history" << false << "history";
        QTest::newRow("statistics, one shot") << int(TestModeOneShot) << "minmax" << false << "";
        QTest::newRow("main chart") << int(TestModeNormal) << "chart" << true << "chart";
    }
    void contextMenus()
    {
        QFETCH(int, mode);
        QFETCH(QString, where);
        QFETCH(bool, marksStay);
        QFETCH(QString, menu);
        Store()->SetTestMode(EnumTestMode(mode));
        for (KCurveChart* chart : mRig.window->Charts().Charts())
            chart->setMarkLine(true, 3.0);
        QWidget* source = where == QLatin1String("history") ? static_cast<QWidget*>(Ui().mtableWidgetHistory)
                          : where == QLatin1String("minmax") ? static_cast<QWidget*>(Ui().mtableWidgetMinMax)
                                                             : static_cast<QWidget*>(Ui().mChartMain2);
        // Saved because the handler triggers the chart menu's item, which toggles it.
        const bool bAutoScale = Ui().actionAutoScaleY->isChecked();
        emit source->customContextMenuRequested(QPoint(1, 1));
        for (KCurveChart* chart : mRig.window->Charts().Charts())
            QCOMPARE(chart->markShown(), marksStay);
        QList<QMenu*> expected;
        if (menu == QLatin1String("history"))
            expected << ORPEXProbe::HistoryMenu(*mRig.window);
        else if (menu == QLatin1String("chart"))
            expected << ORPEXProbe::ChartMenu(*mRig.window);
        QCOMPARE(mMenus, expected);
        // The chart menu's one item switches the automatic Y range.
        if (menu == QLatin1String("chart")) {
            QCOMPARE(ORPEXProbe::ChartMenu(*mRig.window)->actions(), QList<QAction*>{Ui().actionAutoScaleY});
            QCOMPARE(Ui().actionAutoScaleY->isChecked(), !bAutoScale);
            // Restored for later tests.
            Ui().actionAutoScaleY->setChecked(bAutoScale);
        }
    }

    // A right-button release closes the menu without triggering the item.
    void menuRelease_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("triggered");
        QTest::newRow("right") << int(Qt::RightButton) << 0;
        QTest::newRow("left") << int(Qt::LeftButton) << 1;
    }
    void menuRelease()
    {
        QFETCH(int, button);
        QFETCH(int, triggered);
        KMenu menu;
        QAction* item = menu.addAction(QStringLiteral("item"));
        QSignalSpy spy(item, &QAction::triggered);
        menu.popup(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        const QPoint at = menu.actionGeometry(item).center();
        QTest::mouseMove(&menu, at);
        QTest::mousePress(&menu, Qt::MouseButton(button), Qt::NoModifier, at);
        // The item is made active explicitly, so only the release button decides the outcome, not
        // whether the mouse move reached the menu.
        menu.setActiveAction(item);
        QTest::mouseRelease(&menu, Qt::MouseButton(button), Qt::NoModifier, at);
        QCOMPARE(spy.count(), triggered);
        // The menu closes in both cases.
        QTRY_VERIFY_WITH_TIMEOUT(!menu.isVisible(), 20000);
    }

    void about()
    {
        mRig.window->SlotAbout();
        QCOMPARE(mDialogs, QStringList{QStringLiteral("WidgetAbout")});
        QCOMPARE(mDialogParents[0], mRig.window.get());

        // A real instance, shown so its fixed size and window buttons can be checked.
        WidgetAbout about(mRig.window.get());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.minimumSize(), about.maximumSize());
        QCOMPARE(about.layout()->sizeConstraint(), QLayout::SetFixedSize);
        const Qt::WindowFlags flags = about.windowFlags();
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
        const QSize size = about.size();
        about.resize(size + QSize(200, 100));
        QCoreApplication::processEvents();
        // The fixed size constraint refuses the larger size.
        QCOMPARE(about.size(), size);
        QTest::keyClick(&about, Qt::Key_Escape);
        QCOMPARE(about.result(), int(QDialog::Rejected));
        QVERIFY(!about.isVisible());
    }
};

// A full application object, since these tests show widgets.
QTEST_MAIN(TestOrpexFiles)
#include "tst_orpexfiles.moc"
