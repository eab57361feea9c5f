// What the page shows of the program's state: the status line, the chips,
// the newest values, the statistics, the history table and its pager, the
// download link, all in the page's language.
(function (O) {
  'use strict';
  var S = O.S, $ = O.$, t = O.t, el = O.el, KEYS = O.KEYS, NAMES = O.NAMES, unitText = O.unitText,
    fmt = O.fmt, fmtTime = O.fmtTime, overLimit = O.overLimit, shownQuantities = O.shownQuantities;

  // ---- Status bar message -------------------------------------------------
  var msgTimer = null;
  function showStatusMsg(m) {
    var box = $('statusMsg');
    clearTimeout(msgTimer);
    box.className = 'statusmsg msg-' + ([0, 1, 2, 3].indexOf(m.color) >= 0 ? m.color : 0);
    box.textContent = String(m.msg === undefined ? '' : m.msg);
    // The line keeps its room (websocket.css): a text longer than it scrolls
    // within it and reads whole as its title.
    box.title = box.textContent;
    if (m.timeoutMs > 0) msgTimer = setTimeout(function () { box.textContent = ''; box.title = ''; }, m.timeoutMs);
  }

  // ---- Chips ----------------------------------------------------------------
  function chip(id, text, cls) { var e = $(id); e.textContent = text; e.className = 'chip' + (cls ? ' ' + cls : ''); }
  function updateChips() {
    chip('chipPort', t(S.serialOpen ? 'portOpen' : 'portClosed'), S.serialOpen ? 'on' : '');
    chip('chipTest', t(S.onTest ? 'testOn' : 'testOff'), S.onTest ? 'on' : '');
    chip('chipFile', t(S.fileOpen ? 'fileOpen' : 'fileClosed'), S.fileOpen ? 'on' : '');
    chip('chipMode', t('mode' + (S.mode >= 0 && S.mode <= 4 ? S.mode : 0)));
    chip('chipEnergy', t(S.energy ? 'energyOn' : 'energyOff'), S.energy ? 'on' : '');
    chip('chipExceed', t('exceed', S.exceed), S.exceed > 0 ? 'bad' : '');
    // As the desktop's status bar counts: trigger records in a trigger test.
    chip('chipTotal', t('total', S.count));
  }

  // ---- Language -----------------------------------------------------------
  function setLanguage(lang) {
    S.lang = lang;
    document.documentElement.lang = lang === 'en' ? 'en' : 'zh-CN';
    $('btnLang').textContent = lang === 'en' ? '中文' : 'EN';
    var nodes = document.querySelectorAll('[data-t]');
    for (var i = 0; i < nodes.length; i++) nodes[i].textContent = t(nodes[i].getAttribute('data-t'));
    if (S.connected) O.setConn('conn-ok', t('online'));
    // A reason beside a pager field was given in the other language.
    forgetPagerReasons();
    renderAll(); O.chartRebuild();
    if (S.lastDownload) showDownload(S.lastDownload, true);
    if (S.modal && S.modal.msg) O.reopenModal();
  }

  // ---- Newest values, statistics, history ---------------------------------
  function valueRecord() { return S.mode === 3 ? (S.newestNormal || S.newest) : S.newest; }
  function renderNewest() {
    var rec = valueRecord(), box = $('values');
    box.textContent = '';
    shownQuantities().forEach(function (q) {
      var v = rec ? rec[KEYS[q]] : undefined;
      box.appendChild(el('div', { class: 'val' + (overLimit(q, v) ? ' over' : ''), 'data-key': KEYS[q] }, [
        el('div', { class: 'name', text: NAMES[S.lang][q] }),
        el('div', null, [el('span', { class: 'num', text: fmt(q, v) }), el('span', { class: 'unit', text: unitText(q) })])
      ]));
    });
    $('newestIndex').textContent = rec ? '#' + O.rowNumber(rec.index) + ' · ' + fmtTime(rec.time) : t('noData');
    var tl = $('triggerLine');
    tl.hidden = !(S.mode === 3 && S.newest);
    if (!tl.hidden) tl.textContent = t('triggerRecord', O.rowNumber(S.newest.index), fmt(2, S.newest.current) + ' ' + unitText(2) + ', ' + fmtTime(S.newest.time));
  }
  // The samples the program holds (in a trigger test its records are the
  // trigger records, its samples the normal ones).
  function sampleCount() {
    var rec = S.mode === 3 ? S.newestNormal : S.newest;
    return rec ? rec.index + 1 : 0;
  }
  function renderStats() {
    // Without samples there are no statistics: the desktop shows a dash.
    var tb = $('statsTable'), m = sampleCount() > 0 ? S.stats : null;
    tb.textContent = '';
    tb.appendChild(el('thead', null, [el('tr', null, ['quantity', 'min', 'max', 'average', 'minTime', 'maxTime'].map(function (k) { return el('th', { text: t(k) }); }))]));
    var body = el('tbody');
    shownQuantities().forEach(function (q) {
      var k = KEYS[q];
      var get = function (s) { return m ? m[k + s] : undefined; };
      var dash = function (text) { return m ? text : '-'; };
      var mn = get('-min-val'), mx = get('-max-val');
      body.appendChild(el('tr', { 'data-key': k }, [
        el('td', { text: NAMES[S.lang][q] + ' (' + unitText(q) + ')' }),
        el('td', { text: dash(fmt(q, mn)), class: overLimit(q, mn) ? 'over' : '' }),
        el('td', { text: dash(fmt(q, mx)), class: overLimit(q, mx) ? 'over' : '' }),
        el('td', { text: dash(fmt(q, get('-average-val'))) }),
        el('td', { text: dash(fmtTime(get('-min-time'))) }),
        el('td', { text: dash(fmtTime(get('-max-time'))) })
      ]));
    });
    tb.appendChild(body);
  }
  function pageCount() { return S.count > 0 ? Math.ceil(S.count / S.rowsPerPage) : 0; }
  function renderPager() {
    var p = pageCount();
    $('pgInfo').textContent = p ? t('page', S.pageIndex + 1, p) : t('noData');
    var ok = S.connected;
    $('pgNewest').disabled = !ok || S.pageIndex === 0;
    $('pgNewer').disabled = !ok || S.pageIndex <= 0;
    $('pgOlder').disabled = !ok || S.pageIndex >= p - 1;
    $('pgOldest').disabled = !ok || S.pageIndex >= p - 1;
    $('pgGo').disabled = $('pgRowsSet').disabled = !ok;
  }
  function renderHistory() {
    var tb = $('historyTable');
    tb.textContent = '';
    var qs = shownQuantities();
    tb.appendChild(el('thead', null, [el('tr', null, [el('th', { text: t('index') }), el('th', { text: NAMES[S.lang][0] })].concat(
      qs.map(function (q) { return el('th', { text: NAMES[S.lang][q] + ' (' + unitText(q) + ')' }); })))]));
    var body = el('tbody');
    S.pageRows.forEach(function (r) {
      body.appendChild(el('tr', { 'data-index': r.index }, [el('td', { text: O.rowNumber(r.index) }), el('td', { text: fmtTime(r.time) })].concat(
        qs.map(function (q) { var v = r[KEYS[q]]; return el('td', { text: fmt(q, v), class: overLimit(q, v) ? 'over' : '' }); }))));
    });
    tb.appendChild(body);
  }
  // On the newest page the table follows new records without asking the
  // program: the newest page holds the records past the last full page. A
  // record sent again is the same record changed (a trigger record while it
  // is followed takes every new sample): its row shows it as it is now.
  function historyFollow(rec) {
    if (S.pageIndex !== 0) return;
    var R = S.rowsPerPage;
    var n = S.pageRows.length, last = n ? S.pageRows[n - 1].index : -1;
    var row = {};
    for (var i = 0; i < KEYS.length; i++) row[KEYS[i]] = rec[KEYS[i]];
    row.index = rec.index;
    if (last === rec.index) S.pageRows[n - 1] = row;
    else if (rec.index % R === 0) S.pageRows = [row];
    else if (last === rec.index - 1) S.pageRows.push(row);
    else return;
    renderHistory();
  }
  // The pager's own fields, checked as the program checks them (range: the
  // whole numbers [lowest, highest] it takes); the program's reasons for
  // them are shown beside them.
  function pagerValue(id, range) {
    // A reason the other pager field showed was for an earlier try: only
    // this field's check counts now.
    ['pgGoto', 'pgRows'].forEach(function (other) { if (other !== id) O.unmarkField($(other)); });
    var v = O.checkFields([{ input: $(id), check: function (s) { return O.checkNumber(s, O.rangeRule(range)); } }]);
    return v ? v[id] : null;
  }
  // The pager's reasons were for the records, page size and language of
  // then: they go when those change.
  function forgetPagerReasons() {
    ['pgGoto', 'pgRows'].forEach(function (id) { if ($(id)) O.unmarkField($(id)); });
  }
  function pagerRefused(m) {
    var M = O.MSG;
    var input = m.command === M.GotoPage ? $('pgGoto') : m.command === M.RowsPerPage ? $('pgRows') : null;
    if (!input) return false;
    O.markField(input, String(m.reason));
    return true;
  }
  function renderAll() { updateChips(); renderNewest(); renderStats(); renderHistory(); renderPager(); O.updateToolbar(); }

  // ---- Downloads ------------------------------------------------------------
  // The program offers a file to the page that asked for it alone; the link
  // stands until this page asks for another file.
  function clearDownload() {
    var box = $('download');
    box.textContent = '';
    box.hidden = true;
    S.lastDownload = null;
  }
  function showDownload(m, again) {
    var path = String(m.filePath || ''), name = String(m.fileName || '');
    if (!path || /(^|[\\/])\.\.([\\/]|$)/.test(path)) return;
    var href = path.split('/').map(encodeURIComponent).join('/');
    var box = $('download');
    box.textContent = '';
    var a = el('a', { href: href, download: name, id: 'downloadLink', text: name });
    box.appendChild(document.createTextNode(t('download')));
    box.appendChild(a);
    box.hidden = false;
    S.lastDownload = { filePath: path, fileName: name };
    // The page that asked for the file fetches it at once; the others keep the link.
    if (!again && S.pendingDownload && Date.now() - S.pendingDownload < 10 * 60 * 1000) {
      S.pendingDownload = 0;
      a.click();
    }
  }

  O.showStatusMsg = showStatusMsg;
  O.updateChips = updateChips;
  O.setLanguage = setLanguage;
  O.renderNewest = renderNewest;
  O.renderStats = renderStats;
  O.pageCount = pageCount;
  O.renderPager = renderPager;
  O.renderHistory = renderHistory;
  O.historyFollow = historyFollow;
  O.renderAll = renderAll;
  O.showDownload = showDownload;
  O.pagerValue = pagerValue;
  O.pagerRefused = pagerRefused;
  O.forgetPagerReasons = forgetPagerReasons;
  O.clearDownload = clearDownload;
})(window.Orpex);
