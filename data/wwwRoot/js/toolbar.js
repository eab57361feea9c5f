// The tool bar's buttons: which are offered, by the window's own states.
(function (O) {
  'use strict';
  var S = O.S, $ = O.$;

  // ---- Tool bar -------------------------------------------------------------
  // The program sends its action states with each "Status" (the window's
  // rule, app/commands/ActionStates.h, over its facts): the page applies
  // them as the window applies them to its actions and keeps no rule of its
  // own. Each button of the page's tool bar and the states it takes:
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
  // While the page is not connected, or before the program told it the
  // states, nothing can be sent: every button is off.
  function updateToolbar() {
    var a = S.states || {}, c = S.connected;
    for (var id in BUTTONS) {
      var b = $(id), k = BUTTONS[id];
      b.hidden = k.length > 1 && !a[k[1]];
      b.disabled = !c || !a[k[0]];
    }
    $('btnLang').disabled = !c;
  }

  O.updateToolbar = updateToolbar;
})(window.Orpex);
