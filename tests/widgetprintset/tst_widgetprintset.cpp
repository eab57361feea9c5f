#include <QtTest>
#include <QProgressBar>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <memory>

#include "ChildProcesses.h"
#include "KAppFolder.h"
#include "KFonts.h"
#include "KModal.h"
#include "KPdf.h"
#include "KPdfPages.h"
#include "LoopStall.h"
#include "SampleData.h"
#include "StoreSettings.h"
#include "TestLayout.h"
#include "TestSupport.h"
#include "LongWork.h"
#include "WidgetPrintSet.h"

using Records = std::vector<ControlValue>;

namespace {

struct Message {
    QMessageBox::Icon icon;
    QString strText;
};

// Scripted boxes: the save chooser answers strSavePath; messages and opened
// addresses are recorded.
struct Boxes {
    QString strSavePath;
    QList<Message> messages;
    QList<QUrl> opened;
    int iChooserCalls = 0;
    QString strChooserDir;

    void Install()
    {
        KModal::Handler handler;
        handler.message = [this](QMessageBox::Icon icon, const QString&, const QString& text) {
            messages.append({icon, text});
        };
        handler.fileName = [this](const QString&, const QString& dir, const QString&, bool, bool) {
            ++iChooserCalls;
            strChooserDir = dir;
            return strSavePath;
        };
        handler.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        KModal::SetHandler(handler);
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const Message& m : messages)
            texts << m.strText;
        return texts;
    }
};

// A fake converter that records its arguments and gives a set outcome.
struct FakeConverter {
    bool bResult = true;
    int iCalls = 0;
    QStringList mains;
    void Install(KPdf& pdf)
    {
        pdf.SetConverter([this](const QStringList& htmls, const QString&, const QString&, const QString&) {
            ++iCalls;
            mains = htmls;
            return bResult;
        });
    }
};

SampleData* Store()
{
    return SampleData::GetInstance().data();
}

// n samples one second apart, 220 V (one at 240 V when there are more than
// three), 0.5 A, 110 W; trigger records at every fourth sample in a trigger
// test. The voltage limit 200 V to 230 V is in force when bLimit.
void FillStore(EnumTestMode mode, int n, bool bLimit)
{
    SampleData* data = Store();
    data->Clear();
    for (int q = 0; q < TupleCount; ++q)
        data->SetLimit(static_cast<SampleTupleIndex>(q), {0.0, 0.0});
    if (bLimit)
        data->SetLimit(TupleVoltage, {200000.0, 230000.0});
    data->SetTestMode(mode);
    data->SetCalcElectricEnergy(false);
    data->ApplyDeviceConfig(ProtocolType1, QStringLiteral("PM <9800> & Co"));
    data->SetStartTime(QDateTime(QDate(2021, 5, 5), QTime(8, 0, 0)));
    data->SetEndTime(QDateTime(QDate(2021, 5, 5), QTime(8, 0, 0)).addSecs(n));
    for (int i = 0; i < n; ++i) {
        const double mv = (i == 2 && n > 3) ? 240000.0 : 220000.0;
        data->AddSampleFromFile(i, mv, 500.0, 110.0, 1.0, 50.0, 0.0, 0.0, 0.0);
        if (mode == TestModeTrigger && i % 4 == 2)
            data->AddPeakFromFile(i + 0.5, mv, 500.0, 110.0, 1.0, 50.0, 0.0, 0.0, 0.0);
    }
}

QString ReadFile(const QString& strPath)
{
    QFile f(strPath);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void WriteFile(const QString& strPath, const QByteArray& bytes)
{
    QFile f(strPath);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QString PdfText(const QString& strPdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), strPdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

template <typename T>
T* Child(QWidget& dialog, const char* pszName)
{
    return dialog.findChild<T*>(QString::fromLatin1(pszName));
}

// Presses the print button and waits until the print has ended.
void Print(WidgetPrintSet& dialog)
{
    Child<QPushButton>(dialog, "BtnPrint")->click();
    QVERIFY(QTest::qWaitFor([&] { return !dialog.IsPrinting(); }, 120000));
}

// A stand-in for the converter program that writes its process id to a file
// and then waits for long.
QString SlowConverter(const QString& strFolder)
{
    const QString path = QDir(strFolder).filePath(QStringLiteral("slow-wkhtmltopdf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(QStringLiteral("#!/bin/sh\necho $$ > '%1.pid'\nexec sleep 60\n").arg(path).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestWidgetPrintSet : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestAppFolder> mFolder;
    Boxes mBoxes;
    FakeConverter mConverter;
    std::unique_ptr<KPdf> mPdf;
    std::unique_ptr<StoreSettings> mSettings;
    int miPagesPerChunk = 40;

    // What the dialog prints with: the program's store, the test's settings
    // and converter, no delays; a written PDF is noted as opened.
    PrintParts Parts()
    {
        PrintParts parts{SampleData::GetInstance(), mSettings.get(), mPdf.get()};
        parts.iAutoPrintDelayMs = 0;
        parts.iPreviewDelayMs = 0;
        parts.iHistoryPagesPerChunk = miPagesPerChunk;
        parts.open = [this](const QString& strPdf) { mBoxes.opened << QUrl::fromLocalFile(strPdf); };
        return parts;
    }

    QString Work(const QString& strName) const { return mFolder->FilePath(QStringLiteral("tmp/") + strName); }
    // What the working folder holds (nothing, when it is not there).
    QStringList WorkListing() const
    {
        return QDir(mFolder->FilePath(QStringLiteral("tmp")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase()
    {
        KFonts::InstallSimSunSubstitute();
    }

    void init()
    {
        mFolder.reset(new TestAppFolder);
        mBoxes = Boxes();
        mBoxes.strSavePath = mFolder->FilePath(QStringLiteral("report.pdf"));
        mBoxes.Install();
        mPdf = std::make_unique<KPdf>();
        mSettings = std::make_unique<StoreSettings>(*SampleData::GetInstance());
        mConverter = FakeConverter();
        mConverter.Install(*mPdf);
        miPagesPerChunk = 40;
        FillStore(TestModeNormal, 10, true);
    }

    void cleanup()
    {
        KModal::SetHandler(KModal::Handler{});
        mPdf.reset();
        mSettings.reset();
        mFolder.reset();
    }

    // ---- settings ----------------------------------------------------------

    void settingsRoundTrip()
    {
        {
            WidgetPrintSet dialog(false, Parts());
            Child<QLineEdit>(dialog, "lineEdit_PHT4")->setText(QStringLiteral("公司 <A&B>"));
            Child<QLineEdit>(dialog, "lineEdit_PFLT3")->setText(QStringLiteral("测试员：张三"));
            Child<QLineEdit>(dialog, "lineEditMainTitle")->setText(QStringLiteral("My report"));
            Child<QCheckBox>(dialog, "checkBoxHistory")->setChecked(false);
            dialog.SaveSetting();
        }
        Records records;
        QVERIFY(WidgetPrintSet::ReadPrintSetting(records));
        QCOMPARE(records.size(), size_t(21));
        QCOMPARE(std::get<1>(records.front()), QStringLiteral("lineEditLogoPath"));
        QCOMPARE(std::get<1>(records.back()), QStringLiteral("checkBoxEnergyChart"));

        WidgetPrintSet dialog(false, Parts());
        QCOMPARE(Child<QLineEdit>(dialog, "lineEdit_PHT4")->text(), QStringLiteral("公司 <A&B>"));
        QCOMPARE(Child<QLineEdit>(dialog, "lineEdit_PFLT3")->text(), QStringLiteral("测试员：张三"));
        QCOMPARE(Child<QLineEdit>(dialog, "lineEditMainTitle")->text(), QStringLiteral("My report"));
        QVERIFY(!Child<QCheckBox>(dialog, "checkBoxHistory")->isChecked());
    }

    // Stored texts equal to a built-in default (of either language, of any
    // field) are not taken back: the field keeps its own default.
    void defaultTextsAreNotTakenBack()
    {
        WidgetSave::SaveValueToXml({{QStringLiteral("edit"), QStringLiteral("lineEditMainTitle"), QStringLiteral("Test Report")},
                                    {QStringLiteral("edit"), QStringLiteral("lineEdit_PFLT2"), QStringLiteral("核验：")},
                                    {QStringLiteral("edit"), QStringLiteral("lineEdit_PFLT4"), QStringLiteral("型号 X")}},
                                   KAppFolder::FilePath(QStringLiteral("printSetting.xml")));
        WidgetPrintSet dialog(false, Parts());
        QCOMPARE(Child<QLineEdit>(dialog, "lineEditMainTitle")->text(), QStringLiteral("测试报告"));
        QCOMPARE(Child<QLineEdit>(dialog, "lineEdit_PFLT2")->text(), QStringLiteral("测试单位："));
        QCOMPARE(Child<QLineEdit>(dialog, "lineEdit_PFLT4")->text(), QStringLiteral("型号 X"));
    }

    // Defaults print in the language in force, whichever language stored
    // them: in the desktop's dialog, in the form a page gets, and in a
    // page's print of what its form sent (opened before the switch). What
    // the user typed stays.
    void defaultsFollowTheLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("shown"); // title, footer 2, header 1, footer 4
        QTest::newRow("Chinese") << 0 << QStringList{"测试报告", "测试单位：", "", "型号 X"};
        QTest::newRow("English") << 1 << QStringList{"Test Report", "The test Company:", "", "型号 X"};
    }
    void defaultsFollowTheLanguage()
    {
        QFETCH(int, language);
        QFETCH(QStringList, shown);
        const QStringList names{"lineEditMainTitle", "lineEdit_PFLT2", "lineEdit_PHT1", "lineEdit_PFLT4"};
        const Records stored{{QStringLiteral("edit"), names[0], QStringLiteral("Test Report")},
                             {QStringLiteral("edit"), names[1], QStringLiteral("核验：")},
                             {QStringLiteral("edit"), names[2], QStringLiteral("测试报告")},
                             {QStringLiteral("edit"), names[3], QStringLiteral("型号 X")}};
        WidgetSave::SaveValueToXml(stored, KAppFolder::FilePath(QStringLiteral("printSetting.xml")));
        UseLanguage(language);
        Records page;
        QVERIFY(WidgetPrintSet::ReadPrintSetting(page));
        WidgetPrintSet::FollowLanguage(page);
        WidgetPrintSet desktop(false, Parts());
        WidgetPrintSet automatic(true, Parts());
        automatic.ApplySetting(stored);
        UseLanguage(0);
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(std::get<1>(page[size_t(i)]), names[i]);
            QCOMPARE(std::get<2>(page[size_t(i)]), shown[i]);
            QCOMPARE(Child<QLineEdit>(desktop, qPrintable(names[i]))->text(), shown[i]);
            QCOMPARE(Child<QLineEdit>(automatic, qPrintable(names[i]))->text(), shown[i]);
        }
    }

    void modeAndEnergyRules_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("energy");
        QTest::addColumn<bool>("powerShown");
        QTest::addColumn<bool>("tabBarShown");
        QTest::newRow("normal") << int(TestModeNormal) << false << true << true;
        QTest::newRow("current sum") << int(TestModeCurrentSum) << true << false << true;
        QTest::newRow("one shot") << int(TestModeOneShot) << true << true << false;
    }

    void modeAndEnergyRules()
    {
        QFETCH(int, mode);
        QFETCH(bool, energy);
        QFETCH(bool, powerShown);
        QFETCH(bool, tabBarShown);
        WidgetSave::SaveValueToXml({{QStringLiteral("check"), QStringLiteral("checkBoxPowerChart"), QStringLiteral("0")},
                                    {QStringLiteral("check"), QStringLiteral("checkBoxEnergy"), QStringLiteral("1")}},
                                   KAppFolder::FilePath(QStringLiteral("printSetting.xml")));
        Store()->SetTestMode(static_cast<EnumTestMode>(mode));
        Store()->SetCalcElectricEnergy(energy);
        WidgetPrintSet dialog(false, Parts());
        dialog.show();
        QCOMPARE(Child<QCheckBox>(dialog, "checkBoxPowerChart")->isChecked(), powerShown);
        QCOMPARE(Child<QCheckBox>(dialog, "checkBoxPowerChart")->isVisible(), powerShown && tabBarShown);
        QCOMPARE(Child<QCheckBox>(dialog, "checkBoxEnergy")->isChecked(), energy);
        QCOMPARE(Child<QCheckBox>(dialog, "checkBoxEnergy")->isVisible(), energy);
        QCOMPARE(Child<QTabWidget>(dialog, "tabWidget")->tabBar()->isVisible(), tabBarShown);
        // The form's size at the least, more where the texts need it.
        QVERIFY(dialog.width() >= 757 && dialog.height() >= 560);
    }

    // ---- messages of the automatic mode ----------------------------------

    void automaticMessages_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("rejected");
        QTest::newRow("success") << 1 << false;
        QTest::newRow("plain") << 0 << true;
        QTest::newRow("error") << 3 << true;
    }

    void automaticMessages()
    {
        QFETCH(int, level);
        QFETCH(bool, rejected);
        WidgetPrintSet dialog(true, Parts());
        dialog.show();
        QSignalSpy status(&dialog, &WidgetPrintSet::StatusMsg);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.ShowMsg(QStringLiteral("text"), level);
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.at(0).at(1).toInt(), level);
        QCOMPARE(finished.size(), rejected ? 1 : 0);
        QVERIFY(mBoxes.messages.isEmpty());
    }

    // ---- the report document ---------------------------------------------

    void reportDocument()
    {
        WidgetPrintSet dialog(false, Parts());
        Child<QLineEdit>(dialog, "lineEditMainTitle")->setText(QStringLiteral("<b>A&B</b> {DATE}"));
        Child<QLineEdit>(dialog, "lineEdit_PHT4")->setText(QStringLiteral("  A  "));
        Child<QLineEdit>(dialog, "lineEdit_PHT3")->setText(QString());
        Child<QLineEdit>(dialog, "lineEdit_PHT2")->setText(QStringLiteral(" B "));
        Child<QLineEdit>(dialog, "lineEdit_PHT1")->setText(QStringLiteral("C {date} {设备类型}"));
        Child<QCheckBox>(dialog, "checkBoxPowerFactorChart")->setChecked(false);
        // While it prints the window goes on: the busy cursor is the dialog's.
        Child<QPushButton>(dialog, "BtnPrint")->click();
        QVERIFY(dialog.IsPrinting());
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(dialog.cursor().shape(), Qt::BusyCursor);
        QVERIFY(Child<QPushButton>(dialog, "BtnCancel")->isVisibleTo(&dialog));
        QVERIFY(QTest::qWaitFor([&] { return !dialog.IsPrinting(); }, 120000));
        QVERIFY(!Child<QPushButton>(dialog, "BtnCancel")->isVisibleTo(&dialog));
        QCOMPARE(mConverter.iCalls, 1);
        QCOMPARE(mBoxes.Texts(), QStringList{QStringLiteral("保存成功！")});
        QCOMPARE(mBoxes.opened, QList<QUrl>{QUrl::fromLocalFile(mBoxes.strSavePath)});
        QCOMPARE(mBoxes.strChooserDir, QStringLiteral("test.pdf"));

        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString main = ReadFile(Work(QStringLiteral("main.html")));
        const QString header = ReadFile(Work(QStringLiteral("header.html")));
        QVERIFY(main.contains(QStringLiteral("<h1>&lt;b&gt;A&amp;B&lt;/b&gt; {DATE}</h1>")));
        QVERIFY(header.contains(QStringLiteral("A<br/>B<br/>C %1 PM &lt;9800&gt; &amp; Co").arg(today)));
        // Three charts: two side by side, the third across the page.
        QCOMPARE(main.count(QStringLiteral("<div class='chartImgDiv'>")), 2);
        QCOMPARE(main.count(QStringLiteral("<div class='chartImgDivRow'>")), 1);
        QCOMPARE(QImage(Work(QStringLiteral("1.png"))).size(), QSize(500, 300));
        QCOMPARE(QImage(Work(QStringLiteral("3.png"))).size(), QSize(1000, 300));
        // Summary: 10 samples, one of them above the voltage limit.
        QVERIFY(main.contains(QStringLiteral("<div class='divLeft'>样本总数：10</div>")) ||
                main.contains(QStringLiteral("<div class='divRight'>样本总数：10</div>")));
        QVERIFY(main.contains(QStringLiteral("合格样本数：9")));
        QVERIFY(main.contains(QStringLiteral("不合格样本数：1")));
        QVERIFY(main.contains(QStringLiteral("<div class='divLeft'>合格率：90.00%</div>")));
        // The value above the limit is red, one on the limit black.
        const int precision = Store()->Precision(TupleVoltage);
        QVERIFY(main.contains(QStringLiteral("<td style='color:#ff0000'>%1</td>").arg(240.0, 0, 'f', precision)));
        QVERIFY(main.contains(QStringLiteral("<td style='color:#000000'>%1</td>").arg(220.0, 0, 'f', precision)));
        QCOMPARE(main.count(QStringLiteral("<tr>\r\n<td>&nbsp;")), 10);
        // The settings were stored with the print.
        Records records;
        QVERIFY(WidgetPrintSet::ReadPrintSetting(records));
        QCOMPARE(*WidgetSave::FindValue(records, QStringLiteral("lineEdit_PHT2")), QStringLiteral(" B "));
    }

    void columnsByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("quantities");
        QTest::addColumn<int>("charts");
        QTest::newRow("one shot") << int(TestModeOneShot) << QList<int>{1, 2, 3, 4, 5, 6, 7, 8} << 0;
        QTest::newRow("current sum") << int(TestModeCurrentSum) << QList<int>{0, 1, 2, 9} << 2;
    }

    // The history's columns and the charts follow the test mode: no time
    // column and no charts in the one-shot test; the current-sum test has
    // no energy columns even with the energy box checked.
    void columnsByMode()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, quantities);
        QFETCH(int, charts);
        FillStore(static_cast<EnumTestMode>(mode), 5, false);
        Store()->SetCalcElectricEnergy(true);
        WidgetPrintSet dialog(false, Parts());
        Child<QCheckBox>(dialog, "checkBoxEnergy")->setChecked(true);
        Print(dialog);
        QCOMPARE(mConverter.iCalls, 1);
        const QString main = ReadFile(Work(QStringLiteral("main.html")));
        QString head = QStringLiteral("<div class='historyPage' style='page-break-before:always'>\r\n"
                                      "<table class='historyTable'><thead><tr>\r\n<th></th>\r\n");
        for (int q : quantities)
            head += QStringLiteral("<th>%1</th>\r\n").arg(Store()->TupleTitle(q, true));
        head += QStringLiteral("</tr></thead>");
        QVERIFY2(main.contains(head), qPrintable(main));
        QCOMPARE(main.count(QStringLiteral("<img src=")), charts);
        // The statistics table starts with the empty cell over the labels.
        QVERIFY(main.contains(QStringLiteral("<table class='historyTable'><thead><tr>\r\n<th></th>\r\n<th>%1</th>")
                                  .arg(Store()->TupleTitle(TupleVoltage, true))));
    }

    // Typing a path that is no picture clears the logo, silently.
    void typedLogoPath()
    {
        WidgetPrintSet dialog(false, Parts());
        QLabel* label = Child<QLabel>(dialog, "label_logo");
        QVERIFY(!label->pixmap(Qt::ReturnByValue).isNull()); // the default logo
        QTest::keyClicks(Child<QLineEdit>(dialog, "lineEditLogoPath"), QStringLiteral("x"));
        QVERIFY(label->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(mBoxes.messages.isEmpty());
    }

    void noRecordsGiveNoRate()
    {
        FillStore(TestModeNormal, 0, true);
        WidgetPrintSet dialog(false, Parts());
        Print(dialog);
        const QString main = ReadFile(Work(QStringLiteral("main.html")));
        QVERIFY2(main.contains(QStringLiteral(">合格率：-</div>")), qPrintable(main));
        QVERIFY(!main.contains(QStringLiteral("nan")));
    }

    void logo_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QString>("element");
        QTest::newRow("square") << QSize(400, 400) << QStringLiteral("width='80' height='80'");
        QTest::newRow("wide") << QSize(1000, 100) << QStringLiteral("width='200' height='20'");
        QTest::newRow("small") << QSize(50, 20) << QStringLiteral("width='200' height='80'");
        QTest::newRow("not an image") << QSize() << QString();
    }

    void logo()
    {
        QFETCH(QSize, image);
        QFETCH(QString, element);
        const QString path = mFolder->FilePath(QStringLiteral("my logo 标志.png"));
        if (image.isValid()) {
            QImage picture(image, QImage::Format_RGB32);
            picture.fill(Qt::blue);
            QVERIFY(picture.save(path));
        } else {
            WriteFile(path, "not a picture");
        }
        WidgetPrintSet dialog(false, Parts());
        Child<QLineEdit>(dialog, "lineEditLogoPath")->setText(path);
        Print(dialog);
        const QString header = ReadFile(Work(QStringLiteral("header.html")));
        if (element.isEmpty()) {
            QVERIFY(header.contains(QStringLiteral("<td class=\"headerLeft\"></td>")));
        } else {
            // A copy in the working folder, the only folder the converter reads.
            const QString src = QUrl::fromLocalFile(Work(QStringLiteral("logo.png"))).toString(QUrl::FullyEncoded);
            QVERIFY2(header.contains(QStringLiteral("<img src='%1' %2 />").arg(src, element)), qPrintable(header));
        }
    }

    // ---- failures -----------------------------------------------------------

    void missingTemplateStops_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no header") << QStringLiteral("header.html") << QByteArray();
        QTest::newRow("empty main") << QStringLiteral("main.html") << QByteArray("");
    }

    void missingTemplateStops()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        const QString path = mFolder->FilePath(QStringLiteral("reporterTemplate/") + file);
        QFile::remove(path);
        if (!content.isNull())
            WriteFile(path, content);
        WidgetPrintSet dialog(false, Parts());
        Print(dialog);
        QCOMPARE(mBoxes.Texts(), QStringList{QStringLiteral("打印模板打开失败！")});
        QCOMPARE(mBoxes.iChooserCalls, 0);
        QCOMPARE(mConverter.iCalls, 0);
        QVERIFY(!QFile::exists(KAppFolder::FilePath(QStringLiteral("printSetting.xml"))));
    }

    void cancelledChooserDoesNothing()
    {
        mBoxes.strSavePath.clear();
        WidgetPrintSet dialog(false, Parts());
        Print(dialog);
        QVERIFY(mBoxes.messages.isEmpty());
        QCOMPARE(mConverter.iCalls, 0);
        QCOMPARE(WorkListing(), QStringList());
    }

    void failedConversion()
    {
        mConverter.bResult = false;
        mSettings->SaveLastSaveFile(mFolder->FilePath(QStringLiteral("last.ed")));
        WidgetPrintSet dialog(false, Parts());
        Print(dialog);
        QCOMPARE(mBoxes.strChooserDir, mFolder->FilePath(QStringLiteral("test.pdf")));
        QCOMPARE(mBoxes.Texts(), QStringList{QStringLiteral("保存PDF失败！")});
        QVERIFY(mBoxes.opened.isEmpty());
        QVERIFY(Child<QPushButton>(dialog, "BtnPrint")->isEnabled());
    }

    // A place the PDF cannot be written to is refused with the reason as soon
    // as it is chosen: nothing is built and nothing converted, and a file
    // that is there stays as it was.
    void unwritablePlaceRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("target"); // in the test's folder
        QTest::addColumn<QString>("reason"); // %1: the target's whole path
        QTest::newRow("no such folder") << "missing/r.pdf" << "保存PDF的文件夹不存在：%1";
        QTest::newRow("read-only folder") << "locked/r.pdf" << "无法在这个文件夹中写入文件，PDF不能保存到：%1";
        QTest::newRow("a folder of that name") << "r.pdf" << "已有同名的文件夹，PDF不能保存为：%1";
        QTest::newRow("read-only file") << "old.pdf" << "文件是只读的，不能覆盖：%1";
    }
    void unwritablePlaceRefusedAtOnce()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        const QString locked = mFolder->FilePath(QStringLiteral("locked"));
        const QString old = mFolder->FilePath(QStringLiteral("old.pdf"));
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(QDir().mkpath(mFolder->FilePath(QStringLiteral("r.pdf"))));
        WriteFile(old, "older");
        // Writable again whatever happens, so the folder can go.
        const std::shared_ptr<void> unlock(nullptr, [&](void*) {
            SetReadOnly(locked, false);
            SetReadOnly(old, false);
        });
        QVERIFY(SetReadOnly(locked, true));
        QVERIFY(SetReadOnly(old, true));
        mBoxes.strSavePath = mFolder->FilePath(target);

        WidgetPrintSet dialog(false, Parts());
        Print(dialog);
        const QByteArray kept = ReadFile(old).toUtf8();

        QCOMPARE(mBoxes.Texts(), QStringList{reason.arg(QDir::toNativeSeparators(mBoxes.strSavePath))});
        QCOMPARE(mBoxes.messages.front().icon, QMessageBox::Warning);
        QCOMPARE(mConverter.iCalls, 0);
        QCOMPARE(WorkListing(), QStringList());
        QCOMPARE(kept, QByteArray("older"));
        QVERIFY(Child<QPushButton>(dialog, "BtnPrint")->isEnabled());
    }

    // A working file that cannot be written stops the print: the previous
    // report's files must not be printed as this one.
    void unwritableWorkingFileStops()
    {
        QVERIFY(QDir().mkpath(Work(QStringLiteral("main.html"))));
        WidgetPrintSet dialog(false, Parts());
        Print(dialog);
        QCOMPARE(mConverter.iCalls, 0);
        QCOMPARE(mBoxes.Texts(), QStringList{QStringLiteral("报告文件写入失败！")});
    }

    // A chart whose image cannot be saved stops the report with the reason:
    // a report without its chart is not offered as done.
    void unsavableChartStops()
    {
        QVERIFY(QDir().mkpath(Work(QStringLiteral("3.png"))));
        WidgetPrintSet dialog(false, Parts());
        Print(dialog);
        QCOMPARE(mConverter.iCalls, 0);
        QCOMPARE(mBoxes.Texts(), QStringList{QStringLiteral("曲线图片保存失败打开失败！")});
        QVERIFY(mBoxes.opened.isEmpty());
        QVERIFY(Child<QPushButton>(dialog, "BtnPrint")->isEnabled());
    }

    // A template saved by an editor that starts it with a byte-order mark
    // prints as the one without it.
    void templateWithByteOrderMark_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("main") << QStringLiteral("main.html");
        QTest::newRow("header") << QStringLiteral("header.html");
        QTest::newRow("footer") << QStringLiteral("footer.html");
    }

    void templateWithByteOrderMark()
    {
        QFETCH(QString, file);
        WidgetPrintSet plain(false, Parts());
        Print(plain);
        QCOMPARE(mConverter.iCalls, 1);
        const QString expected = ReadFile(Work(file));
        QVERIFY(!expected.isEmpty());

        const QString path = mFolder->FilePath(QStringLiteral("reporterTemplate/") + file);
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        original.close();
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        WriteFile(path, "\xEF\xBB\xBF" + bytes);
        mBoxes.messages.clear();
        WidgetPrintSet marked(false, Parts());
        Print(marked);
        QCOMPARE(mConverter.iCalls, 2);
        QCOMPARE(mBoxes.Texts(), QStringList{QStringLiteral("保存成功！")});
        const QString got = ReadFile(Work(file));
        QVERIFY(!got.contains(QChar(0xFEFF)));
        QCOMPARE(got, expected);
    }

    void noTestGivesNoColumns()
    {
        FillStore(TestModeNone, 0, false);
        WidgetPrintSet dialog(false, Parts());
        Print(dialog);
        QCOMPARE(mBoxes.Texts(), QStringList{QStringLiteral("获取需要导出的数据列失败")});
        QCOMPARE(mConverter.iCalls, 0);
    }

    // ---- automatic print -----------------------------------------------------

    void automaticPrint_data()
    {
        QTest::addColumn<bool>("templates");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("printed") << true << int(QDialog::Accepted) << QStringLiteral("保存成功！");
        QTest::newRow("no templates") << false << int(QDialog::Rejected) << QStringLiteral("打印模板打开失败！");
    }

    void automaticPrint()
    {
        QFETCH(bool, templates);
        QFETCH(int, result);
        QFETCH(QString, message);
        if (!templates)
            QFile::remove(mFolder->FilePath(QStringLiteral("reporterTemplate/footer.html")));
        auto* dialog = new WidgetPrintSet(true, Parts());
        QSignalSpy finished(dialog, &QDialog::finished);
        QSignalSpy status(dialog, &WidgetPrintSet::StatusMsg);
        // The page's logo path is not used.
        dialog->ApplySetting({{QStringLiteral("edit"), QStringLiteral("lineEditLogoPath"), QStringLiteral("/etc/passwd")},
                              {QStringLiteral("edit"), QStringLiteral("lineEditMainTitle"), QStringLiteral("Page title")}});
        dialog->AutoPrint(mFolder->FilePath(QStringLiteral("web.pdf")));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(0).at(0).toInt(), result);
        QCOMPARE(status.last().at(0).toString(), message);
        QVERIFY(mBoxes.messages.isEmpty());
        QVERIFY(mBoxes.opened.isEmpty());
        QVERIFY(!dialog->isVisible());
        if (templates) {
            QVERIFY(ReadFile(Work(QStringLiteral("main.html"))).contains(QStringLiteral("<h1>Page title</h1>")));
            QVERIFY(!Child<QLineEdit>(*dialog, "lineEditLogoPath")->text().contains(QStringLiteral("passwd")));
        }
        delete dialog;
    }

    // ---- long histories ------------------------------------------------------

    // Rows go onto pages of HistoryRowsPerPage, pages into chunk files.
    void historyInChunks()
    {
        const int rows = 2 * WidgetPrintSet::HistoryRowsPerPage + 5;
        FillStore(TestModeNormal, rows, false);
        miPagesPerChunk = 2;
        WidgetPrintSet dialog(false, Parts());
        Print(dialog);
        QCOMPARE(mConverter.mains,
                 (QStringList{Work(QStringLiteral("main.html")), Work(QStringLiteral("main-2.html"))}));
        const QString first = ReadFile(Work(QStringLiteral("main.html")));
        const QString second = ReadFile(Work(QStringLiteral("main-2.html")));
        QCOMPARE(first.count(QStringLiteral("<tr>\r\n<td>&nbsp;")), 2 * WidgetPrintSet::HistoryRowsPerPage);
        QCOMPARE(second.count(QStringLiteral("<tr>\r\n<td>&nbsp;")), 5);
        QVERIFY(second.contains(QStringLiteral("<td>&nbsp;%1&nbsp;</td>").arg(rows)));
        QVERIFY(!second.contains(QStringLiteral("<h1>")));
        // Every page of the history has its own header row.
        QCOMPARE(first.count(QStringLiteral("<div class='historyPage'")), 2);
    }

    // ---- long work ------------------------------------------------------------

    // A report of 20,000 samples with the real converter: the event loop
    // keeps turning while the files are built and converted, the progress
    // moves, and Cancel during the conversion ends the converter's program
    // and leaves no file under the PDF's name.
    void longReportLeavesTheLoopRunningAndCancels()
    {
        mPdf->SetConverter({});
        FillStore(TestModeNormal, 20000, true);
        WidgetPrintSet dialog(false, Parts());
        QSignalSpy progress(&dialog, &WidgetPrintSet::PrintProgress);
        QSignalSpy ended(&dialog, &WidgetPrintSet::PrintEnded);
        LoopStall stall;
        Child<QPushButton>(dialog, "BtnPrint")->click();
        // Into the conversion, past its first run.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !progress.isEmpty() && progress.last().at(0).toInt() > 12
                       && ChildProcesses().contains(QStringLiteral("wkhtmltopdf"));
            },
            120000));
        QVERIFY(dialog.IsPrinting());
        Child<QPushButton>(dialog, "BtnCancel")->click();
        QVERIFY(QTest::qWaitFor([&] { return !dialog.IsPrinting(); }, 30000));

        // The loop turned meanwhile (how long its gaps were is measured in
        // bench/report, not here).
        QVERIFY(stall.Ticks() > 10);
        QCOMPARE(ended.size(), 1);
        QVERIFY(!QFile::exists(mBoxes.strSavePath));
        QCOMPARE(QDir(mFolder->Path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).size(), 0);
        // Nor anything of the report's files (386 of them here).
        QCOMPARE(WorkListing(), QStringList());
        QCOMPARE(ChildProcesses(), QStringList());
        // The user cancelled: no box tells him so.
        QVERIFY(mBoxes.messages.isEmpty());
        QVERIFY(mBoxes.opened.isEmpty());
        // The progress moved forward, page by page of the history.
        QStringList texts;
        int previous = -1;
        for (const QList<QVariant>& args : progress) {
            QVERIFY(args.at(0).toInt() >= previous);
            previous = args.at(0).toInt();
            texts << args.at(1).toString();
        }
        QVERIFY2(previous > 12 && previous < 100, qPrintable(QString::number(previous)));
        QVERIFY(texts.contains(QStringLiteral("正在生成报告：第 385 页，共 385 页")));
        QVERIFY(!texts.filter(QStringLiteral("，共 385 页")).isEmpty());
        QVERIFY(Child<QPushButton>(dialog, "BtnPrint")->isEnabled());
    }

    // The report is built in slices between the window's events: a timer
    // that is always due (as the window's clock and sample timer are when a
    // slice ends late) fires between any two slices, not only now and then.
    void timersRunBetweenSlices()
    {
        FillStore(TestModeNormal, 20000, true);
        WidgetPrintSet dialog(false, Parts());
        int ticks = 0;
        QTimer due;
        due.setInterval(0);
        connect(&due, &QTimer::timeout, [&ticks] { ++ticks; });
        QList<int> ticksAtSlice;
        QList<int> percents;
        connect(&dialog, &WidgetPrintSet::PrintProgress, [&](int iPercent, const QString& text) {
            if (!text.startsWith(QStringLiteral("正在生成报告")))
                return;
            ticksAtSlice << ticks;
            percents << iPercent;
        });
        due.start();
        Print(dialog);
        QCOMPARE(mBoxes.Texts(), QStringList{QStringLiteral("保存成功！")});
        QVERIFY2(ticksAtSlice.size() > 3, qPrintable(QString::number(ticksAtSlice.size())));
        for (int i = 1; i < ticksAtSlice.size(); ++i)
            QVERIFY2(ticksAtSlice.at(i) > ticksAtSlice.at(i - 1), qPrintable(QString::number(i)));
        // The building's share of the progress moves while it goes, not
        // only at its end.
        QVERIFY2(std::any_of(percents.cbegin(), percents.cend(), [](int p) { return p > 0 && p < 10; }),
                 qPrintable(QString::number(percents.size())));
    }

    void cancelBeforeConversion_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::newRow("desktop") << false;
        QTest::newRow("automatic") << true;
    }

    // Cancelled while its files are built: nothing is converted; a page's
    // print says so and ends rejected.
    void cancelBeforeConversion()
    {
        QFETCH(bool, automatic);
        auto* dialog = new WidgetPrintSet(automatic, Parts());
        QSignalSpy ended(dialog, &WidgetPrintSet::PrintEnded);
        QSignalSpy status(dialog, &WidgetPrintSet::StatusMsg);
        QSignalSpy finished(dialog, &QDialog::finished);
        // At the print's first word of progress, before any piece is built.
        QMetaObject::Connection first;
        first = connect(dialog, &WidgetPrintSet::PrintProgress, dialog, [&first, dialog] {
            disconnect(first);
            dialog->CancelPrint();
        });
        if (automatic)
            dialog->AutoPrint(mFolder->FilePath(QStringLiteral("web.pdf")));
        else
            Child<QPushButton>(*dialog, "BtnPrint")->click();
        QVERIFY(QTest::qWaitFor([&] { return ended.size() == 1; }, 10000));
        QTest::qWait(50); // a piece that was due does nothing
        QCOMPARE(ended.size(), 1);
        QCOMPARE(mConverter.iCalls, 0);
        QCOMPARE(WorkListing(), QStringList());
        QVERIFY(mBoxes.messages.isEmpty());
        if (automatic) {
            QCOMPARE(status.size(), 1);
            QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("生成报告已取消"));
            QCOMPARE(status.at(0).at(1).toInt(), 2);
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
        } else {
            QCOMPARE(status.size(), 0);
            QVERIFY(Child<QPushButton>(*dialog, "BtnPrint")->isEnabled());
        }
        delete dialog;
    }

    // What the converter says it does reaches the progress line in words,
    // and its percentage counts for the conversion's share of the whole
    // (the first tenth is the building of the files).
    void conversionSteps_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("part 1 of 2") << int(KPdf::StepConvert) << 1 << 2 << "正在转换PDF：第 1 部分，共 2 部分";
        QTest::newRow("the only part") << int(KPdf::StepConvert) << 1 << 1 << "正在转换PDF……";
        QTest::newRow("stamping") << int(KPdf::StepStamp) << 3 << 7 << "正在加页眉页脚：第 3 页，共 7 页";
        QTest::newRow("writing") << int(KPdf::StepWrite) << 50 << 100 << "正在写入PDF文件……";
    }

    void conversionSteps()
    {
        QFETCH(int, step);
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(QString, text);
        KPdf* pdf = mPdf.get();
        // On the converter's thread, as the real one tells.
        pdf->SetConverter([pdf, step, done, total](const QStringList&, const QString&, const QString&, const QString&) {
            emit pdf->SignalPdfProgress(50);
            emit pdf->SignalPdfStep(step, done, total);
            return true;
        });
        WidgetPrintSet dialog(false, Parts());
        QList<QPair<int, QString>> shown;
        connect(&dialog, &WidgetPrintSet::PrintProgress, &dialog,
                [&shown](int iPercent, const QString& strText) { shown.append({iPercent, strText}); });
        Print(dialog);
        QVERIFY2(shown.contains({55, text}), qPrintable(QStringLiteral("%1 steps, last: %2 %3")
                                                             .arg(shown.size())
                                                             .arg(shown.isEmpty() ? -1 : shown.last().first)
                                                             .arg(shown.isEmpty() ? QString() : shown.last().second)));
    }

    void endTexts_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("percent");
        QTest::newRow("written") << "written" << "保存成功！" << 100;
        QTest::newRow("conversion failed") << "failed" << "保存PDF失败！" << 0;
        QTest::newRow("cancelled") << "cancelled" << "生成报告已取消" << 0;
    }

    // While a print runs, Cancel is offered and the print button is not, to
    // the last step; afterwards the progress line says how it ended, not
    // what it did last.
    void endTexts()
    {
        QFETCH(QString, ending);
        QFETCH(QString, text);
        QFETCH(int, percent);
        mConverter.bResult = ending != QLatin1String("failed");
        WidgetPrintSet dialog(false, Parts());
        auto* cancel = Child<QPushButton>(dialog, "BtnCancel");
        auto* print = Child<QPushButton>(dialog, "BtnPrint");
        int iSteps = 0;
        int iOffered = 0;
        connect(&dialog, &WidgetPrintSet::PrintProgress, &dialog, [&](int iPercent, const QString&) {
            ++iSteps;
            if (cancel->isVisibleTo(&dialog) && cancel->isEnabled() && !print->isEnabled())
                ++iOffered;
            if (ending == QLatin1String("cancelled") && iPercent > 0)
                dialog.CancelPrint();
        });
        Print(dialog);
        QVERIFY(iSteps > 0);
        QCOMPARE(iOffered, iSteps);
        // Cancelled as its files were built: nothing is converted.
        QCOMPARE(mConverter.iCalls, ending == QLatin1String("cancelled") ? 0 : 1);
        QCOMPARE(Child<QLabel>(dialog, "labelProgress")->text(), text);
        QCOMPARE(Child<QProgressBar>(dialog, "progressBarPDF")->value(), percent);
        QVERIFY(print->isEnabled());
        QVERIFY(!cancel->isVisibleTo(&dialog));
    }

    // A print cancelled as the last of its files is built (by a receiver of
    // that progress) converts nothing and ends cancelled.
    void cancelledAsTheFilesAreDone()
    {
        WidgetPrintSet dialog(false, Parts());
        bool bCancelled = false;
        connect(&dialog, &WidgetPrintSet::PrintProgress, &dialog, [&](int iPercent, const QString&) {
            // The building's share of the progress is whole.
            if (iPercent == 10 && !bCancelled) {
                bCancelled = true;
                dialog.CancelPrint();
            }
        });
        QSignalSpy ended(&dialog, &WidgetPrintSet::PrintEnded);
        Print(dialog);
        QVERIFY(bCancelled);
        QCOMPARE(mConverter.iCalls, 0);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(Child<QLabel>(dialog, "labelProgress")->text(), QStringLiteral("生成报告已取消"));
    }

    void endsTheConverter_data()
    {
        QTest::addColumn<bool>("closeDialog");
        QTest::newRow("Cancel") << false;
        QTest::newRow("dialog closed") << true;
    }

    // A converter's program that hangs is ended by Cancel, and by closing
    // the dialog, at once: no program is left and no file.
    void endsTheConverter()
    {
        QFETCH(bool, closeDialog);
        mPdf->SetConverter({});
        const QString program = SlowConverter(mFolder->Path());
        mPdf->SetProgram(program);
        auto* dialog = new WidgetPrintSet(false, Parts());
        QSignalSpy ended(dialog, &WidgetPrintSet::PrintEnded);
        Child<QPushButton>(*dialog, "BtnPrint")->click();
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(program + QStringLiteral(".pid")); }, 60000));
        QVERIFY(QTest::qWaitFor([] { return !ChildProcesses().isEmpty(); }, 10000));
        if (closeDialog) {
            delete dialog;
            dialog = nullptr;
            QCOMPARE(ended.size(), 1);
        } else {
            Child<QPushButton>(*dialog, "BtnCancel")->click();
            QVERIFY(QTest::qWaitFor([&] { return !dialog->IsPrinting(); }, 30000));
            QCOMPARE(ended.size(), 1);
        }
        QCOMPARE(ChildProcesses(), QStringList());
        QVERIFY(!QFile::exists(mBoxes.strSavePath));
        QCOMPARE(WorkListing(), QStringList());
        QVERIFY(mBoxes.messages.isEmpty());
        delete dialog;
        // The converter takes the next report.
        mConverter.Install(*mPdf);
        WidgetPrintSet next(false, Parts());
        Print(next);
        QCOMPARE(mBoxes.Texts(), QStringList{QStringLiteral("保存成功！")});
    }

    void gate_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("refused") << QStringLiteral("正在导出Excel中。。。");
        QTest::newRow("allowed") << QString();
    }

    // The runner is asked once the file is chosen; a refusal is told and
    // nothing is built, an allowed print ends with PrintEnded.
    void gate()
    {
        QFETCH(QString, why);
        WidgetPrintSet dialog(false, Parts());
        int iAsked = 0;
        int iChosenBefore = -1;
        dialog.SetPrintRunner([&](LongWork& print) {
            ++iAsked;
            iChosenBefore = mBoxes.iChooserCalls;
            if (why.isEmpty())
                print.Start();
            return why;
        });
        QSignalSpy ended(&dialog, &WidgetPrintSet::PrintEnded);
        Print(dialog);
        QCOMPARE(iAsked, 1);
        QCOMPARE(iChosenBefore, 1);
        if (why.isEmpty()) {
            QCOMPARE(mConverter.iCalls, 1);
            QCOMPARE(ended.size(), 1);
            QCOMPARE(mBoxes.Texts(), QStringList{QStringLiteral("保存成功！")});
        } else {
            QCOMPARE(mConverter.iCalls, 0);
            QCOMPARE(ended.size(), 0);
            QCOMPARE(mBoxes.Texts(), QStringList{why});
            QCOMPARE(mBoxes.messages.front().icon, QMessageBox::Warning);
            QVERIFY(!QFile::exists(Work(QStringLiteral("main.html"))));
        }
    }

    // ---- real conversions ----------------------------------------------------

    void realReport_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("lastTime");
        QTest::addColumn<int>("pagesPerChunk");
        // 130 samples (three history pages, in the normal test converted in
        // three chunks); in the trigger test 32 trigger records (every fourth
        // sample), one of each above the limit.
        QTest::newRow("normal") << int(TestModeNormal) << QStringLiteral("样本总数：130")
                                << QStringLiteral("合格样本数：129") << QStringLiteral("02:09.000") << 1;
        QTest::newRow("trigger") << int(TestModeTrigger) << QStringLiteral("样本总数：32")
                                 << QStringLiteral("合格样本数：31") << QStringLiteral("02:06.500") << 40;
    }

    void realReport()
    {
        QFETCH(int, mode);
        QFETCH(QString, count);
        QFETCH(QString, pass);
        QFETCH(QString, lastTime);
        QFETCH(int, pagesPerChunk);
        miPagesPerChunk = pagesPerChunk;
        mPdf->SetConverter({});
        // An application folder whose path holds a blank, '#' and Chinese.
        const QString folder = mFolder->FilePath(QStringLiteral("报告 #1"));
        QVERIFY(CopyTree(mFolder->Path(), folder));
        KAppFolder::SetOverride(folder);
        mBoxes.strSavePath = QDir(folder).filePath(QStringLiteral("报告 1.pdf"));
        FillStore(static_cast<EnumTestMode>(mode), 130, true);

        WidgetPrintSet dialog(false, Parts());
        Child<QLineEdit>(dialog, "lineEdit_PHT4")->setText(QStringLiteral("HEADER公司"));
        Print(dialog);
        QCOMPARE(mBoxes.Texts(), QStringList{QStringLiteral("保存成功！")});

        const int pages = KPdfPages::PageCount(mBoxes.strSavePath);
        const int historyPages = (Store()->Count(mode != TestModeTrigger) + 51) / 52;
        QCOMPARE(pages, 1 + historyPages);
        const QString text = PdfText(mBoxes.strSavePath);
        QVERIFY2(text.contains(count), qPrintable(text));
        QVERIFY(text.contains(pass));
        QVERIFY(text.contains(QStringLiteral("不合格样本数：1")));
        QVERIFY(text.contains(lastTime));
        QCOMPARE(text.count(QStringLiteral("HEADER公司")), pages);
        // Every history page starts with the table's header row.
        QCOMPARE(text.count(Store()->TupleTitle(TupleFrequency, true)), pages);
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\b%1 ?/ ?%1\\b").arg(pages))));
        QVERIFY(text.contains(QStringLiteral("测试时间：%1").arg(QDate::currentDate().toString(Qt::ISODate))));
        // The logo beside the program was embedded (the working folder only).
        QProcess p;
        p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), mBoxes.strSavePath});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')).size() > 3);
    }

    // Every text shows whole in either language, on the smallest screen.
    void layout_data() { AddLanguageRows(); }
    void layout()
    {
        QFETCH(int, language);
        const QStringList faults = ShownLayoutFaults(language, [this] { return std::make_unique<WidgetPrintSet>(false, Parts()); });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestWidgetPrintSet)
#include "tst_widgetprintset.moc"
