/*
 * KCef::Init calls the CefLayer entry points in start-up order: high-DPI support, the sub-process
 * check, initialise once per process, then, with a single-threaded loop, the message loop followed
 * by shutdown.
 */
#include "KCef.h"
#include "CefLayer.h"

KCef* KCef::GetInstance()
{
    static KCef instance;
    return &instance;
}

int KCef::Init(bool bMultiThreadedMessageLoop)
{
    cef_layer::cef_enable_highdpi_support();
    const int r = cef_layer::cef_execute_process(0, nullptr);
    if (r >= 0)
        return r;
    if (!mInitialised) {
        mInitialised = true;
        cef_layer::cef_initialize(bMultiThreadedMessageLoop);
    }
    if (!bMultiThreadedMessageLoop) {
        cef_layer::cef_run_message_loop();
        cef_layer::cef_shutdown();
    }
    return -1;
}

void KCef::Shutdown()
{
    cef_layer::cef_shutdown();
}
