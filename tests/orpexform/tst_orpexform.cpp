#include <QtTest>
#include <QAction>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QHeaderView>
#include <QToolBar>

#include "KCurveChart.h"
#include "ORPEX.h"
#include "QCustomPlotEx.h"
#include "SampleData.h"
#include "StatusBarView.h"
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
    void textsShowWhole_data();
    void textsShowWhole();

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

    // The previews stand in a column that scrolls where the window is low.
    QWidget* preview = Child<QWidget>("widgetChartPreview");
    auto* column = Child<QScrollArea>("scrollAreaChartPreview");
    QCOMPARE(column->widget(), preview);
    QVERIFY(preview->width() >= 200);
    QCOMPARE(preview->minimumWidth(), 200);
    const int columnWidth = column->width();
    int lastY = -1;
    for (int i = 1; i <= 5; ++i) {
        auto* chart = Child<KCurveChart>(qPrintable(QStringLiteral("mChartPreview%1").arg(i)));
        QVERIFY(chart);
        QCOMPARE(chart->parentWidget(), preview);
        QCOMPARE(chart->minimumHeight(), 70);
        // The energy preview shows only while energy is calculated.
        QCOMPARE(chart->isVisible(), i < 5 || SampleData::GetInstance()->IsCalcElectricEnergy());
        if (!chart->isVisible())
            continue;
        QVERIFY(chart->y() > lastY); // top to bottom
        lastY = chart->y();
    }

    // The preview column keeps its width when the window shrinks.
    mWindow->resize(900, 700);
    QTRY_COMPARE_WITH_TIMEOUT(column->width(), columnWidth, 20000);
}

void TestOrpexForm::tables()
{
    auto* splitter = Child<QSplitter>("splitter");
    auto* splitter0 = Child<QSplitter>("splitter0");
    auto* splitter1 = Child<QSplitter>("splitter1");
    QVERIFY(splitter && splitter0 && splitter1);
    QCOMPARE(splitter->orientation(), Qt::Vertical);
    QCOMPARE(splitter0->orientation(), Qt::Horizontal);
    // The charts take a little more of the height than the tables.
    QVERIFY(splitter0->sizePolicy().verticalStretch() > Child<QWidget>("widgetTables")->sizePolicy().verticalStretch());
    QVERIFY(splitter1->opaqueResize());
    QCOMPARE(splitter->widget(0), splitter0);
    QCOMPARE(splitter->widget(1), Child<QWidget>("widgetTables"));
    QCOMPARE(splitter0->widget(0), Child<QWidget>("mtableWidgetCurrent"));
    QCOMPARE(splitter1->widget(0), Child<QWidget>("widgetChartMain"));
    QCOMPARE(splitter1->widget(1), Child<QWidget>("scrollAreaChartPreview"));

    // The current values' width and the titles' height follow their texts
    // (textsShowWhole).
    auto* current = Child<QTableView>("mtableWidgetCurrent");
    QCOMPARE(current->minimumWidth(), current->maximumWidth());

    auto* header = Child<QTableView>("mtableWidgetHeader");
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

namespace {

// Room a table cell leaves around its text: the style's margin on either
// side and the grid line.
constexpr int kCellRoom = 7;
// The header's padding of its style sheet, on either side.
constexpr int kHeaderPadding = 4;
// The previews show their curves at this size or more.
constexpr QSize kPreviewAtLeast(190, 70);
// A window manager's title bar.
constexpr int kTitleBar = 40;

// The shown cells of a table whose text needs more than the cell's width,
// one line each.
QStringList CutCells(const QTableView* view)
{
    QStringList cut;
    const QAbstractItemModel* model = view->model();
    const QFontMetrics fm(view->font());
    for (int row = 0; row < model->rowCount(); ++row) {
        if (view->isRowHidden(row))
            continue;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (view->isColumnHidden(column))
                continue;
            const QString text = model->index(row, column).data().toString();
            if (fm.horizontalAdvance(text) + kCellRoom > view->columnWidth(column))
                cut << QStringLiteral("%1 row %2 column %3 \"%4\" in %5 px")
                           .arg(view->objectName())
                           .arg(row)
                           .arg(column)
                           .arg(text)
                           .arg(view->columnWidth(column));
        }
    }
    return cut;
}

// The sections of a header whose title cannot be read whole in them: wider
// than the section even when wrapped at its blanks and before its unit, or
// more lines than the header is high.
QStringList CutTitles(const QHeaderView* header)
{
    QStringList cut;
    const QFontMetrics fm(header->font());
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        QString text = header->model()->headerData(i, header->orientation()).toString();
        text.replace(QLatin1Char('('), QStringLiteral("\u200B("));
        const int width = header->orientation() == Qt::Horizontal ? header->sectionSize(i) : header->width();
        const int height = header->orientation() == Qt::Horizontal ? header->height() : header->sectionSize(i);
        // The padding is on the sides; above and below the text may take
        // the whole section.
        const QRect room(0, 0, width - 2 * kHeaderPadding, height);
        const QRect need = fm.boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, text);
        if (need.width() > room.width() || need.height() > room.height())
            cut << QStringLiteral("%1 section %2 \"%3\" needs %4 x %5 in %6 x %7")
                       .arg(header->parentWidget()->objectName())
                       .arg(i)
                       .arg(text)
                       .arg(need.width())
                       .arg(need.height())
                       .arg(room.width())
                       .arg(room.height());
    }
    return cut;
}

} // namespace

// A new user's screens, 1366 x 768 and 1024 x 600, in both languages: the
// window fits the screen, the previews keep a size that shows their curves,
// and every name, value, time and column title of the tables and every
// label of the status bar shows whole (a long path there is shortened).
void TestOrpexForm::textsShowWhole_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QSize>("screen");
    for (int language : {0, 1}) {
        for (const QSize& screen : {QSize(1366, 768), QSize(1024, 600)})
            QTest::addRow("%s, %dx%d", language ? "English" : "Chinese", screen.width(), screen.height())
                << language << screen;
    }
}

void TestOrpexForm::textsShowWhole()
{
    QFETCH(int, language);
    QFETCH(QSize, screen);
    SampleData& store = *SampleData::GetInstance();
    store.Clear();
    store.SetTestMode(TestModeTrigger);
    store.SetCalcElectricEnergy(true);
    store.SetTriggerCurrentMa(100000.0);
    store.SetTriggerDurationTimeMs(3600000);
    store.SetIntervalTimeMs(3600000);
    // Samples of a long test, with large values.
    for (double t : {0.0, 11 * 86400 + 13 * 3600 + 46 * 60 + 39.999, 99 * 86400 + 86399.999})
        store.AddSampleFromFile(t, 999999.99, 99999.99, 99999.99, 0.999, 59.9, 9999.9999, 9999.9999, 9999.9999);
    mWindow->SlotLanguageChanged(language);
    mWindow->SlotTestModeChanged(TestModeTrigger);
    mWindow->SlotCalcElectricEnergyChanged(true);
    mWindow->ShowOpenFileName(QStringLiteral("/home/a-user-with-a-long-name/Documents/Measurements/RecordFiles/Records_2026-12-15-143801.ed"));
    mWindow->SlotRefresh();
    mWindow->UpdateStatusBarInfo();
    mWindow->UpdateIntervalLabel();
    mWindow->SetCountDown({99, 23, 59, 59});

    const QSize size(screen.width(), screen.height() - kTitleBar);
    mWindow->resize(size);
    mWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mWindow.data()));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(mWindow->size(), size);

    QStringList faults;
    for (int i = 1; i <= 5; ++i) {
        auto* chart = Child<KCurveChart>(qPrintable(QStringLiteral("mChartPreview%1").arg(i)));
        if (chart->width() < kPreviewAtLeast.width() || chart->height() < kPreviewAtLeast.height())
            faults << QStringLiteral("%1 is %2 x %3").arg(chart->objectName()).arg(chart->width()).arg(chart->height());
    }
    faults << CutCells(Child<QTableView>("mtableWidgetCurrent")) << CutCells(Child<QTableView>("mtableWidgetHistory"))
           << CutCells(Child<QTableView>("mtableWidgetMinMax"))
           << CutTitles(Child<QTableView>("mtableWidgetHeader")->horizontalHeader())
           << CutTitles(Child<QTableView>("mtableWidgetMinMax")->verticalHeader());
    // The status bar's labels: whole (a path shortened), inside the window;
    // the interval among them in a trigger test.
    QStatusBar* bar = mWindow->statusBar();
    const QLabel* interval = mWindow->StatusView().Label(StatusBarView::Interval);
    if (!interval->isVisible() || interval->text().isEmpty())
        faults << QStringLiteral("the interval is not shown");
    for (const QLabel* label : bar->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        // A label that repeats a name or a setting may be shortened.
        const bool bShortens = label->minimumSizeHint().width() < label->sizeHint().width();
        if (label->width() < (bShortens ? label->minimumSizeHint() : label->sizeHint()).width())
            faults << QStringLiteral("status label \"%1\" is %2 px, needs %3")
                          .arg(label->text())
                          .arg(label->width())
                          .arg(label->sizeHint().width());
        if (label->mapTo(mWindow.data(), QPoint(label->width(), 0)).x() > mWindow->width())
            faults << QStringLiteral("status label \"%1\" reaches outside the window").arg(label->text());
    }
    mWindow->SlotLanguageChanged(0);
    store.Clear();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestOrpexForm)
#include "tst_orpexform.moc"
