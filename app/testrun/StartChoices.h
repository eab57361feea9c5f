#pragma once
#include <QString>

#include "SampleTypes.h"

// Which ways of starting a test of one kind fit the test the store (and its
// record file) holds, as a pure function of the two test modes: the start
// dialog offers exactly these buttons, and a start the pages ask for is
// refused unless it is one of them, with one reason (Refusal). So a record
// file never holds two kinds of test: a kept test is only ever continued
// with its own kind, and "start" (which keeps the records) is for a file
// without a test.
struct StartChoices
{
    bool bNewAndStart = false;   // start type 0: a new record file, then the test
    bool bClearAndStart = false; // start type 1: the file's records deleted, then the test
    bool bStart = false;         // start type 2: the records kept, the test after them
    bool bContinue = false;      // start type 3: the kept test goes on after a pause

    static constexpr StartChoices For(EnumTestMode stored, EnumTestMode chosen)
    {
        StartChoices c;
        switch (stored) {
        case TestModeNone:
            c.bStart = true;
            break;
        case TestModeOneShot:
            c.bClearAndStart = true;
            break;
        case TestModeNormal:
        case TestModeTrigger:
        case TestModeCurrentSum:
            c.bNewAndStart = true;
            c.bClearAndStart = true;
            c.bContinue = chosen == stored;
            break;
        }
        return c;
    }

    // iStartType: 0 to 3 as above; any other number is none of them.
    constexpr bool Offers(int iStartType) const
    {
        switch (iStartType) {
        case 0: return bNewAndStart;
        case 1: return bClearAndStart;
        case 2: return bStart;
        case 3: return bContinue;
        default: return false;
        }
    }

    // Why a start of the chosen kind by the start type does not fit the
    // stored test (translated; the start dialog's own names of the button
    // and the test kinds).
    static QString Refusal(EnumTestMode stored, EnumTestMode chosen, int iStartType);
};
