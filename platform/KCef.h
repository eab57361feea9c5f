#pragma once
#include <QObject>

// Starter of the embedded browser runtime. The program never creates a
// browser; on Linux the runtime is not available, so the calls go to a thin
// layer of ours (CefLayer.h) that keeps the same call order and initialises
// nothing.
class KCef : public QObject
{
    Q_OBJECT
public:
    static KCef* GetInstance();
    // >= 0: this process is a runtime sub-process, return the code at once.
    // -1: the runtime was initialised in this (main) process.
    int Init(bool bMultiThreadedMessageLoop);
    void Shutdown();

private:
    KCef() = default;
    bool mInitialised = false;
};
