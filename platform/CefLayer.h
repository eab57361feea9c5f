#pragma once
// Linux stand-in for the browser runtime's C entry points. Each keeps the
// signature's meaning: cef_execute_process answers -1 in the main process and
// 0 in a sub-process (a "--type=" switch: nothing to run here),
// the others do nothing.
namespace cef_layer {
void cef_enable_highdpi_support();
int cef_execute_process(int argc, char** argv);
int cef_initialize(bool bMultiThreadedMessageLoop);
void cef_run_message_loop();
void cef_shutdown();
// Calls made so far, in order (for tests of the start-up order).
const char* const* CallLog(int* count);
}
