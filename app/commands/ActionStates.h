#pragma once

// What the tool bar offers, as a pure function of the four facts of the
// running system: a meter is connected (port), a test is running (run), a
// record file is open (file), long work reads the store (busy: an Excel
// export or a PDF report, which run while the window goes on, or a record
// file being read to replace it). The window applies it to its actions and
// the pages get the same four facts, so both always agree.
struct ActionStates
{
    bool bNew = false;
    bool bOpen = false;
    bool bSave = false;
    bool bSaveAs = false;
    bool bExportExcel = false;
    bool bPrint = false;
    bool bSearch = false;
    bool bStartVisible = false;
    bool bStartEnabled = false;
    bool bStopVisible = false;
    bool bOneShot = false;
    bool bTimer = false;
    bool bSetLimit = false;
    bool bSetUnit = false;
    // Not on the tool bar: the window closes only while no test runs, so a
    // test's end time always reaches its record file.
    bool bClose = false;
    // Not on the tool bar: the history's checked rows can be removed.
    bool bRemoveRows = false;

    static constexpr ActionStates For(bool bPort, bool bRun, bool bFile, bool bBusy)
    {
        const bool bData = (bFile || bPort) && !bRun; // something to save, export or print
        // Long work reads the store in place while the window goes on: what
        // would replace or add records waits for its end, and so does other
        // long work. Save As copies the record file, not the store; limits
        // and units change what is shown, and the work has taken its own copy.
        const bool bStore = !bRun && !bBusy;
        ActionStates s;
        s.bNew = bStore;
        s.bOpen = bStore;
        s.bSave = bData;
        s.bSaveAs = bData;
        s.bExportExcel = bData && !bBusy;
        s.bPrint = bData && !bBusy;
        s.bSearch = bStore;
        // Start and Stop share one place: Start while idle, Stop while running.
        s.bStartVisible = !bRun;
        s.bStartEnabled = bPort && bStore;
        s.bStopVisible = bPort && bRun;
        s.bOneShot = bPort && bStore;
        s.bTimer = bPort;
        s.bSetLimit = bFile || bPort;
        s.bSetUnit = bFile || bPort;
        s.bClose = !bRun;
        s.bRemoveRows = bStore;
        return s;
    }

    // Every state by the name the pages know it by, in this order.
    struct Member
    {
        const char* name;
        bool ActionStates::*field;
    };
    static constexpr Member kMembers[] = {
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
};
// A state added to the rule must be named above, or the pages would not get it.
static_assert(sizeof(ActionStates) == sizeof ActionStates::kMembers / sizeof ActionStates::kMembers[0] * sizeof(bool),
              "every member of ActionStates is listed in kMembers");
