/*
 * Drives the main window through Qt Test and checks what it shows and what it pushes to the web
 * pages. initTestCase builds one app folder, one window, one modal handler that counts beeps, and
 * one websocket page client, and every slot shares them. Before each slot, init empties the
 * SampleData store, sets the normal test mode, clears limits, rereads the table models, resets
 * chart ranges and drains the page's queue. Slots then feed samples straight into the store
 * through Stored, call the window's update slots or emit signals, and compare widget states, chart
 * ranges and exact JSON texts. cleanupTestCase tears these down in the reverse order.
 */
#include <QtTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>

#include <memory>

#include "ActionStates.h"
#include "ChartWindow.h"
#include "CurrentValViewModel.h"
#include "HistoryTable.h"
#include "HistoryViewMinMaxModel.h"
#include "HistoryViewModel.h"
#include "KCurveChart.h"
#include "KModal.h"
#include "KSql.h"
#include "MeterSim.h"
#include "ORPEX.h"
#include "QKMarkScrollBar.h"
#include "QtuHttpWebSocket.h"
#include "RowWindowModel.h"
#include "StoreFile.h"
#include "SampleData.h"
#include "TestLinkTimeouts.h"
#include "TestPageClient.h"
#include "TestSupport.h"
#include "WebsocketProcess.h"

// The window's insides that these tests look at.
struct ORPEXProbe
{
    // Forwards to the window's own ApplyToolBarState with the fourth flag fixed at false.
    // ActionStates::For is called with false in that place too, so expected and shown states come
    // from the same four inputs.
    static void ApplyToolBarState(ORPEX& w, bool bPort, bool bRun, bool bFile) { w.ApplyToolBarState(bPort, bRun, bFile, false); }
};


// The window's seams with a command line that names no file (not the test
// program's own arguments).
inline WindowSeams TestSeams()
{
    // Only the arguments list is set; every other member of WindowSeams keeps its default.
    WindowSeams seams;
    seams.arguments = QStringList{QStringLiteral("test")};
    return seams;
}

namespace {

// This program's own web port (the server moves on when it is taken).
const char* const kWebPort = "3710";

// Every helper and slot goes through this one SampleData singleton, the same store the window
// reads. Samples added here are what the tables, charts and counters show.
SampleData& Store()
{
    return *SampleData::GetInstance();
}

// Adds one sample at time t. Power is passed as mV * mA / 1e6, so the defaults give 230000 * 1000
// / 1e6 = 230. Power factor 0.9 and frequency 50 are fixed, and the three energies are zero.
void Stored(double t, double mV = 230000, double mA = 1000)
{
    Store().AddSampleFromFile(t, mV, mA, mV * mA / 1e6, 0.9, 50.0, 0.0, 0.0, 0.0);
}

using Range = std::pair<double, double>;

} // namespace

// Lets QTest::addColumn<Range>, QFETCH and QCOMPARE carry the std::pair<double, double> chart
// ranges in data rows.
Q_DECLARE_METATYPE(Range)

class TestOrpexWindow : public QObject
{
    Q_OBJECT

private:
    // Lives from initTestCase to the end of the run. It is built first, before the window.
    std::unique_ptr<TestAppFolder> mApp;
    // One window for all slots, so a slot that changes something init does not reset (the energy
    // flag, the interval) must restore it itself.
    std::unique_ptr<ORPEX> mWindow;
    // Websocket client standing in for a browser page. It opens on the port the server reports in
    // initTestCase.
    std::unique_ptr<TestPageClient> mPage;
    // Raised by the KModal beep handler set in initTestCase and set back to 0 by init, so each
    // slot counts only its own beeps.
    int miBeeps = 0;

    Ui_ORPEXClass& Ui() { return mWindow->Ui(); }
    // Proxy over the history records that holds only the rows on screen. Its row 0 is the record
    // at the scroll bar's value.
    RowWindowModel& HistoryWindow() { return *mWindow->Tables().History().Window(); }

    // 1200 by 800 gives the history table a page of at least five rows, which historyTable checks.
    // A failed QVERIFY here returns only from this helper; the calling slot goes on.
    void ShowWindow()
    {
        mWindow->resize(1200, 800);
        mWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
    }

    // The record that row of the history view shows.
    int ShownRecord(int row)
    {
        // Maps a view row back to its record number through the window model's SourceRow. For
        // example, row 0 gives the scroll bar's value.
        return HistoryWindow().SourceRow(HistoryWindow().index(row, 0));
    }

    // The history view's index of record, which is on screen.
    QModelIndex IndexOfRecord(int record, int column)
    {
        // Subtracts the record number of the window's top row. With First() at 500, record 512 is
        // row 12. The result is valid only while the record is inside the window.
        return HistoryWindow().index(record - HistoryWindow().First(), column);
    }
    // Index 0 is the main chart (chartsAtStart checks it is mChartMain2), and 1 to 5 are the
    // previews.
    KCurveChart* Chart(int i) { return mWindow->Charts().Charts().at(i); }
    KCurveChart* Main() { return Chart(0); }

    // The texts the page received since the last call.
    QStringList Received()
    {
        // The lambda makes the server send the text "end" after everything pushed earlier.
        // TestPageClient::Received is given that lambda and returns the page's texts.
        return mPage->Received([] { WebsocketProcess::Instance()->SendText("end"); });
    }

    // The last "Status" message the page received.
    QString LastStatus()
    {
        // Plain substring filter on whole texts. If several Status messages arrived, only the last
        // one counts. With none, an empty string is returned and any comparison against StatusText
        // fails.
        const QStringList status = Received().filter(QStringLiteral("\"Status\""));
        return status.isEmpty() ? QString() : status.last();
    }

    // The facts and the tool bar's states for them, which the pages get to
    // apply as they are.
    static QString StatusText(bool bPort, bool bRun, bool bFile)
    {
        // Builds the exact text the window pushes, spacing and key order included, because slots
        // compare raw strings, not parsed JSON.
        QString states;
        // Uses the same ActionStates::For as the window, with the fourth flag false, so the
        // "states" object cannot drift from the tool bar.
        const ActionStates s = ActionStates::For(bPort, bRun, bFile, false);
        // Walks kMembers through pointer-to-member s.*m.field. A comma goes before every entry but
        // the first, giving for example "bNew":1,"bOpen":1.
        for (const ActionStates::Member& m : ActionStates::kMembers)
            states += QStringLiteral("%1\"%2\":%3").arg(states.isEmpty() ? "" : ",").arg(QLatin1String(m.name)).arg(int(s.*m.field));
        // "IsBusy" is written as 0 in every case, and the three facts are written as 0 or 1.
        return QStringLiteral("{\"msgType\":\"Status\", \"SerialOpenStatus\":%1, \"IsOnTest\":%2, \"FileIsOpen\":%3, \"IsBusy\":0,"
                              "\"states\":{%4}}")
            .arg(int(bPort))
            .arg(int(bRun))
            .arg(int(bFile))
            .arg(states);
    }

private slots:
    void initTestCase()
    {
        // Built before the window, which is constructed after it.
        mApp = std::make_unique<TestAppFolder>();
        // Set before the window is built. The page then connects to the port the server reports,
        // not to kWebPort, since the server may have moved to another one.
        qputenv("ORPEX_WEB_PORT", kWebPort);
        KModal::Handler handler;
        // Counts beeps instead of sounding them. statusMessage and reconnectFailureShowsRed
        // compare this count.
        handler.beep = [this] { ++miBeeps; };
        KModal::SetHandler(handler);
        mWindow = std::make_unique<ORPEX>(TestSeams());
        mPage = std::make_unique<TestPageClient>();
        // A failed connection ends initTestCase and so fails every slot.
        QVERIFY(mPage->Open(QtuHttpWebSocket::GetInstance()->Port()));
    }

    void cleanupTestCase()
    {
        // The page disconnects while the server still runs.
        mPage.reset();
        // Closes any record file a slot left open before the server stops and the window is
        // destroyed.
        KSql::GetInstance()->CloseFile();
        QtuHttpWebSocket::GetInstance()->Stop();
        mWindow.reset();
        // A default Handler is put back only after the window, whose destruction might still use
        // the counting handler, is gone.
        KModal::SetHandler(KModal::Handler{});
    }

    void init()
    {
        // Empties the shared store. Each slot starts from zero samples, whatever the slot before
        // added.
        Store().Clear();
        Store().SetTestMode(TestModeNormal);
        // Starts at index 1. Every quantity from there up to TupleCount gets a {0, 0} limit, the
        // value quantitiesShown treats as no limit.
        for (int q = 1; q < TupleCount; ++q)
            Store().SetLimit(SampleTupleIndex(q), {0.0, 0.0});
        // Models reread the emptied store. Without this a view could still hold rows of the slot
        // before.
        mWindow->Tables().RefreshModels();
        // Puts the chart windows back to the 0..60 range that chartsAtStart and other slots
        // expect.
        mWindow->ResetChartRanges();
        miBeeps = 0;
        // Empties the page's queue so each slot sees only what it pushed.
        Received(); // drop what earlier steps pushed
    }

    // ---- Tool bar ---------------------------------------------------------

    void startState()
    {
        // Nothing to save (samples are written as they come), Chinese first,
        // no About box without the company flag of "soft.xml".
        QVERIFY(!Ui().action_Save->isVisible());
        // Hidden alone would not be enough; it must also be disabled so no shortcut reaches it.
        QVERIFY(!Ui().action_Save->isEnabled());
        QVERIFY(!Ui().action_ch->isVisible());
        QVERIFY(Ui().action_en->isVisible());
        QVERIFY(!Ui().action_About->isVisible());
        QVERIFY(Ui().action_QrCode->isVisible());
    }

    void actionStates_data()
    {
        QTest::addColumn<bool>("port");
        QTest::addColumn<bool>("run");
        QTest::addColumn<bool>("file");
        // New Open SaveAs Export Print Search | Start shown, Start on, Stop shown |
        // One-shot Timer Limit Unit
        QTest::addColumn<QString>("expected");
        // Groups read: six file actions as enabled, then Start shown, Start enabled, Stop shown,
        // then four settings enabled. So "110001 100 0000" means New, Open and Search on, Start
        // shown but off, Stop hidden, all settings off.
        QTest::newRow("idle, nothing open") << false << false << false << "110001 100 0000";
        QTest::newRow("file from disk") << false << false << true << "111111 100 0011";
        // A run without a port turns everything off, Start and Stop included.
        QTest::newRow("running without port") << false << true << false << "000000 000 0000";
        QTest::newRow("running, file, no port") << false << true << true << "000000 000 0011";
        QTest::newRow("meter, no file") << true << false << false << "111111 110 1111";
        QTest::newRow("meter and file") << true << false << true << "111111 110 1111";
        // While running, Start is hidden and Stop shown, and One-shot is off while Timer, Limit
        // and Unit stay on.
        QTest::newRow("test running") << true << true << false << "000000 001 0111";
        QTest::newRow("test running with file") << true << true << true << "000000 001 0111";
        // Repeats the first row after running rows, so flags that earlier rows turned on must come
        // off again.
        QTest::newRow("back to idle") << false << false << false << "110001 100 0000";
    }
    // One function decides; the window shows exactly that and tells the pages.
    void actionStates()
    {
        QFETCH(bool, port);
        QFETCH(bool, run);
        QFETCH(bool, file);
        QFETCH(QString, expected);
        // The expected string is built from the decision function alone, before the window applies
        // anything.
        const ActionStates s = ActionStates::For(port, run, file, false);
        // Same layout as the data rows: six digits, a space, three digits, a space, four digits.
        const QString got = QStringLiteral("%1%2%3%4%5%6 %7%8%9 ")
                                .arg(int(s.bNew)).arg(int(s.bOpen)).arg(int(s.bSaveAs)).arg(int(s.bExportExcel))
                                .arg(int(s.bPrint)).arg(int(s.bSearch)).arg(int(s.bStartVisible))
                                .arg(int(s.bStartEnabled)).arg(int(s.bStopVisible))
                            + QStringLiteral("%1%2%3%4").arg(int(s.bOneShot)).arg(int(s.bTimer))
                                  .arg(int(s.bSetLimit)).arg(int(s.bSetUnit));
        QCOMPARE(got, expected);
        // Save is not in the string but must follow Save As in every row.
        QCOMPARE(s.bSave, s.bSaveAs);

        // Applies the same facts to the real window, then reads the widgets back in the same
        // layout.
        ORPEXProbe::ApplyToolBarState(*mWindow, port, run, file);
        const Ui_ORPEXClass& ui = Ui();
        const QString shown = QStringLiteral("%1%2%3%4%5%6 %7%8%9 ")
                                  .arg(int(ui.action_New->isEnabled())).arg(int(ui.action_Open->isEnabled()))
                                  .arg(int(ui.action_SaveAs->isEnabled())).arg(int(ui.action_ExportExcel->isEnabled()))
                                  .arg(int(ui.action_Print->isEnabled())).arg(int(ui.action_Search->isEnabled()))
                                  .arg(int(ui.action_Start->isVisible())).arg(int(ui.action_Start->isEnabled()))
                                  .arg(int(ui.action_Stop->isVisible()))
                              + QStringLiteral("%1%2%3%4").arg(int(ui.action_OneShot->isEnabled()))
                                    .arg(int(ui.action_Timer->isEnabled())).arg(int(ui.action_SetLimit->isEnabled()))
                                    .arg(int(ui.action_SetUnit->isEnabled()));
        QCOMPARE(shown, expected);
        // Stop's enabled state is not in the string. This line holds that it is never shown while
        // disabled.
        QVERIFY(ui.action_Stop->isEnabled() || !ui.action_Stop->isVisible());
        // Save stays hidden and out of reach in every state.
        QVERIFY(!ui.action_Save->isVisible());
        QVERIFY(!ui.action_Save->isEnabled());
        // The QR code action stays enabled in every row.
        QVERIFY(ui.action_QrCode->isEnabled());
        // Exactly one text is pushed per apply, and it equals StatusText for the same three facts.
        QCOMPARE(Received(), QStringList{StatusText(port, run, file)});
    }

    // The facts come from the running system: the meter's port and the
    // record file.
    void actionStatesFromTheSystem()
    {
        // Shortens the link timeouts before the simulated meter is connected.
        UseShortLinkTimeouts();
        MeterSim sim;
        // MeterSim provides the serial device path that ConnectDevice opens below.
        QVERIFY(sim.Start());
        sim.SetReading({230000, 1000, 200, 0.9, 50}, 1);
        int iBaud = 9600;
        QString err;
        // ConnectDevice writes its reason into err, which QVERIFY2 prints on failure.
        QVERIFY2(Store().ConnectDevice(sim.SlavePath(), ProtocolType1, iBaud, QStringLiteral("m"), err), qPrintable(err));
        // Unlike ApplyToolBarState, this reads the facts itself, from the store's port and the
        // record file.
        mWindow->UpdateToolBarState();
        QVERIFY(Ui().action_Start->isEnabled());
        QVERIFY(!Ui().action_Stop->isVisible());
        // Port open and no file gives Start enabled and Stop hidden, pushed as Status 1, 0, 0.
        QCOMPARE(LastStatus(), StatusText(true, false, false));
        // Creating the record file is the only change, so the pushed FileIsOpen flips to 1.
        QVERIFY(StoreFile::NewFile(*SampleData::GetInstance(), *KSql::GetInstance()));
        mWindow->UpdateToolBarState();
        QCOMPARE(LastStatus(), StatusText(true, false, true));
        // The record file names itself in the status bar.
        QLabel* fileName = mWindow->StatusView().Label(StatusBarView::FileName);
        QVERIFY(!fileName->isHidden());
        QVERIFY2(fileName->text().startsWith(QStringLiteral("Records_")) && fileName->text().endsWith(QStringLiteral(".ed")),
                 qPrintable(fileName->text()));
        // Closing the port alone leaves the file facts in place, which is why Save As stays
        // enabled.
        Store().CloseSerialPort();
        mWindow->UpdateToolBarState();
        QVERIFY(!Ui().action_Start->isEnabled());
        QVERIFY(Ui().action_SaveAs->isEnabled()); // the file is still open
        QCOMPARE(LastStatus(), StatusText(false, false, true));
        // Closing the file too brings the pushed state back to all zeros.
        KSql::GetInstance()->CloseFile();
        mWindow->UpdateToolBarState();
        QVERIFY(!Ui().action_SaveAs->isEnabled());
        QCOMPARE(LastStatus(), StatusText(false, false, false));
    }

    // ---- Status bar -------------------------------------------------------

    void statusMessage_data()
    {
        QTest::addColumn<int>("level");
        // With -1 the slot is called without a timeout argument, and the pushed text then carries
        // 8000.
        QTest::addColumn<int>("timeout"); // -1: the default
        QTest::addColumn<QString>("colour");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<int>("pushedTimeout");
        // Level 0 uses the default timeout, so 8000 is pushed although none was passed.
        QTest::newRow("0 black") << 0 << -1 << "black" << 0 << 8000;
        QTest::newRow("1 green") << 1 << 8000 << "green" << 0 << 8000;
        // Timeout 0 is pushed as 0.
        QTest::newRow("2 blue") << 2 << 0 << "blue" << 0 << 0;
        // Only level 3 shows red, and it is the only row that beeps.
        QTest::newRow("3 red beeps") << 3 << 3000 << "red" << 1 << 3000;
        // Levels outside 0..3, above or below, fall back to black.
        QTest::newRow("7 shows black") << 7 << 8000 << "black" << 0 << 8000;
        QTest::newRow("-1 shows black") << -1 << 8000 << "black" << 0 << 8000;
    }
    void statusMessage()
    {
        QFETCH(int, level);
        QFETCH(int, timeout);
        QFETCH(QString, colour);
        QFETCH(int, beeps);
        QFETCH(int, pushedTimeout);
        // Chinese text, HTML tags and double quotes. The status bar must keep them as given, and
        // the pushed JSON escapes only the quotes as \".
        const QString text = QStringLiteral("文件 <b>a</b> \"x\"");
        if (timeout < 0)
            mWindow->SlotStatusBarMessage(text, StatusBarMsgColor(level));
        else
            mWindow->SlotStatusBarMessage(text, StatusBarMsgColor(level), timeout);
        // The style sheet is compared as a whole string, so spacing and the 14px font size count
        // too.
        QCOMPARE(mWindow->statusBar()->styleSheet(), QStringLiteral("QStatusBar{color: %1;font-size: 14px;}").arg(colour));
        QCOMPARE(mWindow->statusBar()->currentMessage(), text);
        QCOMPARE(miBeeps, beeps);
        // The level goes out as a number under "color" and the timeout as "timeoutMs". The whole
        // text must match, key order included.
        QCOMPARE(Received(),
                 QStringList{QStringLiteral("{\"msgType\":\"statusBarMsg\", \"msg\":\"文件 <b>a</b> \\\"x\\\"\", "
                                            "\"color\":%1, \"timeoutMs\":%2}")
                                 .arg(level)
                                 .arg(pushedTimeout)});
    }

    void statusMessageTimeout()
    {
        // A 50 ms message must be shown at once and cleared later.
        mWindow->SlotStatusBarMessage(QStringLiteral("short"), MsgColorGreen, 50);
        QCOMPARE(mWindow->statusBar()->currentMessage(), QStringLiteral("short"));
        // Waits up to 20 s for the clear, to allow for slow event loops.
        QTRY_COMPARE_WITH_TIMEOUT(mWindow->statusBar()->currentMessage(), QString(), 20000);
        // 0 keeps the message until the next one.
        mWindow->SlotStatusBarMessage(QStringLiteral("kept"), MsgColorBlue, 0);
        QTest::qWait(200);
        QCOMPARE(mWindow->statusBar()->currentMessage(), QStringLiteral("kept"));
        // Called with text only, a new message replaces one that was given timeout 0.
        mWindow->SlotStatusBarMessage(QStringLiteral("next"));
        QCOMPARE(mWindow->statusBar()->currentMessage(), QStringLiteral("next"));
    }

    void statusLabelsOrder()
    {
        // Wider than ShowWindow so that all 17 labels fit side by side.
        mWindow->resize(1600, 800);
        mWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
        const QList<QLabel*> labels = mWindow->StatusView().LabelsOnScreen();
        // 17 labels: data labels at even indices and "|" separators at the odd ones, which gives 9
        // and 8.
        QCOMPARE(labels.size(), 17);
        for (QLabel* label : labels) {
            QCOMPARE(label->parentWidget(), mWindow->statusBar());
            QVERIFY(label->alignment() & Qt::AlignHCenter);
            // Shows every label, hidden ones included, so each takes a place in the layout that
            // the order check measures.
            label->show();
        }
        // Odd indices only. Both the inactive and the disabled text colour must be light gray.
        for (int i = 1; i < labels.size(); i += 2) {
            QLabel* separator = labels[i];
            QCOMPARE(separator->text(), QStringLiteral("|"));
            QCOMPARE(separator->palette().color(QPalette::Inactive, QPalette::WindowText), QColor(Qt::lightGray));
            QCOMPARE(separator->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::lightGray));
        }
        // Laid out once the status bar has had its turn.
        const auto inOrder = [&labels] {
            // Returns the first index whose label is not right of the one before, or 0 when all
            // are in order. Index 0 cannot be a failure, since the loop starts at 1.
            for (int i = 1; i < labels.size(); ++i) {
                if (labels[i - 1]->x() >= labels[i]->x())
                    return i;
            }
            return 0;
        };
        (void)QTest::qWaitFor([&] { return inOrder() == 0; }, 20000);
        QVERIFY2(inOrder() == 0, qPrintable(QString::number(inOrder())));
        mWindow->hide();
        // Hides every label but the last one after the window is hidden.
        for (int i = 0; i + 1 < labels.size(); ++i)
            labels[i]->hide();
    }

    void clock()
    {
        // Writes the current time into the clock label straight away instead of waiting for the
        // timer.
        mWindow->TimerCurrentTime();
        const QString text = mWindow->StatusView().Label(StatusBarView::Clock)->text();
        // Time parts are joined with dashes, not colons.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d$")).match(text).hasMatch(),
                 qPrintable(text));
        QCOMPARE(mWindow->StatusView().Label(StatusBarView::Clock)->toolTip(), QStringLiteral("当前时间：") + text);
    }

    void statusBarCounters()
    {
        ORPEX& w = *mWindow;
        // Zero samples: total 0, an exceed count of 0 in green #009900, the port label as plain
        // text, and no trigger labels in normal mode.
        mWindow->UpdateStatusBarInfo();
        QCOMPARE(w.StatusView().Label(StatusBarView::Total)->text(), QStringLiteral("总数：0"));
        QCOMPARE(w.StatusView().Label(StatusBarView::Total)->toolTip(), QStringLiteral("样本总数：0"));
        QVERIFY(w.StatusView().Label(StatusBarView::Exceed)->text().contains(QStringLiteral("color:#009900;\">超限制：0<")));
        QCOMPARE(w.StatusView().Label(StatusBarView::SerialPort)->text(), QStringLiteral("串口未打开"));
        QCOMPARE(w.StatusView().Label(StatusBarView::SerialPort)->textFormat(), Qt::PlainText);
        QVERIFY(!w.StatusView().Label(StatusBarView::Total)->isHidden());
        QVERIFY(w.StatusView().Label(StatusBarView::Trigger)->isHidden());
        QVERIFY(w.StatusView().Label(StatusBarView::TriggerDuration)->isHidden());

        // Upper current limit of 1500. Of the three samples below (1000, 2000, 3000), two lie
        // above it, so the exceed label turns red with 2.
        Store().SetLimit(TupleCurrent, {0, 1500});
        Stored(0, 230000, 1000);
        Stored(1, 230000, 2000);
        Stored(2, 230000, 3000);
        mWindow->UpdateStatusBarInfo();
        QCOMPARE(w.StatusView().Label(StatusBarView::Total)->text(), QStringLiteral("总数：3"));
        QCOMPARE(w.StatusView().Label(StatusBarView::Exceed)->text(),
                 QStringLiteral("<html><body><p><span style = \"color:#ff0000;\">超限制：2</span></p></body></html>"));
        QCOMPARE(w.StatusView().Label(StatusBarView::Exceed)->toolTip(), QStringLiteral("超出限制范围样本数：2"));

        // Trigger mode: trigger records are counted, the trigger labels show.
        Store().SetTestMode(TestModeTrigger);
        // In trigger mode the total counts trigger records, so one peak gives 1, although three
        // samples are stored.
        Store().AddPeakFromFile(0, 230000, 1000, 230, 0.9, 50, 0, 0, 0);
        // 1500 ms is shown as "1.5s", and 2000 ms below as "2s", with no ".0".
        Store().SetTriggerDurationTimeMs(1500);
        Store().SetTriggerCurrentMa(250);
        mWindow->UpdateStatusBarInfo();
        QCOMPARE(w.StatusView().Label(StatusBarView::Total)->text(), QStringLiteral("总数：1"));
        QVERIFY(!w.StatusView().Label(StatusBarView::Trigger)->isHidden());
        QCOMPARE(w.StatusView().Label(StatusBarView::TriggerDuration)->text(), QStringLiteral("触发持续：1.5s"));
        QCOMPARE(w.StatusView().Label(StatusBarView::TriggerDuration)->toolTip(), QStringLiteral("触发持续时间：1.5s"));
        // The expected trigger current is formatted from TriggerCurrent with the current's
        // precision, so it does not depend on how the 250 set above is converted.
        const QString current =
            QString::number(Store().TriggerCurrent(), 'f', Store().Precision(TupleCurrent));
        QCOMPARE(w.StatusView().Label(StatusBarView::Trigger)->text(),
                 QStringLiteral("触发%1：%2").arg(Store().TupleTitle(TupleCurrent, true), current));
        Store().SetTriggerDurationTimeMs(2000);
        mWindow->UpdateStatusBarInfo();
        QCOMPARE(w.StatusView().Label(StatusBarView::TriggerDuration)->text(), QStringLiteral("触发持续：2s"));
        // Back in normal mode, both trigger labels must hide again.
        Store().SetTestMode(TestModeNormal);
        mWindow->UpdateStatusBarInfo();
        QVERIFY(w.StatusView().Label(StatusBarView::Trigger)->isHidden());
        QVERIFY(w.StatusView().Label(StatusBarView::TriggerDuration)->isHidden());
    }

    // The sampling interval, in seconds as short as they go, shown only for
    // the tests that sample at it.
    void intervalLabel_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("text"); // empty: hidden
        // 5000 ms gives "5s", and 1250 ms gives "1.25s".
        QTest::newRow("normal, 5 s") << int(TestModeNormal) << 5000 << QStringLiteral("采样：5s");
        QTest::newRow("trigger, 0.5 s") << int(TestModeTrigger) << 500 << QStringLiteral("采样：0.5s");
        QTest::newRow("normal, 1.25 s") << int(TestModeNormal) << 1250 << QStringLiteral("采样：1.25s");
        // One-shot and current-sum tests hide the label whatever the interval.
        QTest::newRow("one shot") << int(TestModeOneShot) << 1000 << QString();
        QTest::newRow("current sum") << int(TestModeCurrentSum) << 1000 << QString();
    }

    void intervalLabel()
    {
        QFETCH(int, mode);
        QFETCH(int, ms);
        QFETCH(QString, text);
        Store().SetTestMode(EnumTestMode(mode));
        Store().SetIntervalTimeMs(ms);
        mWindow->UpdateIntervalLabel();
        QLabel* label = mWindow->StatusView().Label(StatusBarView::Interval);
        // Hidden exactly when the expected text is empty.
        QCOMPARE(label->isHidden(), text.isEmpty());
        if (!text.isEmpty()) {
            QCOMPARE(label->text(), text);
            // mid(3) drops the three characters of "采样：" so the tooltip repeats only the number
            // and the unit.
            QCOMPARE(label->toolTip(), QStringLiteral("采样间隔时间：") + text.mid(3));
        }
        // init does not reset the interval, so it is put back to 1000 ms here for the slots that
        // follow.
        Store().SetIntervalTimeMs(1000);
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // The name is the part after the last slash or backslash, and the tooltip keeps the full
        // path.
        QTest::newRow("slashes") << "/home/u/RecordFiles/Records_1.ed" << "Records_1.ed";
        QTest::newRow("backslashes") << "C:\\data\\x.ed" << "x.ed";
        QTest::newRow("no separator") << "plain.ed" << "plain.ed";
        // Tags in a file name must show as characters, which the PlainText check below holds.
        QTest::newRow("markup stays text") << "/tmp/<h1>big<img src=x>.ed" << "<h1>big<img src=x>.ed";
    }
    void fileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        mWindow->ShowOpenFileName(path);
        QLabel* label = mWindow->StatusView().Label(StatusBarView::FileName);
        QCOMPARE(label->text(), name);
        QCOMPARE(label->toolTip(), path);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(!label->isHidden());
    }

    // A record file that fails a test's writes is told by test control (it
    // stops the test); a device that is not reconnected is told here.
    void reconnectFailureShowsRed()
    {
        // Emits the store's signal directly, with no device involved.
        emit SampleData::GetInstance()->SignalReconnectFailed(QStringLiteral("no meter"));
        QCOMPARE(mWindow->statusBar()->currentMessage(), QStringLiteral("no meter"));
        // One beep shows the message went out at the red level, the only level that beeps in
        // statusMessage.
        QCOMPARE(miBeeps, 1);
    }

    // ---- Tables -----------------------------------------------------------

    void tablesHaveTheirModels()
    {
        // Each table's model is checked by its concrete class.
        QVERIFY(qobject_cast<CurrentValViewModel*>(Ui().mtableWidgetCurrent->model()));
        QVERIFY(qobject_cast<HistoryViewMinMaxModel*>(Ui().mtableWidgetMinMax->model()));
        // The history view holds the records on its screen, a window over them all.
        auto* window = qobject_cast<RowWindowModel*>(Ui().mtableWidgetHistory->model());
        QVERIFY(window);
        QVERIFY(qobject_cast<HistoryViewModel*>(window->sourceModel()));
        // The header table has 10 columns.
        QCOMPARE(Ui().mtableWidgetHeader->model()->columnCount(), 10);
    }

    // A current-sum test has no power, power factor or frequency: their rows
    // and columns leave all four tables and their previews leave the charts,
    // and the current sum comes in. Without energy calculation the three
    // energies leave the same way and lose their limits.
    void quantitiesShown_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("energy");
        QTest::newRow("normal, energy") << int(TestModeNormal) << true;
        QTest::newRow("normal, no energy") << int(TestModeNormal) << false;
        QTest::newRow("trigger, no energy") << int(TestModeTrigger) << false;
        QTest::newRow("current sum, energy") << int(TestModeCurrentSum) << true;
        QTest::newRow("current sum, no energy") << int(TestModeCurrentSum) << false;
    }

    void quantitiesShown()
    {
        QFETCH(int, mode);
        QFETCH(bool, energy);
        const bool bWasCalc = Store().IsCalcElectricEnergy();
        // Energy calculation is turned on before the limits are set, so the three energies get
        // limits too. Turning it off afterwards is what should clear them.
        Store().SetCalcElectricEnergy(true);
        // A non-zero limit on every quantity, so "limit kept" can be told apart from the {0, 0}
        // no-limit value.
        const std::pair<double, double> limit{1.0, 2.0};
        for (int q = TupleVoltage; q < TupleCount; ++q)
            Store().SetLimit(SampleTupleIndex(q), limit);
        Store().SetCalcElectricEnergy(energy);
        Store().SetTestMode(EnumTestMode(mode));

        const bool bSum = mode == TestModeCurrentSum;
        QList<int> desktopShown;
        for (int q = TupleVoltage; q < TupleCount; ++q) {
            // Records what the desktop shows. This list must equal the one pushed to the pages
            // below.
            if (!Ui().mtableWidgetCurrent->isRowHidden(q))
                desktopShown << q;
            bool bShown = true;
            // Power, power factor and frequency are shown unless current sum is the mode.
            if (q == TuplePower || q == TuplePowerFactor || q == TupleFrequency)
                bShown = !bSum;
            else if (q == TupleCurrentSum)
                bShown = bSum;
            else if (q >= TupleEValidEnergy && q <= TupleEInvalidEnergy)
                bShown = energy;
            const QByteArray what = "quantity " + QByteArray::number(q);
            QVERIFY2(Ui().mtableWidgetCurrent->isRowHidden(q) == !bShown, what);
            QVERIFY2(Ui().mtableWidgetHeader->isColumnHidden(q) == !bShown, what);
            // The min/max table has its columns one place to the left of the quantity index, so
            // quantity q is column q - 1.
            QVERIFY2(Ui().mtableWidgetMinMax->isColumnHidden(q - 1) == !bShown, what);
            QVERIFY2(Ui().mtableWidgetHistory->isColumnHidden(q) == !bShown, what);
            // Only a hidden energy loses its limit. Quantities hidden by the current-sum mode keep
            // theirs.
            const bool bLimitKept = bShown || q < TupleEValidEnergy || q > TupleEInvalidEnergy;
            QVERIFY2((Store().Limit(SampleTupleIndex(q)) != std::pair<double, double>{0.0, 0.0}) == bLimitKept, what);
        }
        // The previews of power and power factor, and of the energies.
        QCOMPARE(Chart(3)->graphId(), int(TuplePower));
        QCOMPARE(Chart(4)->graphId(), int(TuplePowerFactor));
        // Previews 3 and 4 hide in current-sum mode, and preview 5 (energy) hides without energy
        // calculation. Previews 1 and 2 are always shown.
        QCOMPARE(Chart(3)->isHidden(), bSum);
        QCOMPARE(Chart(4)->isHidden(), bSum);
        QCOMPARE(Chart(5)->isHidden(), !energy);
        QVERIFY(!Chart(1)->isHidden());
        QVERIFY(!Chart(2)->isHidden());
        // The pages show the same quantities: they get the window's list
        // with the mode and with the energy flag.
        Received();
        WebsocketProcess::Instance()->SendModeChanged();
        WebsocketProcess::Instance()->SendCalcElectricEnergyChanged();
        const QStringList pushed = Received();
        int iLists = 0;
        for (const QString& text : pushed) {
            const QJsonObject msg = QJsonDocument::fromJson(text.toUtf8()).object();
            // Texts without a "shown" key are skipped.
            if (!msg.contains(QStringLiteral("shown")))
                continue;
            QList<int> pageShown;
            for (const QJsonValue& q : msg.value(QStringLiteral("shown")).toArray())
                pageShown << q.toInt();
            QCOMPARE(pageShown, desktopShown);
            ++iLists;
        }
        // Exactly two pushed texts carry a "shown" list, and each equals the desktop's list.
        QCOMPARE(iLists, 2);
        // Limits are not restored here because init clears them before the next slot.
        Store().SetCalcElectricEnergy(bWasCalc);
    }

    // ---- Charts -----------------------------------------------------------

    void chartsAtStart()
    {
        // The main chart and the first preview both start on graph 1. Graph 6 is the energy graph,
        // with its own title.
        const int graphs[] = {1, 1, 2, 3, 4, 6};
        for (int i = 0; i < 6; ++i) {
            KCurveChart* chart = Chart(i);
            QCOMPARE(chart->graphId(), graphs[i]);
            // Every chart starts on the 0..60 time window that init resets to.
            QCOMPARE(chart->keyTicker()->range(), Range(0, 60));
            QVERIFY(!chart->showLegend());
            // Only the main chart draws key tick labels and value sub-ticks.
            QCOMPARE(chart->keyTicker()->tickLabels(), i == 0);
            QCOMPARE(chart->valueTicker()->subTicks(), i == 0);
            // C locale, so numbers use a dot whatever the system locale.
            QCOMPARE(chart->locale().language(), QLocale::C);
            // All charts read their data from the one SampleData instance.
            QCOMPARE(chart->graphDatas().data(), static_cast<KGraphDatasInterface*>(SampleData::GetInstance().data()));
            const QString title = graphs[i] == 6 ? QStringLiteral("电能量(kW·h)曲线")
                                                 : Store().TupleTitle(graphs[i], true) + QStringLiteral("曲线");
            QCOMPARE(chart->title(), title);
        }
        QCOMPARE(Main(), Ui().mChartMain2);
    }

    void previewClick()
    {
        // A range set on the preview beforehand must carry over to the main chart when the preview
        // is clicked.
        Chart(5)->valueTicker()->setRange({1, 2});
        emit Chart(5)->mouseLeftButtonClicked(nullptr);
        QCOMPARE(Main()->graphId(), 6);
        // The energy graph turns the main chart's legend on. Going back to graph 1 turns it off.
        QVERIFY(Main()->showLegend());
        QCOMPARE(Main()->title(), Chart(5)->title());
        QCOMPARE(Main()->valueTicker()->range(), Range(1, 2));

        // A value-range change of the main chart goes to the preview of its graph.
        Main()->valueTicker()->setRange({3, 4});
        // The range goes back to preview 5, which shows the same graph, and to no other preview.
        QCOMPARE(Chart(5)->valueTicker()->range(), Range(3, 4));
        QVERIFY(Chart(1)->valueTicker()->range() != Range(3, 4));

        emit Chart(1)->mouseLeftButtonClicked(nullptr);
        QCOMPARE(Main()->graphId(), 1);
        QVERIFY(!Main()->showLegend());

        // A click on the main chart changes nothing.
        emit Chart(0)->mouseLeftButtonClicked(nullptr);
        QCOMPARE(Main()->graphId(), 1);

        // The main chart's time window is mirrored by every preview.
        Main()->keyTicker()->setRange({10, 70});
        for (int i = 1; i < 6; ++i)
            QCOMPARE(Chart(i)->keyTicker()->range(), Range(10, 70));
    }

    // Energies are small numbers: their axis is in fixed notation with the
    // energy's decimals, never "7.5e-05", on the preview and on the main
    // chart while it shows them.
    void energyAxisInFixedNotation()
    {
        const int decimals = Store().Precision(TupleEValidEnergy);
        // The first label that is not fixed with the energy's decimals.
        const auto wrongLabel = [decimals](KCurveChart* chart) {
            chart->valueTicker()->setRange({0, 1e-4});
            chart->drawChart(QRect(0, 0, 300, 150));
            const QVector<QString> labels = chart->valueTicker()->labels();
            if (labels.size() < 3)
                return QStringLiteral("(no labels)");
            for (const QString& label : labels) {
                // A label fails if it has an exponent or fewer decimals than the energy's
                // precision. section returns an empty string for a label without a dot, so "0"
                // fails whenever the precision is above zero.
                if (label.contains(QLatin1Char('e')) || label.section(QLatin1Char('.'), 1).size() < decimals)
                    return label;
            }
            return QString();
        };
        QCOMPARE(wrongLabel(Chart(5)), QString());
        emit Chart(5)->mouseLeftButtonClicked(nullptr);
        QCOMPARE(wrongLabel(Main()), QString());
        // Back on the voltage, the main chart writes its values as before.
        emit Chart(1)->mouseLeftButtonClicked(nullptr);
        // On the voltage graph a 200..250 range must still give a plain "220".
        Main()->valueTicker()->setRange({200, 250});
        Main()->drawChart(QRect(0, 0, 300, 150));
        QVERIFY(Main()->valueTicker()->labels().contains(QStringLiteral("220")));
    }

    void scrollWindow_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<Range>("expected");
        // 200 samples, one a second, a 60-s window.
        QTest::newRow("row 100") << 99 << 180 << Range(70, 130);
        QTest::newRow("top") << 0 << 180 << Range(0, 60);
        // When the centred window would pass the newest sample (199), the newest is placed at 95 %
        // of the width: 199 - 57 = 142, so 142..202. The "bottom" row gives the same.
        QTest::newRow("window reaching the newest") << 170 << 180 << Range(142, 202);
        QTest::newRow("bottom") << 100 << 100 << Range(142, 202);
        QTest::newRow("near the top") << 20 << 180 << Range(0, 60);
        // value + 1 = 200 lies past the last row, so the direct call is skipped and the slot
        // leaves the range at 0..60.
        QTest::newRow("last row: nothing") << 199 << 300 << Range(0, 60);
    }
    void scrollWindow()
    {
        QFETCH(int, value);
        QFETCH(int, maximum);
        QFETCH(Range, expected);
        // The direct call takes the row as value + 1, 199 as the last row, and the 0..60 window.
        if (value + 1 < 200)
            QCOMPARE(ChartWindow::ForScrollPosition(value, maximum, value + 1, 199, {0, 60}), expected);

        // The same through the window's scroll-bar slot.
        for (int k = 0; k < 200; ++k)
            Stored(k);
        mWindow->SlotTableVerticalScrollBarValueChanged(value);
        if (value != maximum) // the real scroll bar's maximum differs
            QCOMPARE(Main()->keyTicker()->range(), expected);
        // A trigger test's history rows do not move the chart.
        mWindow->ResetChartRanges();
        Store().SetTestMode(TestModeTrigger);
        mWindow->SlotTableVerticalScrollBarValueChanged(value);
        QCOMPARE(Main()->keyTicker()->range(), Range(0, 60));
    }

    void follow_data()
    {
        QTest::addColumn<Range>("window");
        QTest::addColumn<double>("t");
        QTest::addColumn<Range>("expected");
        // Following starts only once t passes 95 % of the window: 0 + 0.95 * 60 = 57 stays. At 58
        // the window shifts by 58 - 57 = 1 to 1..61.
        QTest::newRow("57 s stays") << Range(0, 60) << 57.0 << Range(0, 60);
        QTest::newRow("58 s moves") << Range(0, 60) << 58.0 << Range(1, 61);
        // The same rule on a 10-s window: 9.6 - 9.5 = 0.1, which gives 0.1..10.1.
        QTest::newRow("narrow window") << Range(0, 10) << 9.6 << Range(0.1, 10.1);
        // A t before the window or past its end leaves the window alone.
        QTest::newRow("panned away") << Range(100, 160) << 20.0 << Range(100, 160);
        QTest::newRow("beyond the window") << Range(0, 60) << 75.0 << Range(0, 60);
    }
    void follow()
    {
        QFETCH(Range, window);
        QFETCH(double, t);
        QFETCH(Range, expected);
        const Range got = ChartWindow::Follow(t, window);
        // qFuzzyCompare cannot compare against zero, so both sides of the lower bound get +1 (0.1
        // vs 0.1 becomes 1.1 vs 1.1).
        QVERIFY2(qFuzzyCompare(got.first + 1, expected.first + 1) && qFuzzyCompare(got.second, expected.second),
                 qPrintable(QStringLiteral("%1 %2").arg(got.first).arg(got.second)));
    }

    // ---- One sample's view update ------------------------------------------

    void viewsFollowNewSamples_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<Range>("expected");
        // All three modes move the window the same way.
        QTest::newRow("normal") << int(TestModeNormal) << Range(1, 61);
        QTest::newRow("trigger") << int(TestModeTrigger) << Range(1, 61);
        QTest::newRow("current sum") << int(TestModeCurrentSum) << Range(1, 61);
    }
    void viewsFollowNewSamples()
    {
        QFETCH(int, mode);
        QFETCH(Range, expected);
        Store().SetTestMode(EnumTestMode(mode));
        mWindow->Tables().RefreshModels();
        // Times 0..57: the newest at 57 is exactly at 95 % of 0..60, so nothing moves yet.
        for (int k = 0; k <= 57; ++k)
            Stored(k);
        mWindow->RefreshViewsAfterSample();
        QCOMPARE(Main()->keyTicker()->range(), Range(0, 60));
        Stored(58);
        mWindow->RefreshViewsAfterSample();
        QCOMPARE(Main()->keyTicker()->range(), expected);
        // A preview mirrors the main chart's move.
        QCOMPARE(Chart(3)->keyTicker()->range(), expected);
        // In trigger mode only peaks fill the history, and none were added, so it stays empty
        // while the other modes show all 59 samples.
        QCOMPARE(mWindow->Tables().HistoryRecords().rowCount(), mode == TestModeTrigger ? 0 : 59);
    }

    void historyFollowsOnlyAtItsBottom()
    {
        ShowWindow();
        for (int k = 0; k < 300; ++k)
            Stored(k);
        // After one refresh the history scroll bar stands at its maximum, and the chart puts the
        // newest sample 299 at 95 %: 299 - 57 = 242.
        mWindow->RefreshViewsAfterSample();
        QScrollBar* bar = Ui().mHistoryScrollBar;
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(Main()->keyTicker()->range(), Range(242, 302)); // the newest at 95 %

        // Scrolled up by the user: new samples leave table and chart alone.
        bar->setValue(99);
        QCOMPARE(Main()->keyTicker()->range(), Range(70, 130));
        Stored(300);
        mWindow->RefreshViewsAfterSample();
        // While away from the bottom, a new sample moves neither the bar nor the chart.
        QCOMPARE(bar->value(), 99);
        QCOMPARE(Main()->keyTicker()->range(), Range(70, 130));

        // Back at the bottom it follows again.
        bar->setValue(bar->maximum());
        Stored(301);
        mWindow->RefreshViewsAfterSample();
        QCOMPARE(bar->value(), bar->maximum());
        // Back at the bottom, the newest 301 gives 301 - 57 = 244, so 244..304.
        QCOMPARE(Main()->keyTicker()->range(), Range(244, 304));
        mWindow->hide();
    }

    // Standing at its bottom, the history shows the newest row, its row
    // number included, however many rows came before and however many arrive
    // at once; any row can still be scrolled to and clicked.
    void historyFollowsNewestRow_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("added");
        QTest::newRow("fits, one") << 3 << 1;
        // Starts with all rows fitting and then adds more than a page, so the view must switch
        // from fitting to scrolling while following.
        QTest::newRow("fits, then overflows") << 5 << 30;
        QTest::newRow("300, one") << 300 << 1;
        // 100000 rows, so following must not depend on how many records the history holds.
        QTest::newRow("100k, one") << 100000 << 1;
        QTest::newRow("100k, three") << 100000 << 3;
    }
    void historyFollowsNewestRow()
    {
        QFETCH(int, stored);
        QFETCH(int, added);
        ShowWindow();
        for (int k = 0; k < stored; ++k)
            Stored(k);
        mWindow->Tables().RefreshModels();
        mWindow->Tables().History().ScrollToBottom();
        QCoreApplication::processEvents();
        QTableView* view = Ui().mtableWidgetHistory;
        QScrollBar* bar = Ui().mHistoryScrollBar;
        // Two rounds, so following the bottom also holds after it has followed once.
        for (int round = 0; round < 2; ++round) {
            const int first = Store().Count();
            for (int k = 0; k < added; ++k)
                Stored(first + k);
            mWindow->RefreshViewsAfterSample();
            QCoreApplication::processEvents();
            const int last = Store().Count() - 1;
            QCOMPARE(mWindow->Tables().HistoryRecords().rowCount(), last + 1);
            QCOMPARE(bar->value(), bar->maximum());
            // The scroll bar's value is the record in the top row.
            QCOMPARE(ShownRecord(0), bar->value());
            // rowAt returns -1 when no row reaches the viewport's last pixel. That happens when
            // all rows fit, and then the last model row is the bottom one.
            const int row = view->rowAt(view->viewport()->height() - 1);
            const int bottom = row >= 0 ? row : view->model()->rowCount() - 1; // all fit
            QCOMPARE(ShownRecord(bottom), last);
            const QRect cell = view->visualRect(view->model()->index(bottom, 0));
            // The newest row's cell must lie wholly inside the viewport, not cut by the lower
            // edge.
            QVERIFY(view->viewport()->rect().contains(cell));
            // Row headers count from 1, so the last record shows last + 1.
            QCOMPARE(view->model()->headerData(bottom, Qt::Vertical).toInt(), last + 1);
            QCOMPARE(view->verticalHeader()->logicalIndexAt(cell.center().y()), bottom);
        }

        // A row far up is brought into view, and a click on it marks its time.
        const int record = Store().Count() / 2;
        mWindow->Tables().History().ScrollTo(record);
        QCoreApplication::processEvents();
        const QModelIndex index = IndexOfRecord(record, 1);
        const QRect cell = view->visualRect(index);
        QVERIFY(view->viewport()->rect().contains(cell));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        const Range range = Main()->keyTicker()->range();
        // Stored(k) puts record k at time k, so the marked window must contain the record's number
        // as a time.
        QVERIFY2(range.first <= record && record <= range.second,
                 qPrintable(QStringLiteral("%1 %2").arg(range.first).arg(range.second)));
        mWindow->hide();
    }

    // The history table as a table of every record, whichever part of them
    // is on screen: the scroll bar's value is the record in the top row, the
    // rows show the records from there with their numbers, stripes alternate
    // by record, a click marks the record's time (normal and trigger tests),
    // a check mark goes to the record (single shots), and the scroll bar
    // marks a violation at its record's height over all records.
    void historyTable_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("scroll");
        QTest::newRow("normal, all fit") << int(TestModeNormal) << 5 << "top";
        QTest::newRow("normal, top") << int(TestModeNormal) << 1000 << "top";
        QTest::newRow("normal, odd row") << int(TestModeNormal) << 1000 << "middle";
        QTest::newRow("normal, bottom") << int(TestModeNormal) << 1000 << "bottom";
        QTest::newRow("single shot, odd row") << int(TestModeOneShot) << 1000 << "middle";
        QTest::newRow("trigger, odd row") << int(TestModeTrigger) << 200 << "middle";
        QTest::newRow("current sum, bottom") << int(TestModeCurrentSum) << 1000 << "bottom";
    }
    void historyTable()
    {
        QFETCH(int, mode);
        QFETCH(int, records);
        QFETCH(QString, scroll);
        const bool bTrigger = mode == TestModeTrigger;
        Store().SetTestMode(EnumTestMode(mode));
        Store().SetLimit(TupleVoltage, {220000.0, 240000.0});
        // Three quarters of the way down. With 1000 records, record 750 gets 250000, above the
        // 240000 upper limit.
        const int violating = records * 3 / 4;
        for (int k = 0; k < records; ++k) {
            // Samples come half a second apart. In trigger mode each sample is paired with a peak
            // at k * 2 s.
            Stored(k * 0.5, k == violating ? 250000 : 230000);
            if (bTrigger)
                Store().AddPeakFromFile(k * 2.0, 230000, 500, 110, 0.9, 50, 0, 0, 0);
        }
        ShowWindow();
        mWindow->Tables().RefreshModels();
        HistoryTable& history = mWindow->Tables().History();
        QTableView* view = Ui().mtableWidgetHistory;
        QScrollBar* bar = Ui().mHistoryScrollBar;
        if (scroll == QLatin1String("middle"))
            bar->setValue(records / 2 + 1);
        else if (scroll == QLatin1String("bottom"))
            history.ScrollToBottom();
        QCoreApplication::processEvents();
        const int page = history.PageRows();
        QVERIFY(page >= 5);
        const int top = bar->value();
        // The top record is 0, the set middle value, or records - page at the bottom.
        QCOMPARE(top, scroll == QLatin1String("top") ? 0 : scroll == QLatin1String("middle") ? records / 2 + 1
                                                                                             : records - page);
        // The range plus one page spans all records, or one page when fewer records than that
        // exist. With 5 records the sum is the page size.
        QCOMPARE(bar->maximum() + bar->pageStep(), std::max(records, page));

        // The rows on screen, from the top one.
        const int shown = std::min(page, records - top);
        // The view's top-left pixel belongs to the top record.
        QCOMPARE(history.RecordOf(view->indexAt(QPoint(1, 1))), top);
        const QAbstractItemModel& all = mWindow->Tables().HistoryRecords();
        for (int r = 0; r < shown; ++r) {
            const QModelIndex index = view->model()->index(r, 0);
            QVERIFY(view->viewport()->rect().contains(view->visualRect(index)));
            // Each window row shows the same text as the full model's row at top + r, with a
            // 1-based header.
            QCOMPARE(index.data().toString(), all.index(top + r, 0).data().toString());
            QCOMPARE(view->model()->headerData(r, Qt::Vertical).toInt(), top + r + 1);
        }

        // Stripes by record.
        const QImage image = view->viewport()->grab().toImage();
        for (int r = 0; r < 2; ++r) {
            const QRect cell = view->visualRect(view->model()->index(r, 2));
            // Odd records get AlternateBase and even ones Base, so the stripes follow the record
            // number, not the window row.
            const QPalette::ColorRole role = (top + r) % 2 ? QPalette::AlternateBase : QPalette::Base;
            // A pixel two in from the cell's left edge is taken to avoid the grid line.
            QCOMPARE(QColor(image.pixel(cell.left() + 2, cell.center().y())), view->palette().color(role));
        }

        // The violation's mark, at its record's height over all records.
        if (!bTrigger) {
            const QRect groove = Ui().mHistoryScrollBar->grooveRect();
            // The mark's height over all records. For example, record 750 of 1000 in a 600-pixel
            // groove sits 450 pixels below the groove's top.
            const int y = groove.top() + int(violating * groove.height() / double(std::max(records, page)));
            QCOMPARE(Ui().mHistoryScrollBar->markRows(Store()), QVector<int>{y});
        }

        // A click on a row.
        const int r = std::min(3, shown - 1);
        // Marks are hidden first, so a mark shown after the click comes from the click.
        mWindow->Charts().HideMarkLines();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(r, 1)).center());
        QCOMPARE(history.RecordOf(view->currentIndex()), top + r);
        // Only normal and trigger tests mark a time. The second RecordTime argument is false for
        // trigger tests.
        const bool bMarks = mode == TestModeNormal || bTrigger;
        QCOMPARE(Main()->markShown(), bMarks);
        if (bMarks)
            QCOMPARE(Main()->markKey(), Store().RecordTime(top + r, !bTrigger));

        // Its check mark, in single shots.
        if (mode == TestModeOneShot) {
            // Column 0 holds the check box, and Space toggles it.
            view->setCurrentIndex(view->model()->index(r, 0)); // the check box's column
            QTest::keyClick(view, Qt::Key_Space);
            // Exactly the clicked record is checked, and no other record in the whole store.
            for (int k = 0; k < records; ++k)
                QVERIFY2(Store().IsChecked(k) == (k == top + r), qPrintable(QString::number(k)));
        }
        mWindow->hide();
    }

    // The keys and the wheel move through all records; the current row
    // stays with its record while the window moves, and a row the view
    // scrolls to by itself (one cut by the lower edge) moves the window.
    void historyKeysAndWheel()
    {
        for (int k = 0; k < 1000; ++k)
            Stored(k);
        ShowWindow();
        mWindow->Tables().RefreshModels();
        HistoryTable& history = mWindow->Tables().History();
        QTableView* view = Ui().mtableWidgetHistory;
        QScrollBar* bar = Ui().mHistoryScrollBar;
        bar->setValue(0);
        QCoreApplication::processEvents();
        const int page = history.PageRows();
        // The record of the current index, through the history's RecordOf.
        const auto current = [&] { return history.RecordOf(view->currentIndex()); };

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 1)).center());
        QCOMPARE(current(), 2);
        for (int k = 0; k < page; ++k)
            QTest::keyClick(view, Qt::Key_Down);
        // page Down presses from record 2 reach 2 + page. Kept as the last whole row, that puts 2
        // + page - (page - 1) = 3 at the top.
        QCOMPARE(current(), 2 + page);
        QCOMPARE(bar->value(), 3); // the current row is the last whole one
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(current(), 999);
        QCOMPARE(bar->value(), bar->maximum());
        // Nothing below the last record: it stays current.
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown}) {
            QTest::keyClick(view, key);
            QCOMPARE(current(), 999);
            QCOMPARE(bar->value(), bar->maximum());
        }
        QTest::keyClick(view, Qt::Key_PageUp);
        // PageUp from 999 moves both the current record and the top row up by one page.
        QCOMPARE(current(), 999 - page);
        QCOMPARE(bar->value(), 999 - page);
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(current(), 0);
        QCOMPARE(bar->value(), 0);
        // Up at record 0 stays at 0.
        QTest::keyClick(view, Qt::Key_Up);
        QCOMPARE(current(), 0);

        // The wheel: three rows a notch; the current row goes with its record.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(5, 1)).center());
        // A -120 vertical angle delta is one notch downward.
        QWheelEvent wheel(QPointF(10, 10), QPointF(view->viewport()->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &wheel);
        // The bar moves by QApplication::wheelScrollLines, which is 3 unless the platform sets
        // otherwise.
        QCOMPARE(bar->value(), QApplication::wheelScrollLines());
        // Record 5 stays current and selected, now on a higher window row.
        QCOMPARE(current(), 5);
        QCOMPARE(view->selectionModel()->selectedRows().value(0).row(), view->currentIndex().row());
        // With record 5 out of the window, there is neither a current index nor a selection.
        bar->setValue(100);
        QVERIFY(!view->currentIndex().isValid());
        QVERIFY(view->selectionModel()->selectedRows().isEmpty());
        // Scrolling back to 3 brings record 5 back as current.
        bar->setValue(3);
        QCOMPARE(current(), 5);

        // The row below the last whole one, made current: the view scrolls
        // to it, and the window moves by one record instead.
        view->setCurrentIndex(view->model()->index(page, 1));
        QCOMPARE(bar->value(), 4);
        // The top is now 4, so row page - 1 holds record 4 + page - 1 = 3 + page.
        QCOMPARE(current(), 3 + page);
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        QVERIFY(view->viewport()->rect().contains(view->visualRect(view->currentIndex())));

        // The table read again (another record file): no record of the one
        // before comes back as current, wherever the window goes.
        mWindow->Tables().RefreshModels();
        QVERIFY(!view->currentIndex().isValid());
        bar->setValue(0);
        QVERIFY(!view->currentIndex().isValid());
        mWindow->hide();
    }

    void autoScaleY()
    {
        // Voltages 230000 to 230900, far outside the 0..1 range set below.
        for (int k = 0; k < 10; ++k)
            Stored(k, 230000 + k * 100);
        Ui().actionAutoScaleY->setChecked(false);
        Chart(2)->valueTicker()->setRange({0, 1});
        mWindow->RefreshViewsAfterSample();
        // With auto-scale off, a refresh keeps the range set by hand.
        QCOMPARE(Chart(2)->valueTicker()->range(), Range(0, 1));
        Ui().actionAutoScaleY->setChecked(true);
        mWindow->RefreshViewsAfterSample();
        // With auto-scale on, the same refresh replaces it.
        QVERIFY(Chart(2)->valueTicker()->range() != Range(0, 1));
    }
};

// Creates the application object and runs every private slot in declaration order, with init
// before each slot.
QTEST_MAIN(TestOrpexWindow)
#include "tst_orpexwindow.moc"
