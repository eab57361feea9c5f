#include <QtTest>
#include <QAction>
#include <QSplitter>
#include <QTableView>
#include <QHeaderView>
#include <QToolBar>

#include "KCurveChart.h"
#include "ORPEX.h"
#include "QCustomPlotEx.h"
#include "SampleData.h"
#include "TestSupport.h"


// The window's seams with a command line that names no file (not the test
// program's own arguments).
inline WindowSeams TestSeams()
{
    WindowSeams seams;
    seams.arguments = QStringList{QStringLiteral("test")};
    return seams;
}

namespace {

QString Tip(const QString& text)
{
    return QStringLiteral("<html><head/><body><p>") + text + QStringLiteral("</p></body></html>");
}

// Pixels of an icon, to tell whether an action carries the named image.
QImage IconImage(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestOrpexForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        mFolder.reset(new TestAppFolder);
        qputenv("ORPEX_WEB_PORT", "3860");
    }
    void init() { mWindow.reset(new ORPEX(TestSeams())); }
    void cleanup() { mWindow.reset(); }

    void actions_data();
    void actions();
    void toolBarOrder();
    void charts();
    void tables();
    void windowSettings();

private:
    template <typename T> T* Child(const char* name)
    {
        T* w = mWindow->findChild<T*>(QLatin1String(name));
        if (!w)
            qWarning("missing %s", name);
        return w;
    }
    std::unique_ptr<TestAppFolder> mFolder;
    QScopedPointer<ORPEX> mWindow;
};

void TestOrpexForm::actions_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("iconText");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("checked");

    struct Row {
        const char* name;
        const char* icon;
        const char* text;
        const char* iconText;
        const char* tip; // null: no tool tip of its own
        const char* shortcut;
    };
    const Row rows[] = {
        {"action_New", "new", "&New", "新建", "新建一个文件", "Ctrl+N"},
        {"action_Open", "open", "&Open", "打开", "打开文件", "Ctrl+O"},
        {"action_Save", "save", "&Save", "保存", "保存文件", "Ctrl+S"},
        {"action_SaveAs", "save-as", "&SaveAs", "另保存为", "另存为", "Ctrl+Shift+S"},
        {"action_Search", "find", "&Search", "搜索设备", "搜索连接的串口设备", ""},
        {"action_About", "about", "&About", "关于", "关于", ""},
        {"action_QrCode", "localhostQr", "Qr&Code", "远程连接二维码", "远程连接二维码", ""},
        {"action_Print", "print", "&Print", "打印", "打印报告", ""},
        {"action_Separator1", "gotocell", "", "", nullptr, ""},
        {"action_Start", "start", "&Start", "开始", "开始测试", ""},
        {"action_Stop", "stop", "S&top", "停止", "停止测试", ""},
        {"action_SetLimit", "limit", "&Limit", "限制范围", "限制范围", ""},
        {"action_SetUnit", "Units", "&Unit", "设置单位和精度", "设置单位和精度", ""},
        {"action_OneShot", "oneShot", "S&hot", "单次测试", "单次测试", ""},
        {"action_Timer", "timer", "&Timer", "测试定时器", "测试定时器", ""},
        {"action_ExportExcel", "ExportExcel", "&ExportExcel", "导出Excel", "导出Excel", ""},
        {"action_ch", "ch", "&Chinese", "切换中文", "切换中文", ""},
        {"action_en", "en", "&English", "Translate into English", "Translate into English", ""},
        {"actionRemoveHistoryCheckRow", "", "删除勾选数据", "Remove History Check Row", "删除勾选的历史数据", ""},
        {"actionAutoScaleY", "", "自适应Y轴", "self adaption axis Y", "是否自动适应Y轴", ""},
    };
    for (const Row& r : rows) {
        const QString name = QLatin1String(r.name);
        const QString icon = *r.icon ? QStringLiteral(":/images/%1.png").arg(QLatin1String(r.icon)) : QString();
        const QString text = QString::fromUtf8(r.text);
        // Without a tool tip of its own an action shows its text.
        const QString tip = r.tip ? Tip(QString::fromUtf8(r.tip)) : QString::fromUtf8(r.iconText);
        QTest::newRow(r.name) << icon << text << QString::fromUtf8(r.iconText) << tip << QString::fromLatin1(r.shortcut)
                              << (name != "action_Separator1") << (name == "actionAutoScaleY")
                              << (name == "actionAutoScaleY");
    }
}

void TestOrpexForm::actions()
{
    QFETCH(QString, icon);
    QFETCH(QString, text);
    QFETCH(QString, iconText);
    QFETCH(QString, toolTip);
    QFETCH(QString, shortcut);
    QFETCH(bool, enabled);
    QFETCH(bool, checkable);
    QFETCH(bool, checked);

    // The form as it is built, before the window sets the actions' states.
    QMainWindow form;
    Ui_ORPEXClass ui;
    ui.setupUi(&form);
    QAction* a = form.findChild<QAction*>(QLatin1String(QTest::currentDataTag()));
    QVERIFY(a);
    QCOMPARE(a->parent(), &form);
    QVERIFY(Child<QAction>(QTest::currentDataTag()));
    QCOMPARE(a->text(), text);
    QCOMPARE(a->iconText(), iconText);
    // Once the web server runs, the QR-code action shows the page's address
    // and its code instead of the form's tool tip and icon.
    const bool bQrCodeMade = a->objectName() == QLatin1String("action_QrCode")
        && a->toolTip().contains(QLatin1String("data:image/png;base64,"));
    if (bQrCodeMade)
        QVERIFY(a->toolTip().contains(QLatin1String("http://")));
    else
        QCOMPARE(a->toolTip(), toolTip);
    QCOMPARE(a->statusTip(), QString());
    QCOMPARE(a->shortcut(), QKeySequence(shortcut));
    QCOMPARE(a->isEnabled(), enabled);
    QCOMPARE(a->isCheckable(), checkable);
    QCOMPARE(a->isChecked(), checked);
    if (icon.isEmpty()) {
        QVERIFY(a->icon().isNull());
    } else {
        QVERIFY(!a->icon().isNull());
        if (!bQrCodeMade)
            QCOMPARE(IconImage(a->icon()), IconImage(QIcon(icon)));
    }
}

void TestOrpexForm::toolBarOrder()
{
    QToolBar* bar = Child<QToolBar>("toolBar");
    QVERIFY(bar);
    QStringList names;
    for (QAction* a : bar->actions())
        names << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    const QStringList expected = QStringLiteral("action_New action_Open action_Save action_SaveAs action_ExportExcel "
                                                "action_Print | action_Search action_SetLimit action_SetUnit "
                                                "action_Timer | action_Start action_Stop action_OneShot | "
                                                "action_QrCode action_ch action_en action_About")
                                     .split(' ');
    QCOMPARE(names, expected);
    QCOMPARE(bar->iconSize(), QSize(32, 32));
    QCOMPARE(bar->windowTitle(), QStringLiteral("toolBar"));
    QCOMPARE(mWindow->toolBarArea(bar), Qt::TopToolBarArea);
    QVERIFY(!bar->isMovable());
}

void TestOrpexForm::charts()
{
    mWindow->resize(1200, 800);
    mWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mWindow.data()));

    auto* hidden = Child<QCustomPlotEx>("mChartMain");
    auto* main = Child<KCurveChart>("mChartMain2");
    QVERIFY(hidden && main);
    QVERIFY(!hidden->isVisible());
    QVERIFY(main->isVisible());
    QCOMPARE(main->parentWidget(), Child<QWidget>("widgetChartMain"));

    QWidget* preview = Child<QWidget>("widgetChartPreview");
    QCOMPARE(preview->width(), 200);
    QCOMPARE(preview->minimumWidth(), 200);
    QCOMPARE(preview->maximumWidth(), 200);
    int lastY = -1;
    for (int i = 1; i <= 5; ++i) {
        auto* chart = Child<KCurveChart>(qPrintable(QStringLiteral("mChartPreview%1").arg(i)));
        QVERIFY(chart);
        QCOMPARE(chart->parentWidget(), preview);
        QCOMPARE(chart->minimumHeight(), 50);
        // The energy preview shows only while energy is calculated.
        QCOMPARE(chart->isVisible(), i < 5 || SampleData::GetInstance()->IsCalcElectricEnergy());
        if (!chart->isVisible())
            continue;
        QVERIFY(chart->y() > lastY); // top to bottom
        lastY = chart->y();
    }

    // The preview column keeps its width when the window shrinks.
    mWindow->resize(900, 700);
    QTRY_COMPARE_WITH_TIMEOUT(preview->width(), 200, 20000);
}

void TestOrpexForm::tables()
{
    auto* splitter = Child<QSplitter>("splitter");
    auto* splitter0 = Child<QSplitter>("splitter0");
    auto* splitter1 = Child<QSplitter>("splitter1");
    QVERIFY(splitter && splitter0 && splitter1);
    QCOMPARE(splitter->orientation(), Qt::Vertical);
    QCOMPARE(splitter0->orientation(), Qt::Horizontal);
    QCOMPARE(splitter0->sizePolicy().verticalStretch(), 2);
    QVERIFY(splitter1->opaqueResize());
    QCOMPARE(splitter->widget(0), splitter0);
    QCOMPARE(splitter->widget(1), Child<QWidget>("widgetTables"));
    QCOMPARE(splitter0->widget(0), Child<QWidget>("mtableWidgetCurrent"));
    QCOMPARE(splitter1->widget(0), Child<QWidget>("widgetChartMain"));
    QCOMPARE(splitter1->widget(1), Child<QWidget>("widgetChartPreview"));

    auto* current = Child<QTableView>("mtableWidgetCurrent");
    QCOMPARE(current->minimumWidth(), 180);
    QCOMPARE(current->maximumWidth(), 220);

    auto* header = Child<QTableView>("mtableWidgetHeader");
    QCOMPARE(header->maximumHeight(), 30);
    QVERIFY(!header->horizontalHeader()->stretchLastSection());

    auto* minMax = Child<QTableView>("mtableWidgetMinMax");
    QCOMPARE(minMax->maximumHeight(), 75);
    QCOMPARE(minMax->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(minMax->horizontalHeader()->isHidden());
    QCOMPARE(minMax->verticalHeader()->defaultSectionSize(), 25);

    auto* history = Child<QTableView>("mtableWidgetHistory");
    QCOMPARE(history->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(history->verticalHeader()->defaultSectionSize(), 20);
    QCOMPARE(history->verticalHeader()->minimumSectionSize(), 20);
}

void TestOrpexForm::windowSettings()
{
    QCOMPARE(mWindow->objectName(), QStringLiteral("ORPEXClass"));
    QCOMPARE(mWindow->size(), QSize(840, 673));
    QVERIFY(!mWindow->windowIcon().isNull());
    QVERIFY(!mWindow->windowTitle().isEmpty());
    QCOMPARE(mWindow->contextMenuPolicy(), Qt::NoContextMenu);
    QVERIFY(mWindow->menuBar()->actions().isEmpty());
    QVERIFY(mWindow->statusBar()->isSizeGripEnabled());
}

QTEST_MAIN(TestOrpexForm)
#include "tst_orpexform.moc"
