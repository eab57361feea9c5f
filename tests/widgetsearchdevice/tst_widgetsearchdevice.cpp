#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "KModal.h"
#include "KSql.h"
#include "MeterSim.h"
#include "QtKSerialPort.h"
#include "SampleData.h"
#include "StoreMeter.h"
#include "StoreSettings.h"
#include "TestLinkTimeouts.h"
#include "TestLayout.h"
#include "TestSupport.h"
#include "WidgetSave.h"
#include "LongWork.h"
#include "WidgetSearchDevice.h"

#include <memory>
#include <vector>

namespace {

using Sims = std::vector<std::unique_ptr<MeterSim>>;

const MeterSim::Reading kReading{220000, 500, 110, 1.0, 50};
constexpr int kRed = 3;

void DropDebug(QtMsgType type, const QMessageLogContext&, const QString& strMsg)
{
    if (type == QtFatalMsg)
        qFatal("%s", qPrintable(strMsg));
}

// A meter that answers nothing: requests are counted, never answered.
void Mute(MeterSim& sim)
{
    sim.AnswerOnlyAtBaud(1200);
}

Sims StartSims(int iCount, int iProtocol = 1)
{
    Sims sims;
    for (int i = 0; i < iCount; ++i) {
        auto sim = std::make_unique<MeterSim>();
        if (!sim->Start())
            return Sims();
        sim->SetReading(kReading, iProtocol);
        sims.push_back(std::move(sim));
    }
    return sims;
}

QStringList Paths(const Sims& sims)
{
    QStringList paths;
    for (const auto& sim : sims)
        paths << sim->SlavePath();
    return paths;
}

template <typename T>
T* Child(QObject& parent, const char* name)
{
    return parent.findChild<T*>(QLatin1String(name));
}

QString Value(const std::vector<ControlValue>& values, const char* name)
{
    const QString* p = WidgetSave::FindValue(values, QLatin1String(name));
    return p ? *p : QStringLiteral("<missing>");
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestWidgetSearchDevice : public QObject
{
    Q_OBJECT

    struct Message {
        QMessageBox::Icon icon;
        QString strTitle;
        QString strText;
    };

    std::unique_ptr<TestAppFolder> mFolder;
    QStringList mPorts;
    QList<Message> mMessages;
    QSharedPointer<SampleData> mStore;
    std::unique_ptr<StoreSettings> mSettings;
    std::unique_ptr<StoreMeter> mMeter;

    // What the dialog works with, as the window gives it: the program's
    // store, settings and record file, and the test's ports.
    DeviceSearchParts Parts()
    {
        return DeviceSearchParts{mStore, mSettings.get(), KSql::GetInstance(), [this] { return mPorts; }};
    }

    // Chooses the device type of the given protocol.
    static void SelectProtocol(WidgetSearchDevice& dlg, int iProtocol)
    {
        auto* combo = Child<QComboBox>(dlg, "comboBox_protocol");
        combo->setCurrentIndex(combo->findData(iProtocol));
    }

    static bool Click(WidgetSearchDevice& dlg, const char* name)
    {
        auto* button = Child<QPushButton>(dlg, name);
        if (!button || !button->isEnabled())
            return false;
        button->click();
        return true;
    }

    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const Message& m : mMessages)
            texts << m.strText;
        return texts;
    }

    // The state a successful search leaves: the meter connected, a new
    // record file, the device in "searchDialog.xml".
    void VerifyConnected(const WidgetSearchDevice& dlg, const QString& strPort, int iBaud, int iProtocol)
    {
        QCOMPARE(mStore->PortName(), strPort);
        QCOMPARE(mStore->BaudRate(), iBaud);
        QCOMPARE(int(mStore->ProtocolType()), iProtocol);
        QVERIFY(QtKSerialPort::GetInstance()->isOpen());
        QVERIFY(KSql::GetInstance()->IsOpen());
        QVERIFY(KSql::GetInstance()->IsNewFile());
        const WidgetSearchDevice::LastDevice last = dlg.LastResult();
        QCOMPARE(last.strPortName, strPort);
        QCOMPARE(last.iBaudRate, iBaud);
        QCOMPARE(last.iProtocolType, iProtocol);
        QCOMPARE(last.strDeviceName, mStore->DeviceName());
    }

private slots:
    void initTestCase()
    {
        qInstallMessageHandler(DropDebug);
        mFolder = std::make_unique<TestAppFolder>(true);
        mStore = SampleData::GetInstance();
        mSettings = std::make_unique<StoreSettings>(*mStore);
        mMeter = std::make_unique<StoreMeter>(mStore);
        UseShortLinkTimeouts(200);
        KModal::Handler handler;
        handler.message = [this](QMessageBox::Icon icon, const QString& strTitle, const QString& strText) {
            mMessages.append({icon, strTitle, strText});
        };
        KModal::SetHandler(handler);
    }

    void cleanupTestCase()
    {
        mMeter.reset();
        KSql::GetInstance()->Shutdown();
        KModal::SetHandler({});
    }

    void init()
    {
        mMessages.clear();
        mPorts.clear();
        QFile::remove(WidgetSearchDevice::SettingFile());
        KSql::GetInstance()->CloseFile();
        mStore->CloseSerialPort();
    }

    void noPortAtConstruction()
    {
        WidgetSearchDevice dlg(Parts());
        auto* ports = Child<QComboBox>(dlg, "comboBox_Serial");
        QCOMPARE(ports->count(), 1);
        QCOMPARE(ports->itemText(0), QStringLiteral("自动"));
        QVERIFY(!Child<QPushButton>(dlg, "btnSearch")->isEnabled());
        // The catalogue is offered with the protocol of each entry.
        auto* devices = Child<QComboBox>(dlg, "comboBox_protocol");
        QCOMPARE(devices->count(), mStore->DeviceConfigs().size());
        QCOMPARE(devices->itemData(1).toInt(), int(mStore->DeviceConfigs().at(1).protocolType));
    }

    // A meter that answers at one baud rate only is found at that rate; the
    // device is connected, a record file made and the finding remembered
    // for the next start, which connects it again from the file alone.
    void foundAndRemembered_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("protocol");
        QTest::newRow("9600, type 1") << 9600 << 1;
        QTest::newRow("19200, type 3") << 19200 << 3;
    }

    void foundAndRemembered()
    {
        QFETCH(int, baud);
        QFETCH(int, protocol);
        Sims sims = StartSims(1, protocol);
        QVERIFY(!sims.empty());
        MeterSim& sim = *sims[0];
        sim.AnswerOnlyAtBaud(baud);
        mPorts = Paths(sims);

        WidgetSearchDevice dlg(Parts());
        SelectProtocol(dlg, protocol);
        const int iDeviceIndex = Child<QComboBox>(dlg, "comboBox_protocol")->currentIndex();
        QVERIFY(Click(dlg, "btnSearch"));
        QVERIFY(dlg.IsSearching());
        QVERIFY(!Child<QProgressBar>(dlg, "progressBar")->isHidden());
        QVERIFY(!Child<QPushButton>(dlg, "btnClose")->isEnabled());
        QVERIFY(!Child<QPushButton>(dlg, "btnSearch")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.IsSearching(), 10000);

        QCOMPARE(MessageTexts(), QStringList());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        VerifyConnected(dlg, sim.SlavePath(), baud, protocol);
        QVERIFY(Child<QProgressBar>(dlg, "progressBar")->isHidden());

        std::vector<ControlValue> values;
        WidgetSearchDevice::ReadLastSearchSetting(values);
        QStringList names;
        for (const ControlValue& v : values)
            names << std::get<1>(v);
        QCOMPARE(names, (QStringList{"comboBox_Serial", "comboBox_protocol", "lineEditSerialName", "lineEditBaudRate",
                                     "lineEditProtocol", "lineEditDeviceName"}));
        QCOMPARE(Value(values, "comboBox_Serial"), QStringLiteral("0"));
        QCOMPARE(Value(values, "comboBox_protocol"), QString::number(iDeviceIndex));
        QCOMPARE(Value(values, "lineEditSerialName"), sim.SlavePath());
        QCOMPARE(Value(values, "lineEditBaudRate"), QString::number(baud));
        QCOMPARE(Value(values, "lineEditProtocol"), QString::number(protocol));
        QCOMPARE(Value(values, "lineEditDeviceName"), mStore->DeviceName());

        // The next start: the link is down and the file alone says where.
        mStore->CloseSerialPort();
        int iBaud = Value(values, "lineEditBaudRate").toInt();
        QString err;
        QVERIFY2(mStore->ConnectDevice(Value(values, "lineEditSerialName"),
                                       EnumProtocolType(Value(values, "lineEditProtocol").toInt()), iBaud,
                                       Value(values, "lineEditDeviceName"), err),
                 qPrintable(err));

        // A new dialog starts from the stored choice and result.
        WidgetSearchDevice next(Parts());
        QCOMPARE(Child<QComboBox>(next, "comboBox_protocol")->currentIndex(), iDeviceIndex);
        QCOMPARE(next.LastResult().strPortName, sim.SlavePath());
        QCOMPARE(next.LastResult().iBaudRate, baud);
    }

    // Ports are tried in order and the search stops at the first meter;
    // a chosen port is the only one tried.
    void severalPorts_data()
    {
        QTest::addColumn<int>("portIndex");
        QTest::addColumn<QList<int>>("probed");
        QTest::newRow("auto: every port up to the meter") << 0 << QList<int>{1, 1, 1, 0};
        QTest::newRow("the meter's port chosen") << 3 << QList<int>{0, 0, 1, 0};
    }

    void severalPorts()
    {
        QFETCH(int, portIndex);
        QFETCH(QList<int>, probed);
        Sims sims = StartSims(4);
        QVERIFY(!sims.empty());
        Mute(*sims[0]);
        Mute(*sims[1]);
        mPorts = Paths(sims);

        WidgetSearchDevice dlg(Parts());
        SelectProtocol(dlg, 1);
        Child<QComboBox>(dlg, "comboBox_Serial")->setCurrentIndex(portIndex);
        QVERIFY(Click(dlg, "btnSearch"));
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.IsSearching(), 10000);

        QCOMPARE(MessageTexts(), QStringList());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        VerifyConnected(dlg, sims[2]->SlavePath(), 9600, 1);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(sims[size_t(i)]->Requests() > 0, probed[i] != 0);
    }

    // Nothing answers (a silent meter, a port that does not exist, a meter
    // whose every answer is spoilt): each probe gives up in bounded time, the
    // dialog stays open with a warning, the link it closed stays closed and
    // the previous finding stays in the file.
    void noneAnswers()
    {
        Sims sims = StartSims(3);
        QVERIFY(!sims.empty());
        Mute(*sims[0]);
        MeterSim::Behaviour garbage;
        garbage.badChecksum = true;
        sims[1]->SetDefaultBehaviour(garbage);
        mPorts = QStringList{sims[0]->SlavePath(), QStringLiteral("/nonexistent/ttyNONE"), sims[1]->SlavePath()};
        int iBaud = 9600;
        QString err;
        // The meter answers this one: it has all the time a busy machine
        // needs; the probes that follow give up quickly again.
        UseShortLinkTimeouts(60000);
        const bool bConnected = mStore->ConnectDevice(sims[2]->SlavePath(), ProtocolType1, iBaud, QStringLiteral("x"), err);
        UseShortLinkTimeouts(200);
        QVERIFY2(bConnected, qPrintable(err));
        const std::vector<ControlValue> previous{{"edit", "lineEditSerialName", "/dev/ttyOLD"},
                                                 {"edit", "lineEditBaudRate", "9600"}};
        QVERIFY(WidgetSave::SaveValueToXml(previous, WidgetSearchDevice::SettingFile()));
        const QByteArray before = ReadFile(WidgetSearchDevice::SettingFile());

        WidgetSearchDevice dlg(Parts());
        QSignalSpy finished(&dlg, &QDialog::finished);
        QVERIFY(Click(dlg, "btnSearch"));
        QVERIFY(!QtKSerialPort::GetInstance()->isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.IsSearching(), 10000);

        QCOMPARE(mMessages.size(), 1);
        QCOMPARE(mMessages[0].icon, QMessageBox::Warning);
        QCOMPARE(mMessages[0].strTitle, QStringLiteral("提示"));
        QCOMPARE(mMessages[0].strText, QStringLiteral("没有检测到设备"));
        QCOMPARE(finished.count(), 0);
        QVERIFY(mStore->PortName().isEmpty());
        QVERIFY(!QtKSerialPort::GetInstance()->isOpen());
        QVERIFY(!KSql::GetInstance()->IsOpen());
        QCOMPARE(ReadFile(WidgetSearchDevice::SettingFile()), before);
        QVERIFY(sims[0]->Requests() > 0);
        QVERIFY(sims[1]->Requests() > 0);
        // Back to idle, ready for another try.
        QVERIFY(Child<QPushButton>(dlg, "btnSearch")->isEnabled());
        QVERIFY(Child<QPushButton>(dlg, "btnClose")->isEnabled());
        QVERIFY(Child<QPushButton>(dlg, "cancelSearch")->isHidden());
    }

    // Cancel while the second of four ports is probed: that probe ends, the
    // later ports are not tried; a meter found by that last probe counts.
    void cancel_data()
    {
        QTest::addColumn<bool>("secondAnswers");
        QTest::newRow("probe in hand fails") << false;
        QTest::newRow("probe in hand finds") << true;
    }

    void cancel()
    {
        QFETCH(bool, secondAnswers);
        Sims sims = StartSims(4);
        QVERIFY(!sims.empty());
        Mute(*sims[0]);
        if (secondAnswers)
            sims[1]->DelayAnswer(100, 1000);
        else
            Mute(*sims[1]);
        mPorts = Paths(sims);

        WidgetSearchDevice dlg(Parts());
        SelectProtocol(dlg, 1);
        QVERIFY(Click(dlg, "btnSearch"));
        QVERIFY(sims[1]->WaitForRequests(1, 5000));
        QVERIFY(Click(dlg, "cancelSearch"));
        QVERIFY(!Child<QPushButton>(dlg, "cancelSearch")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.IsSearching(), 10000);

        QCOMPARE(sims[2]->Requests(), 0);
        QCOMPARE(sims[3]->Requests(), 0);
        if (secondAnswers) {
            QCOMPARE(MessageTexts(), QStringList());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            VerifyConnected(dlg, sims[1]->SlavePath(), 9600, 1);
        } else {
            QCOMPARE(MessageTexts(), QStringList{QStringLiteral("没有检测到设备")});
            QVERIFY(mStore->PortName().isEmpty());
        }
    }

    // The device found is connected while the window goes on, through the
    // runner the dialog was given (the command path's long work): the
    // dialog searches on meanwhile to the user (Cancel ends the connection),
    // and a connection the runner refuses says why.
    void connectionOfTheDeviceFound_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("connected");
        QTest::newRow("meter answers") << "answers" << QStringList() << true;
        QTest::newRow("runner refuses") << "refused" << QStringList{QStringLiteral("正在导出Excel中。。。")} << false;
        QTest::newRow("meter silent, cancelled") << "cancel" << QStringList{QStringLiteral("没有检测到设备")} << false;
        QTest::newRow("meter silent, dialog deleted") << "delete" << QStringList() << false;
    }

    void connectionOfTheDeviceFound()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, messages);
        QFETCH(bool, connected);
        UseShortLinkTimeouts(60000);
        Sims sims = StartSims(1);
        QVERIFY(!sims.empty());
        MeterSim& sim = *sims[0];
        // The probe is answered; the connection's request is not, unless
        // the meter answers.
        if (how != QLatin1String("answers")) {
            sim.Enqueue(MeterSim::Behaviour(), 1);
            MeterSim::Behaviour silent;
            silent.silent = true;
            sim.SetDefaultBehaviour(silent);
        }
        mPorts = Paths(sims);
        auto* dlg = new WidgetSearchDevice(Parts());
        int iRuns = 0;
        dlg->SetConnectRunner([&](LongWork& work) -> QString {
            ++iRuns;
            if (how == QLatin1String("refused"))
                return QStringLiteral("正在导出Excel中。。。");
            work.Start();
            return QString();
        });
        SelectProtocol(*dlg, 1);
        QVERIFY(Click(*dlg, "btnSearch"));
        if (how == QLatin1String("cancel") || how == QLatin1String("delete")) {
            QTRY_VERIFY_WITH_TIMEOUT(sim.Requests() >= 2, 10000);
            QTest::qWait(50);
            QVERIFY(dlg->IsSearching());
            QVERIFY(mStore->IsConnecting());
            if (how == QLatin1String("cancel")) {
                QVERIFY(Click(*dlg, "cancelSearch"));
            } else {
                delete dlg;
                dlg = nullptr;
            }
        }
        if (dlg)
            QTRY_VERIFY_WITH_TIMEOUT(!dlg->IsSearching(), 20000);
        QCOMPARE(iRuns, 1);
        QCOMPARE(MessageTexts(), messages);
        QVERIFY(!mStore->IsConnecting());
        if (connected) {
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
            VerifyConnected(*dlg, sim.SlavePath(), 9600, 1);
        } else {
            QVERIFY(mStore->PortName().isEmpty());
            QVERIFY(!QtKSerialPort::GetInstance()->isOpen());
            QVERIFY(!KSql::GetInstance()->IsOpen());
        }
        delete dlg;
        UseShortLinkTimeouts(200);
    }

    // The dialog, the window that owns it, or the program going away in the
    // middle of a search: the probe in hand ends, the thread is joined, and
    // nothing of the search's end follows (no message, no connection).
    void goneDuringSearch_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("dialog deleted") << "dialog";
        QTest::newRow("owner window deleted") << "owner";
        QTest::newRow("application quits") << "quit";
    }

    void goneDuringSearch()
    {
        QFETCH(QString, how);
        Sims sims = StartSims(4);
        QVERIFY(!sims.empty());
        for (const auto& sim : sims)
            Mute(*sim);
        sims[3]->AnswerOnlyAtBaud(0);
        mPorts = Paths(sims);

        auto owner = std::make_unique<QWidget>();
        QPointer<WidgetSearchDevice> dlg = new WidgetSearchDevice(Parts(), owner.get());
        dlg->show();
        QVERIFY(Click(*dlg, "btnSearch"));
        QVERIFY(sims[1]->WaitForRequests(1, 5000));
        if (how == QLatin1String("dialog")) {
            delete dlg;
        } else if (how == QLatin1String("owner")) {
            owner.reset();
            QVERIFY(dlg.isNull());
        } else {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            QCoreApplication::exec();
            QVERIFY(!dlg->IsSearching());
            delete dlg;
        }
        // Joined: the counts are final.
        QCOMPARE(sims[2]->Requests(), 0);
        QCOMPARE(sims[3]->Requests(), 0);
        QTest::qWait(50);
        QCOMPARE(MessageTexts(), QStringList());
        QVERIFY(mStore->PortName().isEmpty());
        QVERIFY(!KSql::GetInstance()->IsOpen());
    }

    // A page's dialog closed before its delayed start: no search follows.
    void automaticClosedBeforeStart()
    {
        Sims sims = StartSims(1);
        QVERIFY(!sims.empty());
        mPorts = Paths(sims);
        WidgetSearchDevice dlg(Parts(), nullptr, true);
        dlg.SetAutoDelayMs(100);
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.AutoSearchDevice(QString(), 0, QStringLiteral("功率计 类型1"));
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.close());
        QCOMPARE(finished.count(), 1);
        QTest::qWait(300);
        QVERIFY(!dlg.IsSearching());
        QCOMPARE(sims[0]->Requests(), 0);
        QCOMPARE(finished.count(), 1);
    }

    // While a search runs, neither Escape nor the title bar's close ends the
    // dialog; once it is idle again both do, as Rejected.
    void noCloseDuringSearch_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("close") << false;
    }

    void noCloseDuringSearch()
    {
        QFETCH(bool, escape);
        Sims sims = StartSims(2);
        QVERIFY(!sims.empty());
        Mute(*sims[0]);
        Mute(*sims[1]);
        mPorts = Paths(sims);

        WidgetSearchDevice dlg(Parts());
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(Click(dlg, "btnSearch"));
        auto end = [&] {
            if (escape)
                QTest::keyClick(&dlg, Qt::Key_Escape);
            else
                dlg.close();
        };
        end();
        QVERIFY(dlg.isVisible());
        QCOMPARE(finished.count(), 0);
        QVERIFY(dlg.IsSearching());
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.IsSearching(), 10000);
        QCOMPARE(MessageTexts(), QStringList{QStringLiteral("没有检测到设备")});

        end();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    }

    // No search closes the link under a running test: refused before it
    // starts, and a test started meanwhile stops it without a connection.
    void refusedDuringTest_data()
    {
        QTest::addColumn<bool>("before");
        QTest::newRow("test running at the click") << true;
        QTest::newRow("test started during the search") << false;
    }

    void refusedDuringTest()
    {
        QFETCH(bool, before);
        Sims sims = StartSims(3);
        QVERIFY(!sims.empty());
        Mute(*sims[0]);
        mPorts = Paths(sims);

        WidgetSearchDevice dlg(Parts());
        SelectProtocol(dlg, 1);
        if (before) {
            int iBaud = 9600;
            QString err;
            QVERIFY2(mStore->ConnectDevice(sims[2]->SlavePath(), ProtocolType1, iBaud, QStringLiteral("x"), err),
                     qPrintable(err));
            sims[2]->ResetCounters();
            dlg.SetTestRunning(true);
            // No search is offered; a click that came through anyway is refused.
            QVERIFY(!Click(dlg, "btnSearch"));
            QVERIFY(QMetaObject::invokeMethod(&dlg, "on_btnSearch_clicked"));
            QVERIFY(!dlg.IsSearching());
            QCOMPARE(mStore->PortName(), sims[2]->SlavePath());
            QVERIFY(QtKSerialPort::GetInstance()->isOpen());
        } else {
            QVERIFY(Click(dlg, "btnSearch"));
            QVERIFY(sims[0]->WaitForRequests(1, 5000));
            dlg.SetTestRunning(true);
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.IsSearching(), 10000);
            QVERIFY(mStore->PortName().isEmpty());
            QVERIFY(!Child<QPushButton>(dlg, "btnSearch")->isEnabled());
        }
        // The test's end offers the search again.
        dlg.SetTestRunning(false);
        QVERIFY(Child<QPushButton>(dlg, "btnSearch")->isEnabled());
        QCOMPARE(MessageTexts(), QStringList{QStringLiteral("请先停止测试")});
        QCOMPARE(sims[1]->Requests(), 0);
        QCOMPARE(sims[2]->Requests(), 0);
        QVERIFY(!KSql::GetInstance()->IsOpen());
        QVERIFY(!QFile::exists(WidgetSearchDevice::SettingFile()));
    }

    // The device is found but no record file can be made: the link is
    // closed again, the record file's error shown, the file not written.
    void recordFileFails()
    {
        Sims sims = StartSims(1);
        QVERIFY(!sims.empty());
        mPorts = Paths(sims);
        QFile blocker(mFolder->FilePath(QStringLiteral("RecordFiles")));
        QDir(blocker.fileName()).removeRecursively();
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        WidgetSearchDevice dlg(Parts());
        QVERIFY(Click(dlg, "btnSearch"));
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.IsSearching(), 10000);
        QVERIFY(blocker.remove());

        QCOMPARE(MessageTexts(), QStringList{KSql::GetInstance()->GetErr()});
        QVERIFY(!KSql::GetInstance()->GetErr().isEmpty());
        QVERIFY(sims[0]->Requests() > 0);
        QVERIFY(mStore->PortName().isEmpty());
        QVERIFY(!QtKSerialPort::GetInstance()->isOpen());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!QFile::exists(WidgetSearchDevice::SettingFile()));
    }

    // A web page's search: messages go out as StatusMsg, a failure rejects
    // the dialog (unshown when the request itself is wrong), a find accepts.
    void automatic_data()
    {
        QTest::addColumn<bool>("ports");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<int>("comIndex");
        QTest::addColumn<QString>("comText");
        QTest::addColumn<QString>("deviceText");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("shown");
        const QString device = QStringLiteral("功率计 类型2");
        const QString sim = QStringLiteral("<sim>");
        QTest::newRow("every port") << true << true << 0 << QString() << device << QString() << true;
        QTest::newRow("named port") << true << true << 2 << sim << device << QString() << true;
        QTest::newRow("nothing answers") << true << false << 0 << QString() << device << "没有检测到设备" << true;
        QTest::newRow("no port at all") << false << true << 0 << QString() << device << "没有找到串口" << false;
        QTest::newRow("unknown port") << true << true << 1 << "/dev/ttyNONE" << device << "没有找到选择的串口名称" << false;
        QTest::newRow("unknown device") << true << true << 0 << QString() << "Nope" << "没有找到选择的设备类型" << false;
    }

    void automatic()
    {
        QFETCH(bool, ports);
        QFETCH(bool, answers);
        QFETCH(int, comIndex);
        QFETCH(QString, comText);
        QFETCH(QString, deviceText);
        QFETCH(QString, message);
        QFETCH(bool, shown);
        Sims sims = StartSims(2, 2);
        QVERIFY(!sims.empty());
        Mute(*sims[0]);
        if (!answers)
            Mute(*sims[1]);
        if (ports)
            mPorts = Paths(sims);
        comText.replace(QLatin1String("<sim>"), sims[1]->SlavePath());

        QWidget window;
        auto* dlg = new WidgetSearchDevice(Parts(), &window, true);
        dlg->SetAutoDelayMs(10);
        QSignalSpy status(dlg, &WidgetSearchDevice::StatusMsg);
        QSignalSpy finished(dlg, &QDialog::finished);
        dlg->AutoSearchDevice(comText, comIndex, deviceText);
        QCOMPARE(dlg->isVisible(), shown);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);

        QCOMPARE(mMessages.size(), 0); // never a message box
        if (message.isEmpty()) {
            QCOMPARE(status.count(), 0);
            QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
            VerifyConnected(*dlg, sims[1]->SlavePath(), 9600, 2);
        } else {
            QCOMPARE(status.count(), 1);
            QCOMPARE(status.at(0).at(0).toString(), message);
            QCOMPARE(status.at(0).at(1).toInt(), kRed);
            QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
            QVERIFY(!dlg->isVisible());
            QVERIFY(!KSql::GetInstance()->IsOpen());
        }
    }

    // Every text shows whole in either language, on the smallest screen.
    void layout_data() { AddLanguageRows(); }
    void layout()
    {
        QFETCH(int, language);
        const QStringList faults = ShownLayoutFaults(language, [this] { return std::make_unique<WidgetSearchDevice>(Parts(), nullptr, false); });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestWidgetSearchDevice)
#include "tst_widgetsearchdevice.moc"
