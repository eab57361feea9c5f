// The tool bar's buttons: which are offered, by the window's own rule.
(function (O) {
  'use strict';
  var S = O.S, $ = O.$;

  // ---- Tool bar -------------------------------------------------------------
  // The mirror of the window's action states (app/commands/ActionStates.h,
  // ActionStates::For): the same rule over the same four facts, a meter
  // connected (port), a test running (run), a record file open (file), long
  // work reading the store (busy: an export or a report). A change to one is
  // a change to both: tests/webpage checks the page against the window's rule
  // for all sixteen combinations of the facts.
  function actionStates(port, run, file, busy) {
    var data = (file || port) && !run; // something to save, export or print
    // What would replace or add records waits for the long work's end.
    var store = !run && !busy;
    return {
      bNew: store, bOpen: store, bSave: data, bSaveAs: data, bExportExcel: data && !busy, bPrint: data && !busy,
      bSearch: store,
      // Start and Stop share one place: Start while idle, Stop while running.
      bStartVisible: !run, bStartEnabled: port && store, bStopVisible: port && run,
      bOneShot: port && store, bTimer: port, bSetLimit: file || port, bSetUnit: file || port,
      // Closing the window and removing rows: no button here, kept so the two rules stay one.
      bClose: !run, bRemoveRows: store
    };
  }
  // Each button of the page's tool bar and the action states it takes:
  // [enabled, visible]; without a second one it is always shown.
  var BUTTONS = {
    btnStart: ['bStartEnabled', 'bStartVisible'],
    btnStop: ['bStopVisible', 'bStopVisible'],
    btnOneShot: ['bOneShot'],
    btnNewFile: ['bNew'],
    btnTimer: ['bTimer'],
    btnLimit: ['bSetLimit'],
    btnUnit: ['bSetUnit'],
    btnExport: ['bExportExcel'],
    btnPrint: ['bPrint'],
    btnSearch: ['bSearch']
  };
  // While the page is not connected, nothing can be sent: every button is off.
  function updateToolbar() {
    var a = actionStates(S.serialOpen, S.onTest, S.fileOpen, S.busy), c = S.connected;
    for (var id in BUTTONS) {
      var b = $(id), k = BUTTONS[id];
      b.hidden = k.length > 1 && !a[k[1]];
      b.disabled = !c || !a[k[0]];
    }
    $('btnLang').disabled = !c;
  }

  O.actionStates = actionStates;
  O.updateToolbar = updateToolbar;
})(window.Orpex);
