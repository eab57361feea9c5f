// The page's side of the program's page protocol: the WebSocket to the host
// that served the page (reconnecting by itself), what the page sends, and
// what each pushed message does.
(function (O) {
  'use strict';
  var S = O.S, $ = O.$, t = O.t, KEYS = O.KEYS, M = O.MSG;

  // ---- Connection ---------------------------------------------------------
  var ws = null, retryDelay = 1000, retryTimer = null, countdownTimer = null, closeWhy = '';
  // Why the program closed the connection: the key of a text of the page's
  // own for the reasons it knows, else the program's words ('' for none).
  var CLOSE_CODES = { 1009: 'closedTooLong' };
  var CLOSE_REASONS = {
    'too many pages': 'closedTooManyPages', 'too many messages': 'closedTooManyMessages', 'message too slow': 'closedTooSlow'
  };
  function closeReason(ev) {
    return CLOSE_CODES[ev.code] || CLOSE_REASONS[ev.reason] || String(ev.reason || '');
  }
  function wsUrl() { return (location.protocol === 'https:' ? 'wss://' : 'ws://') + (location.host || '127.0.0.1:3000') + '/'; }
  function setConn(cls, text) { var c = $('conn'); c.className = 'conn ' + cls; c.textContent = text; c.title = text; }
  function connect() {
    clearTimeout(retryTimer); clearInterval(countdownTimer);
    setConn('conn-wait', t(S.greeted ? 'reconnecting' : 'connecting'));
    try { ws = new WebSocket(wsUrl()); } catch (e) { scheduleReconnect(); return; }
    ws.onopen = function () {
      S.connected = true; retryDelay = 1000; closeWhy = '';
      setConn('conn-ok', t('online'));
      send({ msgType: M.Hello });
      // The chart shows the whole test, not only what arrives from now on.
      O.chartAskHistory();
      O.updateToolbar();
    };
    ws.onmessage = function (ev) { var m; try { m = JSON.parse(ev.data); } catch (e) { return; } handle(m); };
    ws.onclose = function (ev) {
      closeWhy = closeReason(ev);
      // A dialog belongs to the program: after a drop, the greeting shows it again.
      if (S.connected) O.closeModal();
      ws = null; S.connected = false;
      O.updateToolbar(); O.renderPager(); scheduleReconnect();
    };
    ws.onerror = function () { /* onclose follows */ };
  }
  function scheduleReconnect() {
    clearTimeout(retryTimer); clearInterval(countdownTimer);
    var left = Math.round(retryDelay / 1000);
    var down = function () { setConn('conn-down', closeWhy ? t('offlineWhy', left, t(closeWhy)) : t('offline', left)); };
    down();
    countdownTimer = setInterval(function () { left = Math.max(0, left - 1); down(); }, 1000);
    retryTimer = setTimeout(connect, retryDelay);
    retryDelay = Math.min(retryDelay * 2, 5000);
  }
  function send(obj) {
    if (!ws || ws.readyState !== 1) return false;
    ws.send(JSON.stringify(obj));
    // The types sent last, newest at the end (for the page's test and a
    // curious technician's console).
    S.sent.push(obj.msgType);
    if (S.sent.length > 50) S.sent.shift();
    return true;
  }

  function dropConnection() { if (ws) ws.close(); }

  // ---- Incoming messages --------------------------------------------------
  // What each pushed message does, by its type.
  var handlers = {};
  // The greeting's answer: the program's whole state follows, the test's
  // records only where it holds some, so none of the test the page showed
  // before (the program may have opened another file meanwhile) stays.
  handlers[M.Hello] = function () {
    S.greeted = true; S.hellos++;
    S.newest = null; S.newestNormal = null; S.count = 0; S.stats = null;
    O.forgetPagerReasons();
  };
  handlers[M.ShowCompany] = function () { $('company').hidden = false; };
  handlers[M.HideCompany] = function () { $('company').hidden = true; };
  handlers[M.Status] = function (m) {
    S.serialOpen = !!m.SerialOpenStatus; S.onTest = !!m.IsOnTest; S.fileOpen = !!m.FileIsOpen; S.busy = !!m.IsBusy;
    S.states = m.states && typeof m.states === 'object' ? m.states : {};
    O.updateToolbar(); O.updateChips(); O.updateProgress();
  };
  handlers[M.StatusBarMsg] = function (m) { O.showStatusMsg(m); };
  // The page's numbers and the reasons of their checks, as the program sends them.
  function takeRanges(m) {
    if (m.ranges && Array.isArray(m.ranges.RowsPerPage)) S.rowsRange = m.ranges.RowsPerPage;
    if (m.reasons && typeof m.reasons === 'object') S.reasons = m.reasons;
  }
  handlers[M.LanguageChange] = function (m) { takeRanges(m); O.setLanguage(m.languageIndex === 1 ? 'en' : 'zh'); };
  // Both carry the quantities the program shows now.
  function takeShown(m) { if (Array.isArray(m.shown)) S.shown = m.shown.map(Number); }
  handlers[M.ModeChanged] = function (m) { S.mode = m.mode | 0; takeShown(m); O.renderAll(); O.chartRebuild(); };
  handlers[M.CalcElectricEnergyChanged] = function (m) {
    S.energy = !!m.calcElectricEnergy; takeShown(m); O.renderAll(); O.chartRebuild();
  };
  handlers[M.UnitPrecision] = function (m) {
    for (var q = 1; q <= 9; q++) {
      var k = KEYS[q];
      if (k + '-unit' in m) S.units[q] = String(m[k + '-unit']);
      if (k + '-auto' in m) S.auto[q] = !!m[k + '-auto'];
      if (k + '-precision' in m) S.precision[q] = m[k + '-precision'] | 0;
    }
    O.renderAll(); O.chartRebuild();
  };
  handlers[M.Limit] = function (m) {
    for (var q = 1; q <= 9; q++) {
      var k = KEYS[q];
      if (typeof m[k + '-lower'] === 'number' && typeof m[k + '-upper'] === 'number') S.limits[q] = [m[k + '-lower'], m[k + '-upper']];
    }
    O.renderAll();
  };
  handlers[M.NewestSampleData] = function (m) {
    var firstOfNew = !S.newest || m.index < S.newest.index;
    S.newest = m;
    S.count = m.index + 1;
    if (S.mode !== 3) O.chartAdd(m, firstOfNew);
    O.historyFollow(m);
    O.renderNewest(); O.renderPager();
  };
  handlers[M.NewestSampleDataNormal] = function (m) {
    var firstOfNew = !S.newestNormal || m.index < S.newestNormal.index;
    S.newestNormal = m;
    O.chartAdd(m, firstOfNew);
    O.renderNewest();
  };
  handlers[M.MinMaxAverageData] = function (m) { S.stats = m; O.renderStats(); };
  handlers[M.ExceedLimit] = function (m) { S.exceed = m.count | 0; O.updateChips(); };
  handlers[M.ClearData] = function (m) {
    S.exceed = m.count | 0; S.newest = null; S.newestNormal = null; S.count = 0; S.stats = null;
    S.pageRows = []; S.pageIndex = 0;
    // A reason the pager's fields showed was for the records that went.
    O.forgetPagerReasons();
    O.chartReset(); O.renderAll();
  };
  handlers[M.PageSampleData] = function (m) {
    S.pageIndex = m.newPageIndex | 0;
    S.pageRows = Array.isArray(m.data) ? m.data : [];
    O.renderHistory(); O.renderPager();
  };
  handlers[M.RowsPerPage] = function (m) {
    S.rowsPerPage = m.RowsPerPage | 0 || 30; S.pageIndex = m.PageIndex | 0;
    // The page sizes the program takes, for the pager's own check.
    takeRanges(m);
    O.forgetPagerReasons();
    $('pgRows').value = S.rowsPerPage; O.renderPager();
  };
  handlers[M.ModalClose] = function () { O.closeModal(); };
  handlers[M.NewFileQuestion] = function (m) { O.openQuestion(m.msgType, t('qNewFile'), M.NewFileConfirm); };
  handlers[M.OneShotQuestion] = function (m) { O.openQuestion(m.msgType, t('qOneShot'), M.OneShotConfirm); };
  handlers[M.ExportQuestion] = function (m) { O.openExport(m); };
  handlers[M.StartDialog] = function (m) { O.openStart(m); };
  handlers[M.CountDownDialog] = function (m) { O.openCountDown(m); };
  handlers[M.LimitDialog] = function (m) { O.openLimits(m); };
  handlers[M.UnitDialog] = function (m) { O.openUnits(m); };
  handlers[M.PrintDialog] = function (m) { O.openPrint(m); };
  handlers[M.SearchDialog] = function (m) { O.openSearch(m); };
  handlers[M.DownloadFile] = function (m) { O.showDownload(m); };
  handlers[M.WorkProgress] = function (m) { O.showProgress(m); };
  handlers[M.ChartHistory] = function (m) { O.chartHistory(m); };
  handlers[M.Refused] = function (m) { O.showRefused(m); };
  function handle(m) {
    if (!m || typeof m.msgType !== 'string') return;
    var h = Object.prototype.hasOwnProperty.call(handlers, m.msgType) ? handlers[m.msgType] : null;
    if (h) h(m);
  }
  // A message the program pushes that a script of its own shows (for
  // example the progress of a long piece of work): that script names it here.
  function addHandler(type, fn) { handlers[type] = fn; }

  O.connect = connect;
  O.send = send;
  O.setConn = setConn;
  O.handle = handle;
  O.addHandler = addHandler;
  O.dropConnection = dropConnection;
})(window.Orpex);
