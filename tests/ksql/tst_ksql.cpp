#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include "KAppFolder.h"
#include "KSql.h"
#include "TestRecordFile.h"
#include "TestSupport.h"

#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

namespace {
QtMessageHandler gPrevHandler = nullptr;
void DropDebug(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    if (type != QtDebugMsg)
        gPrevHandler(type, context, msg);
}

// A file as opening hands it over, kept as plain values.
struct Collected : RecordFileSink {
    RecordDeviceInfo device;
    RecordTestInfo test;
    std::vector<RecordRow> samples;
    std::vector<RecordRow> triggerRecords;
    std::vector<InterruptRecord> interrupts;
    int begun = 0;

    void Begin(const RecordDeviceInfo& d, const RecordTestInfo& t) override
    {
        device = d;
        test = t;
        ++begun;
    }
    void AddSample(const RecordRow& row) override { samples.push_back(row); }
    void AddTriggerRecord(const RecordRow& row) override { triggerRecords.push_back(row); }
    void AddInterrupt(const InterruptRecord& rec) override { interrupts.push_back(rec); }
};

// The settings a new file of the tests holds: a normal test.
RecordTestInfo NormalTest()
{
    RecordTestInfo test;
    test.mode = TestModeNormal;
    return test;
}
} // namespace

class TestKSql : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestAppFolder> mFolder;
    // The time new files are named after; a test moves it by hand.
    QDateTime mNow = QDateTime(QDate(2026, 3, 1), QTime(8, 0));
    KSql* mSql = nullptr;

    bool NewFile() { return mSql->NewFile(RecordDeviceInfo(), NormalTest(), mNow); }
    void Advance(qint64 ms) { mNow = mNow.addMSecs(ms); }

    // A new record file, closed again; returns its path.
    QString MakeRecordFile()
    {
        if (!NewFile())
            return QString();
        const QString path = mSql->GetFileName();
        mSql->CloseFile();
        Advance(1000);
        return path;
    }

private slots:
    void initTestCase()
    {
        gPrevHandler = qInstallMessageHandler(DropDebug);
        mFolder = std::make_unique<TestAppFolder>(false);
        mSql = KSql::GetInstance();
    }

    void init()
    {
        mSql->CloseFile();
    }

    void newFileSchema()
    {
        QVERIFY2(NewFile(), qPrintable(mSql->GetErr()));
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
        // Nothing of its making is left beside it.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QFileInfo(path).fileName()});
    }

    // A kill at any moment of NewFile leaves no file under a record's name
    // that is not a complete record file.
    void newFileKilledAnyTime()
    {
        {
            TestAppFolder folder(false);
            QRandomGenerator random(15);
            for (int round = 0; round < 20; ++round) {
                Advance(1000);
                int made[2];
                QCOMPARE(::pipe(made), 0);
                const pid_t child = ::fork();
                QVERIFY(child >= 0);
                if (child == 0) {
                    ::close(made[0]);
                    for (;;) {
                        NewFile();
                        (void)!::write(made[1], "x", 1);
                    }
                }
                ::close(made[1]);
                // Once the child has made a file, at a random moment of the
                // files it makes next.
                char c = 0;
                QCOMPARE(::read(made[0], &c, 1), ssize_t(1));
                ::usleep(useconds_t(random.bounded(40000)));
                ::kill(child, SIGKILL);
                ::close(made[0]);
                int status = 0;
                QCOMPARE(::waitpid(child, &status, 0), child);
            }
            const QDir records(folder.FilePath(QStringLiteral("RecordFiles")));
            const QStringList names = records.entryList({QStringLiteral("Records_*")}, QDir::Files);
            QVERIFY(!names.isEmpty());
            for (const QString& name : names) {
                QVERIFY2(mSql->CheckFile(records.filePath(name)), qPrintable(name + ": " + mSql->GetErr()));
                QCOMPARE(Rows(records.filePath(name), QStringLiteral("version")), 1);
            }
            // The next new file clears away what the killed ones left unfinished.
            Advance(1000);
            QVERIFY2(NewFile(), qPrintable(mSql->GetErr()));
            mSql->CloseFile();
            const QStringList left = records.entryList({QStringLiteral(".Records_*")}, QDir::Files | QDir::Hidden);
            QVERIFY2(left.isEmpty(), qPrintable(left.join(',')));
        }
        KAppFolder::SetOverride(mFolder->Path());
    }

    // Only unfinished temporary files of new record files that no NewFile
    // holds (locked) are removed, and only in the record-file folder.
    void newFileRemovesLeftovers_data()
    {
        QTest::addColumn<QString>("path"); // in the application folder
        QTest::addColumn<bool>("locked");  // held by a NewFile that is running
        QTest::addColumn<bool>("link");    // a symbolic link to a file outside
        QTest::addColumn<bool>("removed");
        const QString part = QStringLiteral("RecordFiles/.Records_2026-03-01-075959.0123abcd.part");
        QTest::newRow("unfinished") << part << false << false << true;
        QTest::newRow("its journal") << part + "-journal" << false << false << true;
        QTest::newRow("in use") << part << true << false << false;
        QTest::newRow("link") << part << false << true << false;
        QTest::newRow("other suffix") << part + ".bak" << false << false << false;
        QTest::newRow("not hidden") << "RecordFiles/Records_2026-03-01-075959.0123abcd.part" << false << false << false;
        QTest::newRow("other name") << "RecordFiles/.Records_mine.part" << false << false << false;
        QTest::newRow("upper-case digits") << "RecordFiles/.Records_2026-03-01-075959.0123ABCD.part" << false << false
                                           << false;
        QTest::newRow("sub-folder") << "RecordFiles/keep/.Records_2026-03-01-075959.0123abcd.part" << false << false
                                    << false;
        QTest::newRow("application folder") << ".Records_2026-03-01-075959.0123abcd.part" << false << false << false;
    }

    void newFileRemovesLeftovers()
    {
        QFETCH(QString, path);
        QFETCH(bool, locked);
        QFETCH(bool, link);
        QFETCH(bool, removed);
        TestAppFolder folder(false);
        const QString file = folder.FilePath(path);
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        const QString outside = folder.FilePath(QStringLiteral("outside.txt"));
        QFile target(link ? outside : file);
        QVERIFY(target.open(QIODevice::WriteOnly));
        QVERIFY(target.write("x") == 1);
        target.close();
        if (link)
            QVERIFY(QFile::link(outside, file));
        // A NewFile of another program, still making its file.
        const int fd = locked ? ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC) : -1;
        if (locked)
            QVERIFY(fd >= 0 && ::flock(fd, LOCK_EX) == 0);

        Advance(1000);
        QVERIFY2(NewFile(), qPrintable(mSql->GetErr()));
        mSql->CloseFile();
        if (fd >= 0)
            ::close(fd);
        QCOMPARE(QFileInfo(file).exists() || QFileInfo(file).isSymLink(), !removed);
        if (link)
            QVERIFY(QFileInfo::exists(outside));
        KAppFolder::SetOverride(mFolder->Path());
    }

    void twoNewFilesInOneSecond()
    {
        QVERIFY(NewFile());
        const QString first = mSql->GetFileName();
        mSql->InsertData(0, 1, 2, 3, 4, 5, 0, 0, 0);
        QVERIFY(NewFile()); // same (fake) second
        const QString second = mSql->GetFileName();
        QVERIFY(first != second);
        QVERIFY(mSql->IsNewFile());
        QCOMPARE(Rows(first, QStringLiteral("data")), 1);
        QCOMPARE(Rows(second, QStringLiteral("data")), 0);
        mSql->CloseFile();
        Advance(1000);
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
        Collected read;
        QCOMPARE(mSql->OpenFile(path, read), error.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(mSql->GetErr(), error);
    }

    // What a file holds comes back as it was written: the device and test
    // settings given to NewFile and UpdateTestInfo, the rows in the order
    // written (trigger records in the order of their IDs) and the pauses.
    void openHandsOverPlainValues()
    {
        RecordDeviceInfo device;
        device.strPort = QStringLiteral("ttyS7");
        device.iBaud = 19200;
        device.strDevice = QStringLiteral("Meter & <B>");
        device.protocol = ProtocolType3;
        QVERIFY2(mSql->NewFile(device, NormalTest(), mNow), qPrintable(mSql->GetErr()));
        const QString path = mSql->GetFileName();
        RecordTestInfo test;
        test.iIntervalMs = 1500;
        test.mode = TestModeTrigger;
        test.dbTriggerCurrentMa = 2.5;
        test.iTriggerDurationMs = 700;
        test.start = QDateTime(QDate(2026, 3, 1), QTime(8, 0, 1, 250));
        test.end = QDateTime(QDate(2026, 3, 2), QTime(9, 30));
        for (size_t q = 0; q < test.limits.size(); ++q)
            test.limits[q] = {q * 10.0 + 0.5, q * 10.0 + 9.25};
        test.bCalcElectricEnergy = true;
        QVERIFY(mSql->UpdateTestInfo(test));
        QVERIFY(mSql->InsertData(0.5, 1, 2, 3, 4, 5, 6, 7, 8));
        QVERIFY(mSql->InsertData(1.5, 11, 12, 13, 14, 15, 16, 17, 18));
        QVERIFY(mSql->InsertDataPeak(1, 9, 1, 500, 1, 1, 1, 0, 0, 0));
        QVERIFY(mSql->InsertDataPeak(0, 2, 1, 100, 1, 1, 1, 0, 0, 0));
        QVERIFY(mSql->InsertInterrupt(1.5, 61.5, 60.0, 1));
        mSql->CloseFile();

        Collected read;
        QVERIFY2(mSql->OpenFile(path, read), qPrintable(mSql->GetErr()));
        QCOMPARE(read.begun, 1);
        QCOMPARE(read.device.strPort, device.strPort);
        QCOMPARE(read.device.iBaud, device.iBaud);
        QCOMPARE(read.device.strDevice, device.strDevice);
        QCOMPARE(read.device.protocol, device.protocol);
        QCOMPARE(read.test.iIntervalMs, test.iIntervalMs);
        QCOMPARE(read.test.mode, test.mode);
        QCOMPARE(read.test.dbTriggerCurrentMa, test.dbTriggerCurrentMa);
        QCOMPARE(read.test.iTriggerDurationMs, test.iTriggerDurationMs);
        QCOMPARE(read.test.start, test.start);
        QCOMPARE(read.test.end, test.end);
        QVERIFY(read.test.limits == test.limits);
        QCOMPARE(read.test.bCalcElectricEnergy, true);
        QCOMPARE(read.samples.size(), size_t(2));
        QVERIFY((read.samples[1] == RecordRow{1.5, 11, 12, 13, 14, 15, 16, 17, 18}));
        QCOMPARE(read.triggerRecords.size(), size_t(2));
        QCOMPARE(read.triggerRecords[0][TupleCurrent], 100.0);
        QCOMPARE(read.triggerRecords[1][TupleCurrent], 500.0);
        QCOMPARE(read.interrupts.size(), size_t(1));
        QCOMPARE(read.interrupts[0].iIndex, 1);
        QCOMPARE(read.interrupts[0].dbGap, 60.0);
        QCOMPARE(read.interrupts[0].dbEnd, 61.5);
        QCOMPARE(read.interrupts[0].dbStart, 1.5);
    }

    void saveAs()
    {
        QVERIFY(NewFile());
        const QString original = mSql->GetFileName();
        mSql->InsertData(0, 1, 2, 3, 4, 5, 0, 0, 0);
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
        mSql->InsertData(0, 1, 2, 3, 4, 5, 0, 0, 0);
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
        Collected read;
        QVERIFY2(mSql->OpenFile(path, read), qPrintable(mSql->GetErr()));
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
        QVERIFY(NewFile());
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
        QVERIFY(NewFile());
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

    // The rows go together or not at all: a delete that fails part way
    // leaves every row in place.
    void clearDataAllOrNothing()
    {
        QVERIFY(NewFile());
        const QString path = mSql->GetFileName();
        QVERIFY(mSql->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9));
        QVERIFY(mSql->InsertDataPeak(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
        QVERIFY(OnFile(path, [](QSqlDatabase& db) { Run(db, "drop table [interrupt]"); }));
        QVERIFY(!mSql->ClearData());
        QVERIFY2(mSql->GetErr().contains(QLatin1String("interrupt")), qPrintable(mSql->GetErr()));
        QCOMPARE(Rows(path, QStringLiteral("data")), 1);
        QCOMPARE(Rows(path, QStringLiteral("dataPeak")), 1);
    }

    void everyWriteFailureReported()
    {
        QSignalSpy failed(mSql, &KSql::SignalWriteFailed);
        QVERIFY(!mSql->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9));
        QVERIFY(!mSql->GetErr().isEmpty());
        mSql->InsertData(0, 1, 2, 3, 4, 5, 0, 0, 0);
        QCOMPARE(failed.count(), 2);
        QVERIFY(!mSql->ClearData());
        QVERIFY(!mSql->UpdateTestInfo(NormalTest()));
        Collected read;
        QVERIFY(!mSql->OpenFile(QString(), read));
        QVERIFY(!QFileInfo::exists(QString()));
    }

    // Rows written together are committed together or not at all. Another
    // program's lock is Busy: nothing written, nothing reported, and the
    // next attempt starts clean; anything else is a failure, reported once.
    void writeTogether_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("reports");
        const int written = int(KSql::WriteOutcome::Written);
        const int busy = int(KSql::WriteOutcome::Busy);
        const int failed = int(KSql::WriteOutcome::Failed);
        QTest::newRow("nothing in the way") << "" << written << 0;
        QTest::newRow("another program reads the file") << "reader" << busy << 0;
        QTest::newRow("another program writes the file") << "writer" << busy << 0;
        QTest::newRow("the second row refused") << "duplicate" << failed << 1;
        QTest::newRow("file deleted") << "deleted" << failed << 1;
    }

    void writeTogether()
    {
        QFETCH(QString, fault);
        QFETCH(int, outcome);
        QFETCH(int, reports);
        QVERIFY(NewFile());
        const QString path = mSql->GetFileName();
        QVERIFY(mSql->InsertDataPeak(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
        std::unique_ptr<RecordFileReader> other;
        if (fault == QLatin1String("reader") || fault == QLatin1String("writer")) {
            other = std::make_unique<RecordFileReader>(path, fault == QLatin1String("writer"));
            QVERIFY(other->IsHolding());
        }
        if (fault == QLatin1String("deleted"))
            QVERIFY(QFile::remove(path));
        QSignalSpy failures(mSql, &KSql::SignalWriteFailed);
        const auto rows = [this](int iPeakId) {
            return [this, iPeakId] {
                return mSql->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9)
                       && mSql->InsertDataPeak(iPeakId, 1, 2, 3, 4, 5, 6, 7, 8, 9);
            };
        };
        QCOMPARE(int(mSql->WriteTogether(rows(fault == QLatin1String("duplicate") ? 0 : 1))), outcome);
        QCOMPARE(failures.count(), reports);
        if (outcome != int(KSql::WriteOutcome::Written))
            QVERIFY(!mSql->GetErr().isEmpty());
        other.reset();
        if (fault == QLatin1String("deleted"))
            return;
        const bool bWritten = outcome == int(KSql::WriteOutcome::Written);
        QCOMPARE(Rows(path, QStringLiteral("data")), bWritten ? 1 : 0);
        QCOMPARE(Rows(path, QStringLiteral("dataPeak")), bWritten ? 2 : 1);
        if (outcome == int(KSql::WriteOutcome::Busy)) {
            QCOMPARE(mSql->WriteTogether(rows(1)), KSql::WriteOutcome::Written);
            QCOMPARE(Rows(path, QStringLiteral("data")), 1);
        }
    }

    // The check before a test: a trial write, taken back. Readers do not
    // keep a test from starting (its samples wait for them); a writer is
    // Busy for the moment; a file that cannot be written says why.
    void checkWritable_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("outcome");
        QTest::newRow("nothing in the way") << "" << int(KSql::WriteOutcome::Written);
        QTest::newRow("another program reads the file") << "reader" << int(KSql::WriteOutcome::Written);
        QTest::newRow("another program writes the file") << "writer" << int(KSql::WriteOutcome::Busy);
        QTest::newRow("file deleted") << "deleted" << int(KSql::WriteOutcome::Failed);
        QTest::newRow("no file open") << "closed" << int(KSql::WriteOutcome::Failed);
    }

    void checkWritable()
    {
        QFETCH(QString, fault);
        QFETCH(int, outcome);
        QVERIFY(NewFile());
        const QString path = mSql->GetFileName();
        QVERIFY(mSql->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9));
        std::unique_ptr<RecordFileReader> other;
        if (fault == QLatin1String("reader") || fault == QLatin1String("writer"))
            other = std::make_unique<RecordFileReader>(path, fault == QLatin1String("writer"));
        if (fault == QLatin1String("deleted"))
            QVERIFY(QFile::remove(path));
        if (fault == QLatin1String("closed"))
            mSql->CloseFile();
        QSignalSpy failures(mSql, &KSql::SignalWriteFailed);
        QCOMPARE(int(mSql->CheckWritable()), outcome);
        QCOMPARE(failures.count(), 0);
        if (outcome == int(KSql::WriteOutcome::Failed))
            QVERIFY(!mSql->GetErr().isEmpty());
        other.reset();
        if (fault == QLatin1String("deleted"))
            return;
        QCOMPARE(Rows(path, QStringLiteral("data")), 1);
        QCOMPARE(Column(path, QStringLiteral("select count(*) from [version]")), QStringList{QStringLiteral("1")});
    }

    void newFileFolderFails()
    {
        {
            TestAppFolder other(false);
            QFile blocker(other.FilePath(QStringLiteral("RecordFiles")));
            QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
            blocker.close();
            QVERIFY(!NewFile());
            QCOMPARE(mSql->GetErr(), QString::fromUtf8("新建文件夹失败"));
            QVERIFY(!mSql->IsOpen());
        }
        KAppFolder::SetOverride(mFolder->Path());
    }
};

QTEST_GUILESS_MAIN(TestKSql)
#include "tst_ksql.moc"
