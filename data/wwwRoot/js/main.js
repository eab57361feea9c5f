// The live page: talks to the program over the WebSocket of the host that
// served it, shows every state the program pushes and offers its tool-bar
// commands with their questions and dialogs. No build step, no outside host:
// websocket.html loads the scripts of js/ in order, this one last.
(function (O) {
  'use strict';
  var S = O.S, $ = O.$, M = O.MSG;

  // ---- Page controls --------------------------------------------------------
  function wire() {
    var bar = $('toolbar').querySelectorAll('button[data-cmd]');
    for (var i = 0; i < bar.length; i++) (function (b) {
      // The button names its command (messages.js).
      b.addEventListener('click', function () { O.send({ msgType: M[b.getAttribute('data-cmd')] }); });
    })(bar[i]);
    $('btnLang').addEventListener('click', function () { O.send({ msgType: S.lang === 'en' ? M.TranslateCh : M.TranslateEn }); });
    var page = function (p) { O.send({ msgType: M.PageChanged, newPageIndex: p }); };
    $('pgNewest').addEventListener('click', function () { page(0); });
    $('pgNewer').addEventListener('click', function () { page(Math.max(0, S.pageIndex - 1)); });
    $('pgOlder').addEventListener('click', function () { page(Math.min(O.pageCount() - 1, S.pageIndex + 1)); });
    $('pgOldest').addEventListener('click', function () { page(Math.max(0, O.pageCount() - 1)); });
    $('pgForm').addEventListener('submit', function (e) {
      e.preventDefault();
      // A whole number; whether the test has that page the program says.
      var g = O.pagerValue('pgGoto', null);
      if (g !== null) O.send({ msgType: M.GotoPage, GotoPage: g });
    });
    $('pgRowsSet').addEventListener('click', function () {
      var r = O.pagerValue('pgRows', S.rowsRange);
      if (r !== null) O.send({ msgType: M.RowsPerPage, RowsPerPage: r });
    });
  }

  // State for the page's own checks and for a curious technician's console.
  window.orpexPage = {
    state: S,
    chartPoints: function () { return S.chartPoints; },
    // What the chart shows: its quantity, title, value axis and the tick labels drawn.
    chart: function () { return O.chartInfo(); },
    // Asks the program for the chart's whole test again.
    askChart: function () { O.chartAskHistory(); },
    connected: function () { return S.connected && S.greeted; },
    dropConnection: function () { O.dropConnection(); },
    // Shows a message as if the program had pushed it, and sends one as if
    // the open dialog's form had (for trying the page and the program out).
    receive: function (m) { O.handle(m); },
    send: function (m) { return O.send(m); },
    sendFromDialog: function (m) { return O.sendFromModal(m); }
  };

  wire();
  $('pgRows').value = S.rowsPerPage;
  O.setLanguage('zh');
  // Connect once the page has loaded, so its first paint is not held up.
  if (document.readyState === 'complete') O.connect();
  else window.addEventListener('load', function () { setTimeout(O.connect, 100); });
})(window.Orpex);
