#include "SearchThread.h"

#include "MeterLink.h"
#include "QtKLog.h"

#include <QDebug>

SearchThread::SearchThread() : QThread(nullptr) {}

SearchThread::~SearchThread()
{
    // The owner joins before deleting; this is the last guard.
    mbRun = false;
    wait();
}

void SearchThread::run()
{
    // The probe uses a port of its own and never touches the store.
    for (const QString& strPort : qAsConst(mlstPortName)) {
        if (!mbRun)
            break;
        QString strErr;
        int iBaud = 0;
        if (MeterLink::TestSerialPort(strPort, EnumProtocolType(mProtocolType), iBaud, strErr)) {
            qDebug().noquote() << QtKLog::Excerpt(strPort) << "设备测试成功";
            miBaudRate = iBaud;
            mstrPortName = strPort;
            break;
        }
        qDebug().noquote() << QtKLog::Excerpt(strPort) << "设备测试失败:" << QtKLog::Excerpt(strErr);
    }
}
