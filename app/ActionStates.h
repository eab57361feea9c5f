#pragma once

// What the tool bar offers, as a pure function of the three facts of the
// running system: a meter is connected (port), a test is running (run), a
// record file is open (file). The window applies it to its actions and the
// pages get the same three facts, so both always agree.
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

    static constexpr ActionStates For(bool bPort, bool bRun, bool bFile)
    {
        const bool bData = (bFile || bPort) && !bRun; // something to save, export or print
        ActionStates s;
        s.bNew = !bRun;
        s.bOpen = !bRun;
        s.bSave = bData;
        s.bSaveAs = bData;
        s.bExportExcel = bData;
        s.bPrint = bData;
        s.bSearch = !bRun;
        // Start and Stop share one place: Start while idle, Stop while running.
        s.bStartVisible = !bRun;
        s.bStartEnabled = bPort && !bRun;
        s.bStopVisible = bPort && bRun;
        s.bOneShot = bPort && !bRun;
        s.bTimer = bPort;
        s.bSetLimit = bFile || bPort;
        s.bSetUnit = bFile || bPort;
        s.bClose = !bRun;
        return s;
    }
};
