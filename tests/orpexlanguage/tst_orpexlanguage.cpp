/*
 * Checks the window's switch between Chinese and English, across its texts, dialogs, status bar,
 * stored setting and web pages. One window and one web page client are built in initTestCase and
 * live through every test slot, after the stored language index was set to 1. Qt runs the slots in
 * their declared order, and each starts in the language the one before left. startsInEnglish must
 * therefore run before any switch, and negativeIndex relies on countDownTipFollowsLanguage ending
 * in Chinese. A switch is checked three ways: by ShownTexts against Chinese() or English(), by the
 * single "languageChange" push the page receives, and by the index StoreSettings reads back.
 */
#include <QtTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTranslator>

#include <memory>

#include "HistoryViewMinMaxModel.h"
#include "KCurveChart.h"
#include "KModal.h"
#include "KSql.h"
#include "ORPEX.h"
#include "OrpexResources.h"
#include "PageAddress.h"
#include "QtKSerialPort.h"
#include "QtuHttpWebSocket.h"
#include "SampleData.h"
#include "StoreSettings.h"
#include "TestPageClient.h"
#include "TestSupport.h"
#include "WebsocketProcess.h"
#include "WidgetLimit.h"
#include "WidgetQrcode.h"
#include "WidgetSearchDevice.h"

// The window's insides that these tests look at.
struct ORPEXProbe
{
    // Gives the tests the dialog held by the window's mAddress, so they can read its title and set
    // its texts.
    static WidgetQrcode* Qrcode(ORPEX& w) { return w.mAddress->Dialog(); }
};


// The settings files as the window reads and writes them.
inline StoreSettings& TestSettings()
{
    // A function-local static, built on the first call over the SampleData singleton. The tests
    // and the dialogs built in ShownTexts share it, and it outlives every window.
    static StoreSettings settings(*SampleData::GetInstance());
    return settings;
}


// The window's seams with a command line that names no file (not the test
// program's own arguments).
inline WindowSeams TestSeams()
{
    WindowSeams seams;
    seams.arguments = QStringList{QStringLiteral("test")};
    return seams;
}

namespace {

// This program's own web port (the server moves on when it is taken).
const char* const kWebPort = "3780";

// Shorthand for the SampleData singleton, which the window, the dialogs and the tests share.
SampleData& Store()
{
    return *SampleData::GetInstance();
}

} // namespace

class TestOrpexLanguage : public QObject
{
    Q_OBJECT

private:
    // Created first in initTestCase, before the settings are written and the window is built.
    std::unique_ptr<TestAppFolder> mApp;
    std::unique_ptr<ORPEX> mWindow;
    // Connected to the window's web server, so each test can read what the server pushed to its
    // pages.
    std::unique_ptr<TestPageClient> mPage;

    Ui_ORPEXClass& Ui() { return mWindow->Ui(); }

    // Hands the page client a callback that sends the text "end" through WebsocketProcess, and
    // returns what the client received. Switch calls it once before switching and drops the
    // result, so the next call holds only the switch's own pushes.
    QStringList Received()
    {
        return mPage->Received([] { WebsocketProcess::Instance()->SendText("end"); });
    }

    QString HeaderTitle(int column)
    {
        return Ui().mtableWidgetHeader->model()->headerData(column, Qt::Horizontal).toString();
    }

    QString MinMaxRowLabel(int row)
    {
        return Ui().mtableWidgetMinMax->model()->headerData(row, Qt::Vertical).toString();
    }

    // The texts that follow the language, in the order of the rows below.
    QStringList ShownTexts()
    {
        // The dialogs below are built anew on each call and destroyed at return, so their titles
        // come from the language in force at the time of the call.
        const QVector<KCurveChart*>& charts = mWindow->Charts().Charts();
        WidgetLimit limit(SampleData::GetInstance(), TestSettings(), mWindow.get());
        WidgetSearchDevice search(
            DeviceSearchParts{SampleData::GetInstance(), &TestSettings(), KSql::GetInstance(), &QtKSerialPort::AvailablePorts},
            mWindow.get(), false);
        // Arming a nonzero count-down puts a message in the status bar, which is read here.
        // Setting the count-down back to zero leaves none armed for later tests.
        mWindow->SetCountDown({0, 0, 1, 0});
        const QString strMessage = Ui().statusBar->currentMessage();
        mWindow->SetCountDown({0, 0, 0, 0});
        // A button Qt names itself, as in message boxes and file choosers.
        QDialogButtonBox qtButtons(QDialogButtonBox::Cancel);
        // The order must match Chinese() and English() item by item. The tool bar's title is
        // "toolBar" in both languages.
        return {mWindow->windowTitle(),
                Ui().action_New->iconText(),
                Ui().action_Start->toolTip(),
                Ui().toolBar->windowTitle(),
                HeaderTitle(TupleVoltage),
                MinMaxRowLabel(0),
                charts.first()->title(),
                charts.last()->title(),
                limit.windowTitle(),
                search.windowTitle(),
                ORPEXProbe::Qrcode(*mWindow)->windowTitle(),
                strMessage,
                mWindow->StatusView().Label(StatusBarView::SerialPort)->text(),
                Store().DeviceConfigs().value(0).strDisplayName,
                qtButtons.button(QDialogButtonBox::Cancel)->text()};
    }

    static QStringList Chinese()
    {
        return {QStringLiteral("ORPEX 电参数测试记录仪"),
                QStringLiteral("新建"),
                QStringLiteral("<html><head/><body><p>开始测试</p></body></html>"),
                QStringLiteral("toolBar"),
                QStringLiteral("电压(V)"),
                QStringLiteral("最小值"),
                QStringLiteral("电压(V)曲线"),
                QStringLiteral("电能量(kW·h)曲线"),
                QStringLiteral("限制范围"),
                QStringLiteral("搜索设备"),
                QStringLiteral("二维码"),
                QStringLiteral("定时器设置成功"),
                QStringLiteral("串口未打开"),
                QStringLiteral("功率计 类型1"),
                QStringLiteral("取消")};
    }

    static QStringList English()
    {
        return {QStringLiteral("ORPEX Electrical Parameter Recorder"),
                QStringLiteral("new"),
                QStringLiteral("<html><head/><body><p>start the test</p></body></html>"),
                QStringLiteral("toolBar"),
                QStringLiteral("Voltage(V)"),
                QStringLiteral("Minimum"),
                QStringLiteral("Voltage(V)curve"),
                QStringLiteral("Electrical energy (kW·h)curve"),
                QStringLiteral("limits"),
                QStringLiteral("Search Device"),
                QStringLiteral("Qr Code"),
                QStringLiteral("Timer set successfully"),
                QStringLiteral("serial port unopen"),
                QStringLiteral("Power meter type 1"),
                QStringLiteral("Cancel")};
    }

    void VerifyLanguage(bool bEnglish)
    {
        QCOMPARE(ShownTexts(), bEnglish ? English() : Chinese());
        // Only the action that switches to the other language is shown: action_ch in English,
        // action_en in Chinese.
        QCOMPARE(Ui().action_ch->isVisible(), bEnglish);
        QCOMPARE(Ui().action_en->isVisible(), !bEnglish);
    }

    // The pages' "languageChange": the index, and the reasons of the number
    // checks in the language now in force.
    static void VerifyLanguagePush(const QStringList& pushed, int index, bool bEnglish)
    {
        // Each switch pushes exactly one "languageChange" message.
        QCOMPARE(pushed.size(), 1);
        const QJsonObject msg = QJsonDocument::fromJson(pushed.first().toUtf8()).object();
        QCOMPARE(msg.value(QStringLiteral("languageIndex")).toInt(), index);
        const QJsonObject reasons = msg.value(QStringLiteral("reasons")).toObject();
        QCOMPARE(reasons.value(QStringLiteral("notNumber")).toString(),
                 bEnglish ? QStringLiteral("Enter a number") : QStringLiteral("请输入数值"));
        // The reason text is compared at index 4 of the RowsPerPage array under "ranges".
        QCOMPARE(msg.value(QStringLiteral("ranges")).toObject().value(QStringLiteral("RowsPerPage")).toArray().at(4)
                     .toString(),
                 bEnglish ? QStringLiteral("Enter a value in the range 1 - 10000")
                          : QStringLiteral("请输入 1 - 10000 范围内的数值"));
    }

    // Drains older pushes, switches, then checks the push, the stored index and the shown texts,
    // in that order.
    void Switch(int index, bool bEnglishAfter)
    {
        Received();
        mWindow->SlotLanguageChanged(index);
        VerifyLanguagePush(Received().filter(QStringLiteral("languageChange")), index, bEnglishAfter);
        QCOMPARE(TestSettings().ReadLanguageIndex(), index);
        VerifyLanguage(bEnglishAfter);
    }

private slots:
    void initTestCase()
    {
        mApp = std::make_unique<TestAppFolder>();
        qputenv("ORPEX_WEB_PORT", kWebPort);
        KModal::SetHandler(KModal::Handler{});
        // The last run ended in English.
        TestSettings().SaveLanguageIndex(1);
        // Built only after index 1 is saved, so the window reads it as it starts.
        mWindow = std::make_unique<ORPEX>(TestSeams());
        mPage = std::make_unique<TestPageClient>();
        // Uses the port the server actually listens on, which may differ from kWebPort when that
        // port is taken.
        QVERIFY(mPage->Open(QtuHttpWebSocket::GetInstance()->Port()));
    }

    void cleanupTestCase()
    {
        // The page client closes before the server stops, and the window is destroyed last.
        mPage.reset();
        KSql::GetInstance()->CloseFile();
        QtuHttpWebSocket::GetInstance()->Stop();
        mWindow.reset();
    }

    void compiledTranslation_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("english");
        // Each row pairs the context a text is translated in with its source text, and the result
        // must match exactly: uppercase tags in the first row, and an unchanged text for "stays
        // Chinese".
        QTest::newRow("form tip") << "ORPEXClass" << "<html><head/><body><p>新建一个文件</p></body></html>"
                                  << "<HTML><HEAD/><BODY><P>create a new file</P></BODY></HTML>";
        QTest::newRow("stays Chinese") << "ORPEXClass" << "切换中文" << "切换中文";
        QTest::newRow("window") << "ORPEX" << "单次测试将会从记录文件中删除当前测试的%1个样本，是否继续？"
                                << "A single shot will delete the %1 samples of the current test from the record file. Do you want to continue?";
        QTest::newRow("quantity") << "QObject" << "视在电量" << "Apparent energy";
        QTest::newRow("store") << "SampleData" << "%d天 %02d:%02d:%02d.%03d" << "%d d %02d:%02d:%02d.%03d";
        QTest::newRow("record file") << "KSql" << "不支持版本[%1]的文件格式" << "Version [%1] file format is not supported";
        QTest::newRow("serial port") << "QtKSerialPort" << "波特率设置错误，错误码：%1" << "Baud rate setting error, error code: %1";
        QTest::newRow("chart") << "KCurveChart" << "标题标题" << "Chart Title";
        QTest::newRow("statistics") << "HistoryViewMinMaxModel" << "%1%2：%3\n时间：%4" << "%1%2：%3\nTime: %4";
        QTest::newRow("dialog") << "WidgetStartTest" << "yy天 HH:mm:ss" << "yy 'd' HH:mm:ss";
        QTest::newRow("other dialog") << "WidgetCountDownTimer" << "yy天 HH:mm:ss" << "yy 'd' HH:mm:ss";
        QTest::newRow("unit dialog") << "WidgetUnit" << "自动" << "Auto";
        QTest::newRow("print dialog") << "WidgetPrintSet" << "打印设置" << "Print Setting";
    }

    // The compiled-in translation holds the texts exactly as given.
    void compiledTranslation()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, english);
        OrpexResources::Init();
        QTranslator translator;
        // The translator is loaded but never installed, so the lookup leaves the window's language
        // untouched.
        QVERIFY(translator.load(QStringLiteral(":/orpex_en.qm")));
        QCOMPARE(translator.translate(context.toUtf8().constData(), source.toUtf8().constData()), english);
    }

    // "languageIndex.xml" held 1: the window came up in English.
    void startsInEnglish()
    {
        // Needs no earlier switch: the window read index 1 when initTestCase built it.
        VerifyLanguage(true);
    }

    void switchBackAndForth()
    {
        // The first switch goes from the English start to Chinese.
        Switch(0, false);
        Switch(1, true);
        // Twice in a row stays English; one switch back is Chinese again.
        Switch(1, true);
        Switch(0, false);
    }

    void toolBarActions()
    {
        Received();
        // After switching to English, action_ch is shown and keeps its Chinese icon text.
        Ui().action_en->trigger();
        QCOMPARE(TestSettings().ReadLanguageIndex(), 1);
        QVERIFY(Ui().action_ch->isVisible());
        QCOMPARE(Ui().action_ch->iconText(), QStringLiteral("切换中文"));
        Ui().action_ch->trigger();
        QCOMPARE(TestSettings().ReadLanguageIndex(), 0);
        QVERIFY(Ui().action_en->isVisible());
        // Exactly two pushes, one per trigger, because the Received() call above emptied the
        // earlier ones.
        QCOMPARE(Received().filter(QStringLiteral("languageChange")).size(), 2);
    }

    // An index other than 0 and 1 changes no translation but re-applies,
    // pushes and stores it; the next start is Chinese.
    void otherIndex()
    {
        // Starting in English shows that index 2 leaves the English texts in place.
        Switch(1, true);
        Received();
        mWindow->SlotLanguageChanged(2);
        VerifyLanguagePush(Received().filter(QStringLiteral("languageChange")), 2, true);
        QCOMPARE(TestSettings().ReadLanguageIndex(), 2);
        QVERIFY(Ui().action_ch->isVisible());
        QVERIFY(!Ui().action_en->isVisible());
        QCOMPARE(mWindow->windowTitle(), QStringLiteral("ORPEX Electrical Parameter Recorder"));
        // Ends in Chinese for the next tests.
        Switch(0, false);
    }

    // The QR-code dialog lives as long as the window: it follows the switch
    // and keeps the address and code it shows.
    void qrDialogKeepsItsTexts()
    {
        WidgetQrcode* dialog = ORPEXProbe::Qrcode(*mWindow);
        // The address and code set before the switches must survive both of them unchanged.
        dialog->SetAddrAndQrcode(QStringLiteral("<a href=\"x\">x</a>"), QStringLiteral("<p>code</p>"));
        Switch(1, true);
        QCOMPARE(dialog->AddrHtml(), QStringLiteral("<a href=\"x\">x</a>"));
        QCOMPARE(dialog->QrHtml(), QStringLiteral("<p>code</p>"));
        Switch(0, false);
        QCOMPARE(dialog->AddrHtml(), QStringLiteral("<a href=\"x\">x</a>"));
    }

    // An armed count-down's tip changes with the language at once, not only
    // at the next count-down.
    void countDownTipFollowsLanguage()
    {
        Switch(0, false);
        // Arms a count-down so its label carries a tool tip to follow.
        mWindow->SetCountDown({0, 0, 5, 0});
        QLabel* label = mWindow->StatusView().Label(StatusBarView::CountDown);
        QCOMPARE(label->toolTip(), QStringLiteral("定时器"));
        mWindow->SlotLanguageChanged(1);
        QCOMPARE(label->toolTip(), QStringLiteral("The timer"));
        mWindow->SlotLanguageChanged(0);
        QCOMPARE(label->toolTip(), QStringLiteral("定时器"));
        // Disarms the count-down so it does not carry over into later tests.
        mWindow->SetCountDown({0, 0, 0, 0});
    }

    // A negative index does nothing at all.
    void negativeIndex()
    {
        Received();
        mWindow->SlotLanguageChanged(-1);
        // The stored index is still the 0 that countDownTipFollowsLanguage left.
        QCOMPARE(TestSettings().ReadLanguageIndex(), 0);
        QVERIFY(Ui().action_en->isVisible());
        // No "languageChange" push is made for a negative index.
        QCOMPARE(Received().filter(QStringLiteral("languageChange")), QStringList{});
    }
};

QTEST_MAIN(TestOrpexLanguage)
#include "tst_orpexlanguage.moc"
