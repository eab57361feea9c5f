#include "CefLayer.h"

#include <fstream>
#include <string>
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
// The runtime starts its sub-processes as the same executable with a
// "--type=..." switch. There is no runtime here to run one, so such a process
// ends at once with code 0; the main process (no switch) gets -1.
int cef_execute_process(int, char**)
{
    Calls().push_back("cef_execute_process");
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(cmdline, arg, '\0')) {
        if (arg.rfind("--type=", 0) == 0)
            return 0;
    }
    return -1;
}
int cef_initialize(bool) { Calls().push_back("cef_initialize"); return 1; }
void cef_run_message_loop() { Calls().push_back("cef_run_message_loop"); }
void cef_shutdown() { Calls().push_back("cef_shutdown"); }
const char* const* CallLog(int* count)
{
    *count = int(Calls().size());
    return Calls().data();
}
}
