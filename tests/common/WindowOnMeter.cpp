/*
 * Builds and tears down the main-window fixture on a simulated meter. A test calls StartMeter,
 * sets its seams, calls OpenWindow, then Connect or ConnectWithNewFile, and ends with Close. Every
 * bool step stores its reason in error through Failed.
 */
#include "WindowOnMeter.h"

#include "KSql.h"
#include "SampleData.h"
#include "StoreFile.h"

const MeterSim::Reading WindowOnMeter::kReading{230000, 500, 110, 0.96, 50};

namespace {

bool Failed(QString& strError, const QString& strWhy)
{
    strError = strWhy;
    return false;
}

} // namespace

bool WindowOnMeter::StartMeter()
{
    // The folder override is in place before the window exists, so the window finds its
    // configuration there.
    folder = std::make_unique<TestAppFolder>();
    sim = std::make_unique<MeterSim>();
    if (!sim->Start())
        return Failed(error, QStringLiteral("the simulated meter did not start"));
    sim->SetReading(kReading, 1);
    return true;
}

void WindowOnMeter::OpenWindow()
{
    if (!seams.arguments)
        seams.arguments = QStringList{QStringLiteral("test")};
    window = std::make_unique<ORPEX>(seams);
}

bool WindowOnMeter::Connect()
{
    int iBaud = 9600;
    QString err;
    if (!SampleData::GetInstance()->ConnectDevice(sim->SlavePath(), ProtocolType1, iBaud, QStringLiteral("x"), err))
        return Failed(error, QStringLiteral("the meter did not connect: %1").arg(err));
    return true;
}

bool WindowOnMeter::ConnectWithNewFile()
{
    // Short-circuit: no record file is attempted when connecting failed, and error keeps the
    // connection's reason.
    return Connect()
           && (StoreFile::NewFile(*SampleData::GetInstance(), *KSql::GetInstance())
               || Failed(error, QStringLiteral("no new record file")));
}

QStringList WindowOnMeter::Ports() const
{
    return sim ? QStringList{sim->SlavePath()} : QStringList();
}

void WindowOnMeter::Close()
{
    // The window first: whatever work it still runs reads the record file.
    if (window)
        window->SlotStop(0);
    window.reset();
    KSql::GetInstance()->CloseFile();
    // The store is a singleton that outlives the window, so it is emptied and reset rather than
    // destroyed. The simulated meter goes only after its port is closed.
    const auto store = SampleData::GetInstance();
    store->CloseSerialPort();
    store->Clear();
    store->SetTestMode(TestModeNone);
    sim.reset();
    folder.reset();
}
