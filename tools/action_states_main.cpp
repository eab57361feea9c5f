// action-states: prints the tool bar's rule, ActionStates::For, for all
// sixteen combinations of its four facts as JSON. The web page keeps a mirror of the
// rule; its test reads this table, so the page is checked against the
// window's own rule and the two cannot drift apart unnoticed.
#include "ActionStates.h"

#include <cstdio>

namespace {

struct Member
{
    const char* name;
    bool ActionStates::*field;
};

const Member kMembers[] = {
    {"bNew", &ActionStates::bNew},
    {"bOpen", &ActionStates::bOpen},
    {"bSave", &ActionStates::bSave},
    {"bSaveAs", &ActionStates::bSaveAs},
    {"bExportExcel", &ActionStates::bExportExcel},
    {"bPrint", &ActionStates::bPrint},
    {"bSearch", &ActionStates::bSearch},
    {"bStartVisible", &ActionStates::bStartVisible},
    {"bStartEnabled", &ActionStates::bStartEnabled},
    {"bStopVisible", &ActionStates::bStopVisible},
    {"bOneShot", &ActionStates::bOneShot},
    {"bTimer", &ActionStates::bTimer},
    {"bSetLimit", &ActionStates::bSetLimit},
    {"bSetUnit", &ActionStates::bSetUnit},
    {"bClose", &ActionStates::bClose},
    {"bRemoveRows", &ActionStates::bRemoveRows},
};
// A state added to the rule must be added above, or the table would leave it out.
static_assert(sizeof(ActionStates) == sizeof kMembers / sizeof kMembers[0] * sizeof(bool),
              "every member of ActionStates is listed in kMembers");

const char* Json(bool b)
{
    return b ? "true" : "false";
}

}

int main()
{
    std::printf("[");
    for (int i = 0; i < 16; ++i) {
        const bool port = i & 8, run = i & 4, file = i & 2, busy = i & 1;
        const ActionStates states = ActionStates::For(port, run, file, busy);
        std::printf("%s\n  {\"port\": %s, \"run\": %s, \"file\": %s, \"busy\": %s, \"states\": {", i ? "," : "",
                    Json(port), Json(run), Json(file), Json(busy));
        for (const Member& m : kMembers)
            std::printf("%s\"%s\": %s", &m == kMembers ? "" : ", ", m.name, Json(states.*m.field));
        std::printf("}}");
    }
    std::printf("\n]\n");
    return 0;
}
