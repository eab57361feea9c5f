// Long work in the whole window: an Excel export, a PDF report and opening a
// record file run while the window and the pages go on; both sides refuse
// what would change the store meanwhile and see the progress; Cancel in the
// status bar ends it.
#include <QtTest>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <json/json.h>

#include "ChildProcesses.h"
#include "KModal.h"
#include "KPdf.h"
#include "MeterSim.h"
#include "ORPEX.h"
#include "QtKSerialPort.h"
#include "QtuHttpWebSocket.h"
#include "SampleData.h"
#include "StoreFile.h"
#include "KSql.h"
#include "TestLinkTimeouts.h"
#include "TestPageClient.h"
#include "TestSupport.h"
#include "WebsocketProcess.h"
#include "WidgetPrintSet.h"
#include "WindowOnMeter.h"
#include "WorkProgressView.h"

namespace {

using TestPageJson::Parse;
using TestPageJson::LastBusy;
using TestPageJson::Type;

// Enough records for the export to run in many slices.
constexpr int kSamples = 50000;

SampleData& Store()
{
    return *SampleData::GetInstance();
}

QString Msg(const char* type)
{
    return QStringLiteral("{\"msgType\":\"%1\"}").arg(QLatin1String(type));
}

// A stand-in for the converter program that never ends by itself.
QString HangingConverter(const QString& strFolder)
{
    const QString path = QDir(strFolder).filePath(QStringLiteral("hanging-wkhtmltopdf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write("#!/bin/sh\nexec sleep 60\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestWorkProgress : public QObject
{
    Q_OBJECT

    WindowOnMeter mRig;
    std::unique_ptr<TestPageClient> mPage;
    QString mstrChosen;
    QList<QUrl> mOpened;

    Ui_ORPEXClass& Ui() { return mRig.window->Ui(); }
    QString Message() { return mRig.window->statusBar()->currentMessage(); }
    WorkProgressView* View() { return mRig.window->findChild<WorkProgressView*>(); }

    // Everything the page received until now.
    QStringList Drain()
    {
        return mPage->Received([] { WebsocketProcess::Instance()->SendText("end"); });
    }
    // The busy flag of the last "Status" in texts; -1 without one.
    // Sends a page message and gives the reason the page was told it was
    // refused.
    QString Refusal(const QString& text)
    {
        Drain();
        mPage->Send(text);
        const auto why = [](const QString& t) {
            return Type(t) == QLatin1String("commandRefused") ? QString::fromStdString(Parse(t)["reason"].asString())
                                                              : QString();
        };
        return why(mPage->WaitForLast([&](const QString& t) { return !why(t).isEmpty(); }, 10000));
    }

    // The window's report converter, the test's own.
    std::unique_ptr<KPdf> mPdf;

private slots:
    void initTestCase()
    {
        qputenv("ORPEX_WEB_PORT", "3900");
        UseShortLinkTimeouts(200);
        mPdf = std::make_unique<KPdf>();
        mRig.seams.ports = [this] { return mRig.Ports(); };
        mRig.seams.converter = mPdf.get();
        mRig.seams.iAutoPrintDelayMs = 0;
        KModal::Handler handler;
        handler.question = [](const QString&, const QString&, const QStringList&) { return 0; };
        handler.exec = [](QDialog*) { return int(QDialog::Rejected); };
        handler.message = [](QMessageBox::Icon, const QString&, const QString&) {};
        handler.fileName = [this](const QString&, const QString&, const QString&, bool, bool) { return mstrChosen; };
        handler.openUrl = [this](const QUrl& url) {
            mOpened << url;
            return true;
        };
        KModal::SetHandler(handler);
    }

    void init()
    {
        QVERIFY2(mRig.StartMeter(), qPrintable(mRig.error));
        mOpened.clear();
        mRig.OpenWindow();
        mRig.window->show();
        QVERIFY2(mRig.ConnectWithNewFile(), qPrintable(mRig.error));
        Store().SetTestMode(TestModeNormal);
        Store().SetCalcElectricEnergy(true);
        for (int i = 0; i < kSamples; ++i)
            Store().AddSampleFromFile(i, 230000, 500, 110, 0.96, 50, 0, 0, 0);
        mRig.window->UpdateToolBarState();
        mPage = std::make_unique<TestPageClient>();
        QVERIFY(mPage->Open(QtuHttpWebSocket::GetInstance()->Port()));
        mPage->Send(Msg("hello"));
        QVERIFY(QTest::qWaitFor([this] { return LastBusy(mPage->Held()) == 0; }, 10000));
        Drain();
    }

    void cleanup()
    {
        mPage.reset();
        mRig.Close();
        mPdf->SetProgram(QStringLiteral("wkhtmltopdf"));
    }

    void cleanupTestCase()
    {
        KModal::SetHandler({});
        QtuHttpWebSocket::GetInstance()->Stop();
    }

    // A page's report holds the store until it ends: the pages and the
    // desktop are refused what would change the store, with the report's
    // reason, and see its progress; Cancel in the status bar ends the
    // converter's program, offers nothing and leaves no file.
    void reportHoldsTheStoreUntilCancelled()
    {
        mPdf->SetProgram(HangingConverter(mRig.folder->Path()));
        mPage->Send(QStringLiteral("{\"msgType\":\"modalPrintSet-print\",\"fileName\":\"long\"}"));
        // Built, and in the converter's hands.
        QVERIFY(QTest::qWaitFor([] { return !ChildProcesses().isEmpty(); }, 60000));
        QStringList got = Drain();
        QCOMPARE(LastBusy(got), 1);
        QStringList progress;
        for (const QString& t : got) {
            if (Type(t) == QLatin1String("workProgress"))
                progress << QString::fromStdString(Parse(t)["text"].asString());
        }
        QVERIFY2(!progress.filter(QStringLiteral("正在生成报告：第")).isEmpty(), qPrintable(progress.join('\n')));

        const QString reason = QStringLiteral("正在打印中。。。");
        for (const char* type : {"toolbar-btnNewFile", "toolbar-btnStartOneTest", "toolbar-btnStartNewTest",
                                 "toolbar-btnSearchDevice", "toolbar-btnExportExcel", "toolbar-btnPrintReport"})
            QCOMPARE(Refusal(Msg(type)), reason);
        mRig.window->SlotActionNewFile();
        QCOMPARE(Message(), reason);
        mRig.window->SlotActionOpenFile();
        QCOMPARE(Message(), reason);
        QVERIFY(!Ui().action_Start->isEnabled());
        QVERIFY(!Ui().action_OneShot->isEnabled());
        QVERIFY(!Ui().action_Print->isEnabled());
        QVERIFY(!Ui().actionRemoveHistoryCheckRow->isEnabled());
        QVERIFY(Ui().action_SaveAs->isEnabled());
        QVERIFY(Ui().action_SetLimit->isEnabled());
        QCOMPARE(Store().Count(), kSamples);
        QVERIFY(View()->isVisible());

        Drain();
        View()->findChild<QPushButton*>(QStringLiteral("workProgressCancel"))->click();
        QVERIFY(QTest::qWaitFor([this] { return LastBusy(mPage->Held()) == 0; }, 30000));
        QCOMPARE(ChildProcesses(), QStringList());
        got = Drain();
        QVERIFY(!got.filter(QStringLiteral("生成报告已取消")).isEmpty());
        QVERIFY(!Types(got).contains(QStringLiteral("downLoadFile")));
        QVERIFY(!QFile::exists(mRig.folder->FilePath(QStringLiteral("wwwRoot/PDFReport/long.pdf"))));
        QVERIFY(!mRig.window->WebSession().pWebPrintDialog);
        QVERIFY(!View()->isVisible());
        QVERIFY(Ui().action_Start->isEnabled());
    }

    // A page's export shows its progress on the pages and in the status bar,
    // holds the store while it runs and is offered once written.
    void pageExportToItsEnd()
    {
        mPage->Send(QStringLiteral("{\"msgType\":\"modal-btnExportExcel-confirm\",\"excelName\":\"big\"}"));
        bool bViewShown = false;
        const QString download = mPage->WaitForType(QStringLiteral("downLoadFile"), 120000,
                                                    [&] { bViewShown = bViewShown || View()->isVisible(); });
        QVERIFY(!download.isEmpty());
        const QStringList got = Drain();
        QCOMPARE(LastBusy(got), 0);
        QVERIFY(Types(got).contains(QStringLiteral("workProgress")));
        QVERIFY(!got.filter(QStringLiteral("\"IsBusy\":1")).isEmpty());
        QVERIFY(bViewShown);
        QVERIFY(!View()->isVisible());
        QCOMPARE(QString::fromStdString(Parse(download)["filePath"].asString()), QStringLiteral("exportExcel/big.xlsx"));
        QFile book(mRig.folder->FilePath(QStringLiteral("wwwRoot/exportExcel/big.xlsx")));
        QVERIFY(book.open(QIODevice::ReadOnly));
        QCOMPARE(book.read(2), QByteArray("PK"));
        QCOMPARE(Message(), QStringLiteral("导出Excel成功"));
    }

    // Cancel in the status bar, at once after the desktop's export began:
    // no workbook, nothing opened, the tool bar back.
    void desktopExportCancelled()
    {
        mstrChosen = mRig.folder->FilePath(QStringLiteral("cancelled.xlsx"));
        Ui().action_ExportExcel->trigger();
        QVERIFY(View()->isVisible());
        QVERIFY(!Ui().action_New->isEnabled());
        View()->findChild<QPushButton*>(QStringLiteral("workProgressCancel"))->click();
        QVERIFY(QTest::qWaitFor([this] { return Ui().action_New->isEnabled(); }, 30000));
        QCOMPARE(Message(), QStringLiteral("导出Excel已取消"));
        QVERIFY(mOpened.isEmpty());
        QVERIFY(!QFile::exists(mstrChosen));
        QCOMPARE(QDir(mRig.folder->Path()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(!View()->isVisible());
    }

    // Opening a record file reads it beside the window: a page's "hello" is
    // answered meanwhile, both sides are refused what would change the
    // store, with the open's reason, and see its progress; Cancel leaves the
    // file and the samples shown, also while the open waits for another
    // program's lock. Opened to its end, a million samples are shown and the
    // pages get the newest without asking.
    void openBesideTheWindow()
    {
        const int n = 1000000;
        // The file to open, written as a test writes it; then a new record
        // file is the one shown with the store's samples.
        QVERIFY(StoreFile::NewFile(*SampleData::GetInstance(), *KSql::GetInstance()));
        KSql* sql = KSql::GetInstance();
        const QString big = sql->GetFileName();
        QCOMPARE(sql->WriteTogether([sql, n] {
            for (int i = 0; i < n; ++i) {
                if (!sql->InsertData(i, 230000, 500 + i % 3, 110, 0.96, 50, 0, 0, 0))
                    return false;
            }
            return true;
        }),
                 KSql::WriteOutcome::Written);
        QVERIFY(StoreFile::NewFile(*SampleData::GetInstance(), *KSql::GetInstance()));
        const QString previous = sql->GetFileName();
        QVERIFY(previous != big);
        // Another program writes the file for now: the open waits for it,
        // however fast the machine reads.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(big);
        QVERIFY(holder.open());
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));

        mstrChosen = big;
        Drain();
        mRig.window->SlotActionOpenFile();
        QVERIFY(View()->isVisible());
        QVERIFY(!Ui().action_Open->isEnabled());
        QVERIFY(QTest::qWaitFor([this] { return LastBusy(mPage->Held()) == 1; }, 10000));
        Drain();
        // The greeting's answers come while the file is still being read.
        mPage->Send(Msg("hello"));
        QVERIFY(QTest::qWaitFor([this] { return LastBusy(mPage->Held()) != -1; }, 10000));
        QCOMPARE(LastBusy(Drain()), 1);
        const QString reason = QStringLiteral("正在打开记录文件中。。。");
        for (const char* type : {"toolbar-btnNewFile", "toolbar-btnStartNewTest", "toolbar-btnExportExcel"})
            QCOMPARE(Refusal(Msg(type)), reason);
        mRig.window->SlotActionOpenFile();
        QCOMPARE(Message(), reason);
        QVERIFY(QTest::qWaitFor([this] { return View()->Text().startsWith(QStringLiteral("正在打开记录文件")); },
                                30000));
        View()->findChild<QPushButton*>(QStringLiteral("workProgressCancel"))->click();
        QVERIFY(QTest::qWaitFor([this] { return LastBusy(mPage->Held()) == 0; }, 60000));
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        QStringList got = Drain();
        QVERIFY(!got.filter(QStringLiteral("正在打开记录文件")).isEmpty());
        QCOMPARE(Message(), QStringLiteral("打开文件已取消"));
        QCOMPARE(sql->GetFileName(), previous);
        QCOMPARE(Store().Count(), kSamples);
        QVERIFY(!View()->isVisible());

        mRig.window->SlotActionOpenFile();
        QVERIFY(QTest::qWaitFor([this] { return Message() == QStringLiteral("打开文件成功"); }, 120000));
        QCOMPARE(sql->GetFileName(), big);
        QCOMPARE(Store().Count(), n);
        QVERIFY(QTest::qWaitFor([this] { return !mPage->Held().filter(QStringLiteral("\"newestSampleData\"")).isEmpty(); },
                                10000));
        got = Drain();
        QCOMPARE(LastBusy(got), 0);
        const QStringList newest = got.filter(QStringLiteral("\"newestSampleData\""));
        QCOMPARE(Parse(newest.last())["index"].asInt(), n - 1);
    }

private:
    static QStringList Types(const QStringList& texts)
    {
        QStringList out;
        for (const QString& t : texts)
            out << Type(t);
        return out;
    }
};

QTEST_MAIN(TestWorkProgress)
#include "tst_workprogress.moc"
