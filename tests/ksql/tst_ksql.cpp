#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include "../sampledata/FakeClock.h"
#include "KAppFolder.h"
#include "MeterSim.h"
#include "KSql.h"
#include "QtKSerialPort.h"
#include "SampleData.h"
#include "TestSupport.h"

#include <functional>

namespace {
QtMessageHandler gPrevHandler = nullptr;
void DropDebug(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    if (type != QtDebugMsg)
        gPrevHandler(type, context, msg);
}

// Runs statements on a file through a connection of the test's own.
bool OnFile(const QString& path, const std::function<void(QSqlDatabase&)>& fn)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test"));
        db.setDatabaseName(path);
        ok = db.open();
        if (ok)
            fn(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test"));
    return ok;
}

bool Run(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        qWarning() << sql << q.lastError().text();
        return false;
    }
    return true;
}

QStringList Column(const QString& path, const QString& sql)
{
    QStringList out;
    OnFile(path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.exec(sql);
        while (q.next())
            out << q.value(0).toString();
    });
    return out;
}

int Rows(const QString& path, const QString& table)
{
    const QStringList n = Column(path, QStringLiteral("select count(*) from [%1]").arg(table));
    return n.isEmpty() ? -1 : n[0].toInt();
}

// Changes made to a record file before it is opened again.
using Damage = std::function<void(QSqlDatabase&)>;
} // namespace

Q_DECLARE_METATYPE(Damage)

class TestKSql : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestAppFolder> mFolder;
    std::shared_ptr<FakeClock> mClock;
    KSql* mSql = nullptr;
    QSharedPointer<SampleData> mStore;

    // A new record file, closed again; returns its path.
    QString MakeRecordFile()
    {
        if (!mSql->NewFile())
            return QString();
        const QString path = mSql->GetFileName();
        mSql->CloseFile();
        mClock->Advance(1000);
        return path;
    }

private slots:
    void initTestCase()
    {
        gPrevHandler = qInstallMessageHandler(DropDebug);
        mFolder = std::make_unique<TestAppFolder>(false);
        mClock = std::make_shared<FakeClock>();
        mSql = KSql::GetInstance();
        mStore = SampleData::GetInstance();
        mStore->SetClock(mClock);
        SampleData::LinkTimeouts t;
        t.iWriteMs = 1000;
        t.iWaitMs = 200;
        t.iRetrySleepMs = 10;
        SampleData::SetLinkTimeouts(t);
    }

    void init()
    {
        mSql->CloseFile();
        mStore->Clear();
        mStore->SetTestMode(TestModeNormal);
        mStore->SetCalcElectricEnergy(false);
        for (int q = 1; q < TupleCount; ++q)
            mStore->SetLimit(SampleTupleIndex(q), {0.0, 0.0});
    }

    void newFileSchema()
    {
        QVERIFY2(mSql->NewFile(), qPrintable(mSql->GetErr()));
        QVERIFY(mSql->IsNewFile());
        const QString path = mSql->GetFileName();
        QCOMPARE(QFileInfo(path).absolutePath(), mFolder->FilePath(QStringLiteral("RecordFiles")));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Records_2026-03-01-080000.ed"));

        QFile golden(QStringLiteral(ORPEX_FIXTURES_DIR "/ksql/schema.txt"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        const QString schema =
            Column(path, QStringLiteral("select sql from sqlite_master where sql is not null order by rowid")).join('\n') + '\n';
        QCOMPARE(schema, QString::fromUtf8(golden.readAll()));

        QCOMPARE(Column(path, QStringLiteral("select strVersion || '/' || intVersion from [version]")),
                 QStringList{QStringLiteral("1.0.5/10005")});
        QCOMPARE(Column(path, QStringLiteral("select calcElectricEnergy || '/' || testMode from [testInfo]")),
                 QStringList{QStringLiteral("0/1")});
        for (const char* table : {"deviceInfo", "testInfo"})
            QCOMPARE(Rows(path, QLatin1String(table)), 1);
        for (const char* table : {"data", "dataPeak", "interrupt"})
            QCOMPARE(Rows(path, QLatin1String(table)), 0);
    }

    void twoNewFilesInOneSecond()
    {
        QVERIFY(mSql->NewFile());
        const QString first = mSql->GetFileName();
        mStore->AddSample(0, 1, 2, 3, 4, 5);
        QVERIFY(mSql->NewFile()); // same (fake) second
        const QString second = mSql->GetFileName();
        QVERIFY(first != second);
        QVERIFY(mSql->IsNewFile());
        QCOMPARE(Rows(first, QStringLiteral("data")), 1);
        QCOMPARE(Rows(second, QStringLiteral("data")), 0);
        mSql->CloseFile();
        mClock->Advance(1000);
    }

    void versions_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("error");
        QTest::newRow("highest decides") << QStringList{"'1.0.4',10004", "'1.0.5',10005"} << QString();
        QTest::newRow("newer accepted") << QStringList{"'2.0.0',20000"} << QString();
        QTest::newRow("older refused") << QStringList{"'1.0.4',10004"}
                                       << QString::fromUtf8("不支持版本[1.0.4]的文件格式");
        QTest::newRow("no version row") << QStringList{} << QString::fromUtf8("测试信息为空");
    }

    void versions()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, error);
        const QString path = MakeRecordFile();
        QVERIFY(OnFile(path, [&](QSqlDatabase& db) {
            Run(db, QStringLiteral("delete from [version]"));
            for (const QString& row : rows)
                Run(db, QStringLiteral("insert into [version] values(%1)").arg(row));
        }));
        QCOMPARE(mSql->OpenFile(path), error.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(mSql->GetErr(), error);
    }

    void roundTrip()
    {
        mStore->SetTestMode(TestModeTrigger);
        mStore->SetCalcElectricEnergy(true);
        mStore->SetIntervalTimeMs(500);
        mStore->SetTriggerCurrentMa(2.5);
        mStore->SetTriggerDurationTimeMs(1000);
        // Every stored limit, each pair distinct, so that no two columns can
        // be mixed up unseen.
        const std::pair<double, double> limits[] = {{0.0, 0.0},        {229000.0, 230400.0}, {100.0, 500.0},
                                                    {10.0, 90.0},      {0.95, 1.0},          {49.5, 50.5},
                                                    {0.0, 2e-5},       {1e-6, 3e-5},         {0.0, 1e-6}};
        for (int q = TupleVoltage; q <= TupleEInvalidEnergy; ++q)
            mStore->SetLimit(SampleTupleIndex(q), limits[q]);
        mStore->SetStartTime(mClock->Now());
        QVERIFY(mSql->NewFile());
        const QString path = mSql->GetFileName();
        const double currents[] = {0, 300, 320, 600, 0, 0, 50, 60, 450, 0, 470, 480, 490};
        for (double mA : currents) {
            mClock->Advance(500);
            mStore->AddSample(0, 230000 + mA, mA, mA / 5, 0.99, 50.0 + mA / 1000);
            if (mA == 600) {
                mClock->Advance(60000);
                mStore->AddInterrupt();
            }
        }
        mStore->SetEndTime(mClock->Now());
        QVERIFY(mSql->UpdateTestInfo());
        QCOMPARE(Rows(path, QStringLiteral("interrupt")), 1);

        // Everything the store holds now must come back from the file.
        const int samples = mStore->Count(true);
        const int peaks = mStore->Count(false);
        QCOMPARE(peaks, 3);
        std::vector<SampleTuple> before;
        for (int i = 0; i < samples; ++i)
            before.push_back(mStore->Record(i, true));
        for (int i = 0; i < peaks; ++i)
            before.push_back(mStore->Record(i, false));
        const int violations = mStore->ExceedRecordCount();
        QVERIFY(violations > 0);
        const double effective = mStore->EffectiveTestTime();
        const QDateTime start = mStore->StartTime();
        const QDateTime end = mStore->EndTime();

        mSql->CloseFile();
        mStore->Clear();
        mStore->SetTestMode(TestModeNone);
        mStore->SetCalcElectricEnergy(false);
        for (int q = TupleVoltage; q <= TupleEInvalidEnergy; ++q)
            mStore->SetLimit(SampleTupleIndex(q), {0.0, 0.0});
        mStore->SetTriggerCurrentMa(0.0);
        mStore->SetTriggerDurationTimeMs(0);
        mStore->SetIntervalTimeMs(5000);
        mStore->SetStartTime(QDateTime());
        mStore->SetEndTime(QDateTime());
        QVERIFY2(mSql->OpenFile(path), qPrintable(mSql->GetErr()));

        QCOMPARE(mStore->TestMode(), TestModeTrigger);
        QVERIFY(mStore->IsCalcElectricEnergy());
        QCOMPARE(mStore->IntervalTimeMs(), 500);
        QCOMPARE(mStore->TriggerCurrentMa(), 2.5);
        QCOMPARE(mStore->TriggerDurationTimeMs(), 1000);
        QCOMPARE(mStore->StartTime(), start);
        QCOMPARE(mStore->EndTime(), end);
        for (int q = TupleVoltage; q <= TupleEInvalidEnergy; ++q) {
            std::pair<double, double> limit;
            QVERIFY(mStore->Limit(SampleTupleIndex(q), limit));
            QCOMPARE(limit, limits[q]);
        }
        QCOMPARE(mStore->Count(true), samples);
        QCOMPARE(mStore->Count(false), peaks);
        for (int i = 0; i < samples + peaks; ++i) {
            const SampleTuple r = i < samples ? mStore->Record(i, true) : mStore->Record(i - samples, false);
            QVERIFY2(r.values == before[i].values, qPrintable(QString::number(i)));
        }
        QCOMPARE(mStore->ExceedRecordCount(), violations);
        QCOMPARE(mStore->EffectiveTestTime(), effective);
        QVERIFY(!mSql->IsNewFile());
    }

    void timeColumns_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QDateTime>("time");
        QTest::newRow("with ms") << "'2025-06-01T10:20:30.250'" << QDateTime(QDate(2025, 6, 1), QTime(10, 20, 30, 250));
        QTest::newRow("without ms") << "'2025-06-01T10:20:30'" << QDateTime(QDate(2025, 6, 1), QTime(10, 20, 30));
        QTest::newRow("unset") << "NULL" << QDateTime();
        QTest::newRow("mode 0 default") << "0" << QDateTime();
    }

    void timeColumns()
    {
        QFETCH(QString, cell);
        QFETCH(QDateTime, time);
        const QString path = MakeRecordFile();
        OnFile(path, [&](QSqlDatabase& db) {
            Run(db, QStringLiteral("update [testInfo] set startTime=%1, testMode=0").arg(cell));
        });
        QVERIFY(mSql->OpenFile(path));
        QCOMPARE(mStore->StartTime(), time);
        QCOMPARE(mStore->TestMode(), TestModeNormal);
    }

    void reconnect_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("report");
        QTest::newRow("listed port answers") << "answers" << QString();
        QTest::newRow("listed port silent") << "silent" << QString::fromUtf8("重新连接设备Meter失败：");
        QTest::newRow("port not listed") << "unlisted" << QString::fromUtf8("不存在，未重新连接设备Meter");
        // The meter connected now is not the file's: it must not go on being
        // read with the file's scaling.
        QTest::newRow("port not listed, other meter connected")
            << "unlisted connected" << QString::fromUtf8("不存在，未重新连接设备Meter");
        QTest::newRow("no port stored") << "none" << QString();
    }

    void reconnect()
    {
        QFETCH(QString, kind);
        QFETCH(QString, report);
        MeterSim sim;
        QVERIFY(sim.Start());
        sim.SetRaw({22000, 500, 10000, 1000, 500});
        if (kind == QLatin1String("silent"))
            sim.SetDefaultBehaviour([] { MeterSim::Behaviour b; b.silent = true; return b; }());
        const bool bUnlisted = kind.startsWith(QLatin1String("unlisted"));
        const QString port = kind == QLatin1String("none") ? QString() : sim.SlavePath();
        QtKSerialPort::SetPortProvider([&] {
            return bUnlisted ? QStringList{QStringLiteral("ttyS9")} : QStringList{port};
        });
        if (kind == QLatin1String("unlisted connected")) {
            int iBaud = 9600;
            QString strErr;
            QVERIFY2(mStore->ConnectDevice(sim.SlavePath(), ProtocolType1, iBaud, QStringLiteral("Other"), strErr),
                     qPrintable(strErr));
        }
        const QString path = MakeRecordFile();
        OnFile(path, [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("update [deviceInfo] set commName=?, baudRate=9600, deviceName='Meter', protocol=3"));
            q.addBindValue(port);
            q.exec();
        });
        QSignalSpy failed(mSql, &KSql::SignalReconnectFailed);
        QVERIFY(mSql->OpenFile(path)); // opens whether or not the device answers
        QCOMPARE(failed.count(), report.isEmpty() ? 0 : 1);
        if (!report.isEmpty())
            QVERIFY2(failed[0][0].toString().contains(report), qPrintable(failed[0][0].toString()));
        QCOMPARE(mStore->PortName(), kind == QLatin1String("answers") ? port : QString());
        QCOMPARE(QtKSerialPort::GetInstance()->isOpen(), kind == QLatin1String("answers"));
        QCOMPARE(sim.Requests() > 0, kind == QLatin1String("answers") || kind == QLatin1String("silent")
                                         || kind == QLatin1String("unlisted connected"));
        // The stored device's catalogue entry and scaling apply either way.
        QCOMPARE(mStore->DeviceName(), QStringLiteral("Meter"));
        QCOMPARE(mStore->ProtocolType(), ProtocolType3);
        mStore->CloseSerialPort();
        QtKSerialPort::SetPortProvider({});
    }

    void failedOpenKeepsState_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("error");
        const Damage none = [](QSqlDatabase&) {};
        QTest::newRow("missing file") << "missing" << none << QString::fromUtf8("文件不存在");
        QTest::newRow("not a database") << "text" << none << "file is not a database";
        QTest::newRow("older version") << "file"
            << Damage([](QSqlDatabase& db) { Run(db, "update [version] set intVersion=10004, strVersion='1.0.4'"); })
            << QString::fromUtf8("不支持版本[1.0.4]的文件格式");
        QTest::newRow("trigger") << "file"
            << Damage([](QSqlDatabase& db) {
                   Run(db, "create trigger t after insert on [data] begin delete from [testInfo]; end");
               })
            << QString::fromUtf8("记录文件含有触发器或视图，不能打开");
        QTest::newRow("view") << "file"
            << Damage([](QSqlDatabase& db) { Run(db, "create view v as select * from [data]"); })
            << QString::fromUtf8("记录文件含有触发器或视图，不能打开");
        QTest::newRow("missing table") << "file"
            << Damage([](QSqlDatabase& db) { Run(db, "drop table [dataPeak]"); })
            << QString::fromUtf8("记录文件缺少表[dataPeak]");
        QTest::newRow("missing column") << "file"
            << Damage([](QSqlDatabase& db) {
                   Run(db, "drop table [data]");
                   Run(db, "create table [data]([time] REAL, [voltage] REAL)");
               })
            << QString::fromUtf8("记录文件的表[data]缺少列[current]");
        QTest::newRow("unknown test mode") << "file"
            << Damage([](QSqlDatabase& db) { Run(db, "update [testInfo] set testMode=7"); })
            << QString::fromUtf8("不支持的测试模式[7]");
        QTest::newRow("no device row") << "file"
            << Damage([](QSqlDatabase& db) { Run(db, "delete from [deviceInfo]"); })
            << QString::fromUtf8("设备信息为空");
        QTest::newRow("no test row") << "file"
            << Damage([](QSqlDatabase& db) { Run(db, "delete from [testInfo]"); })
            << QString::fromUtf8("测试信息为空");
    }

    void failedOpenKeepsState()
    {
        QFETCH(QString, kind);
        QFETCH(Damage, damage);
        QFETCH(QString, error);

        QString bad = mFolder->FilePath(QStringLiteral("bad.ed"));
        QFile::remove(bad);
        if (kind == QLatin1String("file")) {
            bad = MakeRecordFile();
            QVERIFY(OnFile(bad, damage));
        } else if (kind == QLatin1String("text")) {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        QVERIFY(mSql->NewFile());
        const QString good = mSql->GetFileName();
        mStore->AddSample(0, 1, 2, 3, 4, 5);
        QSignalSpy status(mSql, &KSql::SignalOpenStatusChanged);
        QSignalSpy opened(mSql, &KSql::SignalOpenFile);

        QVERIFY(!mSql->OpenFile(bad));
        QVERIFY2(mSql->GetErr().contains(error), qPrintable(mSql->GetErr()));
        QVERIFY(mSql->IsOpen());
        QCOMPARE(mSql->GetFileName(), good);
        QVERIFY(mSql->IsNewFile());
        QCOMPARE(status.count(), 0);
        QCOMPARE(opened.count(), 0);
        QCOMPARE(QFileInfo::exists(bad), kind != QLatin1String("missing"));
        QVERIFY(mSql->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9)); // still writing to the good file
        QCOMPARE(Rows(good, QStringLiteral("data")), 2);
    }

    // A file from elsewhere with values no meter gives: it opens, and what it
    // holds comes into the store as it is, without undefined behaviour.
    void oddValuesFromElsewhere()
    {
        const QString path = MakeRecordFile();
        QVERIFY(OnFile(path, [](QSqlDatabase& db) {
            Run(db, "update [testInfo] set intervalTimeMs=3e9, TriggerDurationTimeMs=-5, triggerCurrentMa=9e999, "
                    "voltageUpper=9e999, voltageLower=-9e999, currentUpper='abc', currentLower=NULL, "
                    "calcElectricEnergy=7, startTime='garbage', endTime=12345, testMode=3");
            Run(db, "insert into testInfo(testMode) values(1)"); // only the first row counts
            Run(db, "update [deviceInfo] set commName='ttyX', baudRate=-9600, deviceName='X', protocol=99");
            Run(db, "insert into [data] values(0, 9e999, -9e999, NULL, 'text', 1e308, 0, 0, 0)");
            Run(db, "insert into [data] values(1e308, 1, 2, 3, 4, 5, 6, 7, 8)");
            Run(db, "insert into [dataPeak] values(7, 1, 2, 3, 4, 5, 6, 7, 8, 9)");
            Run(db, "insert into [interrupt] values(1, 2, 1e308, 99999999999)");
        }));
        QVERIFY2(mSql->OpenFile(path), qPrintable(mSql->GetErr()));
        QCOMPARE(mStore->TestMode(), TestModeTrigger);
        QVERIFY(mStore->IsCalcElectricEnergy());
        QVERIFY(!mStore->StartTime().isValid());
        QCOMPARE(mStore->Count(true), 2);
        QCOMPARE(mStore->Count(false), 1);
        QVERIFY(qIsInf(mStore->Record(0).values[TupleVoltage]));
        QCOMPARE(mStore->Record(0).values[TuplePower], 0.0);
        QCOMPARE(mStore->Record(0).values[TuplePowerFactor], 0.0);
        QVERIFY(!QtKSerialPort::GetInstance()->isOpen());
        std::pair<double, double> limit;
        QVERIFY(mStore->Limit(TupleVoltage, limit));
        QVERIFY(qIsInf(limit.first) && qIsInf(limit.second) && limit.first < 0);
        QVERIFY(!mStore->Limit(TupleCurrent, limit));
        SampleData::TimeToString(mStore->EffectiveTestTime(), true);
    }

    // A file from elsewhere whose trigger table keeps rows in insertion order
    // (no rowid key): the store still gets its trigger records in ID order.
    void triggerRecordsInIdOrder()
    {
        const QString path = MakeRecordFile();
        QVERIFY(OnFile(path, [](QSqlDatabase& db) {
            Run(db, "update [testInfo] set testMode=3");
            Run(db, "drop table [dataPeak]");
            Run(db, "create table [dataPeak]([ID] INTEGER NOT NULL UNIQUE, [time] REAL, [voltage] REAL, "
                    "[current] REAL, [power] REAL, [powerFactor] REAL, [frequency] REAL, [EValidEnergy] REAL, "
                    "[ETheoryEnergy] REAL, [EInvalidEnergy] REAL)");
            Run(db, "insert into [dataPeak] values(5, 9, 1, 500, 1, 1, 1, 0, 0, 0)");
            Run(db, "insert into [dataPeak] values(1, 2, 1, 100, 1, 1, 1, 0, 0, 0)");
        }));
        QVERIFY2(mSql->OpenFile(path), qPrintable(mSql->GetErr()));
        QCOMPARE(mStore->Count(false), 2);
        QCOMPARE(mStore->Record(0, false).values[TupleCurrent], 100.0);
        QCOMPARE(mStore->Record(1, false).values[TupleCurrent], 500.0);
    }

    // A trigger record whose row was never written (a failed write) leaves a
    // gap in the file's IDs; a test continued on the reopened file must add
    // its trigger records beside the stored ones, never over one of them.
    void continuedTriggerTestKeepsStoredRecords()
    {
        const QString path = MakeRecordFile();
        QVERIFY(OnFile(path, [](QSqlDatabase& db) {
            Run(db, "update [testInfo] set testMode=3, triggerCurrentMa=100, TriggerDurationTimeMs=0");
            Run(db, "insert into [dataPeak] values(0, 1, 1, 150, 1, 1, 1, 0, 0, 0)");
            Run(db, "insert into [dataPeak] values(2, 3, 3, 170, 3, 3, 3, 0, 0, 0)");
        }));
        QVERIFY2(mSql->OpenFile(path), qPrintable(mSql->GetErr()));
        QCOMPARE(mStore->Count(false), 2);
        QSignalSpy failed(mSql, &KSql::SignalWriteFailed);
        mStore->SetStartTime(mClock->Now());
        for (double mA : {200.0, 0.0, 210.0}) {
            mClock->Advance(500);
            mStore->AddSample(0, 230000, mA, 1, 1, 50);
        }
        QCOMPARE(mStore->Count(false), 4);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(Column(path, QStringLiteral("select current || '' from [dataPeak] order by ID")),
                 (QStringList{"150.0", "170.0", "200.0", "210.0"}));
        mSql->CloseFile();
        mStore->Clear();
        QVERIFY(mSql->OpenFile(path));
        QCOMPARE(mStore->Count(false), 4);
        QCOMPARE(mStore->Record(3, false).values[TupleCurrent], 210.0);
    }

    void saveAs()
    {
        QVERIFY(mSql->NewFile());
        const QString original = mSql->GetFileName();
        mStore->AddSample(0, 1, 2, 3, 4, 5);
        QSignalSpy status(mSql, &KSql::SignalOpenStatusChanged);
        QSignalSpy opened(mSql, &KSql::SignalOpenFile);

        // Onto itself, written another way: nothing happens.
        QVERIFY(mSql->SaveAs(QFileInfo(original).absolutePath() + QStringLiteral("/../RecordFiles/")
                             + QFileInfo(original).fileName()));
        QCOMPARE(status.count(), 0);
        QVERIFY(mSql->IsNewFile());

        // Into a folder that does not exist: refused, the file stays open.
        QVERIFY(!mSql->SaveAs(mFolder->FilePath(QStringLiteral("nowhere/copy.ed"))));
        QCOMPARE(mSql->GetErr(), QString::fromUtf8("写入文件数据失败"));
        QCOMPARE(mSql->GetFileName(), original);
        QVERIFY(mSql->IsNewFile());
        QCOMPARE(status.count(), 0);

        // Onto an existing file, whose name differs only in letter case.
        const QString target = QFileInfo(original).absolutePath() + QStringLiteral("/")
                               + QFileInfo(original).fileName().toUpper();
        QFile existing(target);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old content");
        existing.close();
        QVERIFY2(mSql->SaveAs(target), qPrintable(mSql->GetErr()));
        QCOMPARE(mSql->GetFileName(), target);
        QVERIFY(!mSql->IsNewFile());
        QCOMPARE(status.count(), 2);
        QCOMPARE(status[0][0].toBool(), false);
        QCOMPARE(status[1][0].toBool(), true);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened[0][0].toString(), target);
        QCOMPARE(Rows(target, QStringLiteral("data")), 1);
        // The copy is a file like any other the program writes, not a private one.
        QCOMPARE(QFileInfo(target).permissions(), QFileInfo(original).permissions());
        mStore->AddSample(0, 1, 2, 3, 4, 5);
        QCOMPARE(Rows(target, QStringLiteral("data")), 2);
        QCOMPARE(Rows(original, QStringLiteral("data")), 1);
        // No temporary copy is left behind.
        QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList({QStringLiteral(".*")}, QDir::Hidden | QDir::Files),
                 QStringList());

        mSql->CloseFile();
        QVERIFY(!mSql->SaveAs(target));
        QCOMPARE(mSql->GetErr(), QString::fromUtf8("没有打开文件"));
    }

    // A file from elsewhere may keep its changes in a write-ahead log beside
    // it; a copy must still hold every row written before it.
    void saveAsCopiesEveryRowOfAWalFile()
    {
        const QString path = MakeRecordFile();
        QVERIFY(OnFile(path, [](QSqlDatabase& db) { Run(db, QStringLiteral("PRAGMA journal_mode=WAL")); }));
        QVERIFY2(mSql->OpenFile(path), qPrintable(mSql->GetErr()));
        for (int i = 0; i < 3; ++i)
            QVERIFY(mSql->InsertData(i, 2, 3, 4, 5, 6, 7, 8, 9));
        const QString copy = mFolder->FilePath(QStringLiteral("walcopy.ed"));
        QVERIFY2(mSql->SaveAs(copy), qPrintable(mSql->GetErr()));
        mSql->CloseFile();
        QCOMPARE(Rows(copy, QStringLiteral("data")), 3);
        QCOMPARE(Rows(path, QStringLiteral("data")), 3);
    }

    void rowVisibleAtOnce()
    {
        QVERIFY(mSql->NewFile());
        const QString path = mSql->GetFileName();
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(mSql->InsertData(i, 2, 3, 4, 5, 6, 7, 8, 9));
            QCOMPARE(Rows(path, QStringLiteral("data")), i);
        }
        QVERIFY(mSql->InsertDataPeak(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
        QVERIFY(mSql->UpdateDataPeak(0, 10, 20, 30, 40, 50, 60, 70, 80, 90));
        QCOMPARE(Column(path, QStringLiteral("select ID || '/' || time || '/' || EInvalidEnergy from [dataPeak]")),
                 QStringList{QStringLiteral("0/10.0/90.0")});
        QVERIFY(mSql->InsertInterrupt(1.5, 2.5, 1.0, 3));
        QCOMPARE(Column(path, QStringLiteral("select interruptStart || '/' || interruptIndex from [interrupt]")),
                 QStringList{QStringLiteral("1.5/3")});
    }

    void clearData()
    {
        QVERIFY(mSql->NewFile());
        const QString path = mSql->GetFileName();
        QVERIFY(mSql->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9));
        QVERIFY(mSql->InsertDataPeak(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
        QVERIFY(mSql->InsertInterrupt(1, 2, 1, 0));
        QVERIFY(mSql->ClearData());
        for (const char* table : {"data", "dataPeak", "interrupt"})
            QCOMPARE(Rows(path, QLatin1String(table)), 0);
        for (const char* table : {"deviceInfo", "testInfo", "version"})
            QCOMPARE(Rows(path, QLatin1String(table)), 1);
    }

    void writeFailureReportedOnce()
    {
        QSignalSpy failed(mSql, &KSql::SignalWriteFailed);
        QVERIFY(!mSql->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9));
        QVERIFY(!mSql->GetErr().isEmpty());
        mStore->AddSample(0, 1, 2, 3, 4, 5);
        QCOMPARE(failed.count(), 1);
        QVERIFY(!mSql->ClearData());
        QVERIFY(!mSql->UpdateTestInfo());
        QVERIFY(!mSql->OpenFile(QString()));
        QVERIFY(!QFileInfo::exists(QString()));
    }

    void newFileFolderFails()
    {
        {
            TestAppFolder other(false);
            QFile blocker(other.FilePath(QStringLiteral("RecordFiles")));
            QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
            blocker.close();
            QVERIFY(!mSql->NewFile());
            QCOMPARE(mSql->GetErr(), QString::fromUtf8("新建文件夹失败"));
            QVERIFY(!mSql->IsOpen());
        }
        KAppFolder::SetOverride(mFolder->Path());
    }
};

QTEST_GUILESS_MAIN(TestKSql)
#include "tst_ksql.moc"
