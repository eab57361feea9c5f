// action-states: prints the tool bar's rule, ActionStates::For, for all
// sixteen combinations of its four facts as JSON. The web page gets the states
// with each "Status"; its test reads this table to drive the page's tool bar.
#include "ActionStates.h"

#include <cstdio>

namespace {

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
        for (const ActionStates::Member& m : ActionStates::kMembers)
            std::printf("%s\"%s\": %s", &m == ActionStates::kMembers ? "" : ", ", m.name, Json(states.*m.field));
        std::printf("}}");
    }
    std::printf("\n]\n");
    return 0;
}
