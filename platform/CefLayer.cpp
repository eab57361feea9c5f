#include "CefLayer.h"

#include <vector>

namespace {
std::vector<const char*>& Calls()
{
    static std::vector<const char*> calls;
    return calls;
}
}

namespace cef_layer {
void cef_enable_highdpi_support() { Calls().push_back("cef_enable_highdpi_support"); }
int cef_execute_process(int, char**) { Calls().push_back("cef_execute_process"); return -1; }
int cef_initialize(bool) { Calls().push_back("cef_initialize"); return 1; }
void cef_run_message_loop() { Calls().push_back("cef_run_message_loop"); }
void cef_shutdown() { Calls().push_back("cef_shutdown"); }
const char* const* CallLog(int* count)
{
    *count = int(Calls().size());
    return Calls().data();
}
}
