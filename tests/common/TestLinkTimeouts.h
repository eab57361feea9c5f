#pragma once
#include "MeterLink.h"

// Meter time-outs for tests against the simulated meter, which answers at
// once: a request that goes unanswered is given up within a fraction of a
// second instead of the field's seconds. The gap that ends an answer stays
// as it is.
inline void UseShortLinkTimeouts(int iWaitMs = 300)
{
    MeterLink::LinkTimeouts t;
    t.iWriteMs = 1000;
    t.iWaitMs = iWaitMs;
    t.iRetrySleepMs = 10;
    MeterLink::SetLinkTimeouts(t);
}
