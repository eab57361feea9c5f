#pragma once
#include "WidgetSave.h"

#include <QDialog>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace Ui {
class WidgetSearchDevice;
}
class DeviceConnect;
class KSql;
class LongWork;
class SampleData;
class SearchThread;
class StoreSettings;
class QCloseEvent;
class QKeyEvent;

// What a search works with, given by whoever makes the dialog.
struct DeviceSearchParts {
    QSharedPointer<SampleData> store;    // connected to the device found
    StoreSettings* settings = nullptr;   // the device catalogue
    KSql* file = nullptr;                // a new record file begins for it
    std::function<QStringList()> ports;  // the serial ports present
};

// The device search: finds the port on which a meter of the chosen device
// type answers, connects it as the shared meter link, starts a new record
// file and remembers the device in "searchDialog.xml" for the next start.
//
// Manual mode: the window runs it modally (KModal::Exec); Accepted means a
// device was found, connected and a new record file made. Automatic mode (a
// web page's request): AutoSearchDevice shows the dialog without modality and
// searches on its own; every message goes out as StatusMsg instead of a box,
// a failure rejects the dialog and a success accepts it.
//
// The probing runs on a SearchThread owned by the dialog. While it runs the
// dialog cannot be closed (title bar, Escape); destroying the dialog, or the
// application quitting, stops the search and waits for the probe in hand.
class WidgetSearchDevice : public QDialog
{
    Q_OBJECT

public:
    explicit WidgetSearchDevice(DeviceSearchParts parts, QWidget* parent = nullptr, bool bAuto = false);
    ~WidgetSearchDevice() override;

    // The device found by the last successful search (also the one read
    // from "searchDialog.xml" when the dialog was built).
    struct LastDevice {
        QString strPortName;
        int iBaudRate = 0;
        int iProtocolType = 0;
        QString strDeviceName;
    };
    LastDevice LastResult() const;

    // A web page's request: comIndex 0 searches every port, any other value
    // the port whose name is comText; deviceText names the device type.
    void AutoSearchDevice(QString comText, int comIndex, QString deviceText);
    // Delay between showing the automatic dialog and its search (ms).
    void SetAutoDelayMs(int iMs) { miAutoDelayMs = iMs; }
    // Runs the connection of the device found (long work, a DeviceConnect)
    // and returns why it cannot run now (empty when it runs). Without one
    // the dialog starts the connection itself.
    using ConnectRunner = std::function<QString(LongWork& connect)>;
    void SetConnectRunner(ConnectRunner runner) { mConnectRunner = std::move(runner); }

    // The window tells the dialog while a test runs: no search may close the
    // link under a running test. Set during a search, it stops the search and
    // nothing found is connected; the search button is disabled until the
    // window tells the test's end.
    void SetTestRunning(bool bRunning);
    bool IsSearching() const { return mbSearching; }

    // The records of "searchDialog.xml" (empty when there is no such file).
    static void ReadLastSearchSetting(std::vector<ControlValue>& values);
    static QString SettingFile();
    bool LoadSetting();
    bool SaveSetting();
    // Every message of the dialog; type is a status-bar colour level.
    void ShowMsg(QString msg, int type);

signals:
    void StatusMsg(QString strMsg, int iType);

private slots:
    void on_btnSearch_clicked();
    void on_cancelSearch_clicked();
    void SlotThreadFinished();
    void SlotTimeoutDelayAuto();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetSearching(bool bSearching);
    // Ends a running search, or the connection of the device it found,
    // without its result, and joins the thread.
    void StopSearch();
    // The device found is connected while the window goes on; then a new
    // record file begins for it.
    void ConnectFound(const QString& strPort, int iProtocol, int iBaud, const QString& strDeviceName);
    void Connected(bool bOk);

    Ui::WidgetSearchDevice* ui;
    const DeviceSearchParts mParts;
    SearchThread* mpSearchThread = nullptr;
    DeviceConnect* mConnect = nullptr;
    ConnectRunner mConnectRunner;
    bool mbAuto = false;
    bool mbTestRunning = false;
    bool mbSearching = false;
    int miAutoDelayMs = 1000;
};
