// The live page: talks to the program over the WebSocket of the host that
// served it, shows every state the program pushes and offers its tool-bar
// commands with their questions and dialogs. No build step, no outside host.
(function () {
  'use strict';

  // ---- Quantities ---------------------------------------------------------
  // Keys as the program sends them, index 0 to 9.
  var KEYS = ['time', 'voltage', 'current', 'power', 'powerFactor', 'Frequency',
    'EValidEnergy', 'ETheoryEnergy', 'EInvalidEnergy', 'CurrentSum'];
  var NAMES = {
    zh: ['时间', '电压', '电流', '功率', '功率因数', '频率', '有效电量', '视在电量', '无功电量', '电流和'],
    en: ['Time', 'Voltage', 'Current', 'Power', 'Power factor', 'Frequency', 'Active energy', 'Apparent energy', 'Reactive energy', 'Current sum']
  };
  var SMALL_UNITS = ['', 'mV', 'mA', 'W'];
  var LARGE_UNITS = ['', 'V', 'A', 'KW'];

  // ---- Texts --------------------------------------------------------------
  var TEXT = {
    zh: {
      connecting: '正在连接…', online: '已连接', offline: '连接断开，%1 秒后重连…', reconnecting: '正在重连…',
      start: '开始测试', stop: '停止测试', oneShot: '单次测试', newFile: '新建文件', countDown: '倒计时',
      limits: '上下限', units: '单位精度', export: '导出Excel', print: '打印报告', search: '搜索设备',
      newest: '最新数据', chart: '实时曲线', stats: '统计', history: '历史数据',
      pgNewest: '最新页', pgNewer: '上一页', pgOlder: '下一页', pgOldest: '最早页', gotoPage: '跳到页', go: '跳转',
      rowsPerPage: '每页行数', set: '设置', page: '%1 / %2', noData: '暂无数据',
      portOpen: '串口已打开', portClosed: '串口未打开', testOn: '测试中', testOff: '未测试', fileOpen: '文件已打开', fileClosed: '无记录文件',
      mode0: '无测试', mode1: '常规测试', mode2: '单次测试', mode3: '触发测试', mode4: '电流和测试',
      energyOn: '计算电量', energyOff: '不计算电量', exceed: '超限 %1',
      min: '最小值', minTime: '最小值时间', max: '最大值', maxTime: '最大值时间', average: '平均值', quantity: '项目', index: '序号',
      tip: '提示', cont: '继续', cancel: '取消', close: '关闭', save: '保存', confirm: '确定',
      qNewFile: '当前数据将被清空，是否新建记录文件？', qOneShot: '单次测试将清空当前测试数据，是否继续？',
      exportTitle: '导出Excel', excelName: 'Excel 文件名', startTitle: '开始测试', normal: '常规测试', trigger: '触发测试',
      interval: '采样间隔（秒）', countDownOpt: '倒计时（0 为不启用）', day: '天', hour: '时', minute: '分', second: '秒',
      triggerDuration: '触发持续时间（秒）', triggerCurrent: '触发电流（%1）', calcEnergy: '计算电量',
      bt0: '新建文件并开始', bt1: '清空并开始', bt2: '开始', bt3: '继续',
      countDownTitle: '倒计时', limitTitle: '上下限设置', lower: '下限', upper: '上限',
      unitTitle: '单位与精度', unit: '单位', precision: '小数位', auto: '自动',
      printTitle: '打印报告', pdfName: 'PDF 文件名', searchTitle: '搜索设备', port: '串口', device: '设备类型',
      badNumber: '请输入数字', download: '下载：', triggerRecord: '最新触发记录 #%1：%2',
      lineEditLogoPath: 'Logo 路径', lineEditMainTitle: '报告标题', head: '页眉 %1', footL: '页脚左 %1', footR: '页脚右 %1',
      checkBoxHistory: '历史数据', checkBoxEnergy: '电量', checkBoxVoltageChart: '电压曲线', checkBoxCurrentChart: '电流曲线',
      checkBoxPowerChart: '功率曲线', checkBoxPowerFactorChart: '功率因数曲线', checkBoxEnergyChart: '电量曲线',
      chartPick: '曲线', curveTitle: '%1(%2)曲线', energyName: '电能量',
      pick_voltage: '电压', pick_current: '电流', pick_power: '功率', pick_powerFactor: '功率因数', pick_Frequency: '频率', pick_energy: '电量'
    },
    en: {
      connecting: 'Connecting…', online: 'Connected', offline: 'Disconnected, retrying in %1 s…', reconnecting: 'Reconnecting…',
      start: 'Start test', stop: 'Stop test', oneShot: 'Single shot', newFile: 'New file', countDown: 'Count-down',
      limits: 'Limits', units: 'Units', export: 'Export Excel', print: 'Print report', search: 'Search device',
      newest: 'Newest sample', chart: 'Live chart', stats: 'Statistics', history: 'History',
      pgNewest: 'Newest', pgNewer: 'Newer', pgOlder: 'Older', pgOldest: 'Oldest', gotoPage: 'Go to page', go: 'Go',
      rowsPerPage: 'Rows per page', set: 'Set', page: '%1 / %2', noData: 'No data',
      portOpen: 'Port open', portClosed: 'Port closed', testOn: 'Testing', testOff: 'Idle', fileOpen: 'File open', fileClosed: 'No record file',
      mode0: 'No test', mode1: 'Normal test', mode2: 'Single shot', mode3: 'Trigger test', mode4: 'Current sum test',
      energyOn: 'Energy on', energyOff: 'Energy off', exceed: 'Over limit %1',
      min: 'Min', minTime: 'Min time', max: 'Max', maxTime: 'Max time', average: 'Average', quantity: 'Quantity', index: 'No.',
      tip: 'Tip', cont: 'Continue', cancel: 'Cancel', close: 'Close', save: 'Save', confirm: 'OK',
      qNewFile: 'The shown data will be cleared. Create a new record file?', qOneShot: 'A single shot clears the shown test. Continue?',
      exportTitle: 'Export Excel', excelName: 'Excel file name', startTitle: 'Start test', normal: 'Normal', trigger: 'Trigger',
      interval: 'Interval (s)', countDownOpt: 'Count-down (0 = off)', day: 'Day', hour: 'Hour', minute: 'Min', second: 'Sec',
      triggerDuration: 'Trigger duration (s)', triggerCurrent: 'Trigger current (%1)', calcEnergy: 'Calculate energy',
      bt0: 'New file and start', bt1: 'Clear and start', bt2: 'Start', bt3: 'Continue',
      countDownTitle: 'Count-down', limitTitle: 'Limits', lower: 'Lower', upper: 'Upper',
      unitTitle: 'Units and precision', unit: 'Unit', precision: 'Decimals', auto: 'Auto',
      printTitle: 'Print report', pdfName: 'PDF file name', searchTitle: 'Search device', port: 'Port', device: 'Device type',
      badNumber: 'Enter a number', download: 'Download: ', triggerRecord: 'Newest trigger record #%1: %2',
      lineEditLogoPath: 'Logo path', lineEditMainTitle: 'Report title', head: 'Header %1', footL: 'Footer left %1', footR: 'Footer right %1',
      checkBoxHistory: 'History', checkBoxEnergy: 'Energy', checkBoxVoltageChart: 'Voltage chart', checkBoxCurrentChart: 'Current chart',
      checkBoxPowerChart: 'Power chart', checkBoxPowerFactorChart: 'Power factor chart', checkBoxEnergyChart: 'Energy chart',
      chartPick: 'Curve', curveTitle: '%1 (%2) curve', energyName: 'Energy',
      pick_voltage: 'Voltage', pick_current: 'Current', pick_power: 'Power', pick_powerFactor: 'PF', pick_Frequency: 'Freq.', pick_energy: 'Energy'
    }
  };

  // ---- State (everything the program told us) ----------------------------
  var S = {
    lang: 'zh',
    connected: false,
    greeted: false,
    hellos: 0,
    serialOpen: false, onTest: false, fileOpen: false,
    mode: 0, energy: false,
    units: {}, auto: {}, precision: {},
    limits: {},
    newest: null, newestNormal: null,
    count: 0,
    stats: null,
    exceed: 0,
    rowsPerPage: 30, pageIndex: 0, pageRows: [],
    modal: null,
    pendingDownload: 0,
    lastDownload: null,
    chartPoints: 0
  };
  for (var q0 = 1; q0 <= 9; q0++) { S.precision[q0] = 2; S.units[q0] = ''; S.auto[q0] = false; S.limits[q0] = [0, 0]; }

  function $(id) { return document.getElementById(id); }
  function t(key) {
    var s = TEXT[S.lang][key];
    if (s === undefined) s = key;
    for (var i = 1; i < arguments.length; i++) s = s.split('%' + i).join(String(arguments[i]));
    return s;
  }
  function el(tag, attrs, children) {
    var e = document.createElement(tag);
    if (attrs) for (var k in attrs) {
      if (k === 'text') e.textContent = attrs[k];
      else if (k === 'class') e.className = attrs[k];
      else if (k.slice(0, 2) === 'on') e.addEventListener(k.slice(2), attrs[k]);
      else if (attrs[k] !== false && attrs[k] !== null && attrs[k] !== undefined) e.setAttribute(k, attrs[k] === true ? '' : attrs[k]);
    }
    (children || []).forEach(function (c) { if (c) e.appendChild(typeof c === 'string' ? document.createTextNode(c) : c); });
    return e;
  }

  // ---- Units, precision, limits -------------------------------------------
  function unitText(q) {
    if (q >= 6 && q <= 8) return 'kW·h';
    if (q === 9) return 'A';
    return S.units[q] || ['', 'V', 'mA', 'W', 'PF', 'Hz'][q];
  }
  function isLarge(q) { return q >= 1 && q <= 3 && S.units[q] === LARGE_UNITS[q]; }
  // Internal unit (mV, mA, W, ...) to the unit shown.
  function toDisplay(q, v) { return (isLarge(q) || q === 9) ? v / 1000 : v; }
  function fmt(q, v) {
    if (typeof v !== 'number' || !isFinite(v)) return '–';
    var p = S.precision[q];
    if (!(p >= 0 && p <= 10)) p = 2;
    return toDisplay(q, v).toFixed(p);
  }
  // Seconds as h:mm:ss with `decimals` (0 or 1) places, rounded first so
  // that 59.96 s reads 0:01:00.0.
  function clockText(sec, decimals) {
    if (typeof sec !== 'number' || !isFinite(sec)) return '–';
    var f = decimals ? 10 : 1;
    var r = Math.round(Math.abs(sec) * f);
    var neg = sec < 0 && r > 0;
    var h = Math.floor(r / (3600 * f)), m = Math.floor(r % (3600 * f) / (60 * f)), s = r % (60 * f) / f;
    var ss = s.toFixed(decimals ? 1 : 0); if (s < 10) ss = '0' + ss;
    return (neg ? '-' : '') + h + ':' + (m < 10 ? '0' : '') + m + ':' + ss;
  }
  function fmtTime(sec) { return clockText(sec, 1); }
  // A limit is in force when its two values differ (display unit).
  function overLimit(q, v) {
    var l = S.limits[q];
    if (!l || l[0] === l[1] || typeof v !== 'number') return false;
    var d = toDisplay(q, v);
    return d < l[0] || d > l[1];
  }
  function shownQuantities() {
    var list = [1, 2, 3, 4, 5];
    if (S.energy) list.push(6, 7, 8);
    if (S.mode === 4) list.push(9);
    return list;
  }

  // ---- Connection ---------------------------------------------------------
  var ws = null, retryDelay = 1000, retryTimer = null, countdownTimer = null;
  function wsUrl() { return (location.protocol === 'https:' ? 'wss://' : 'ws://') + (location.host || '127.0.0.1:3000') + '/'; }
  function setConn(cls, text) { var c = $('conn'); c.className = 'conn ' + cls; c.textContent = text; }
  function connect() {
    clearTimeout(retryTimer); clearInterval(countdownTimer);
    setConn('conn-wait', t(S.greeted ? 'reconnecting' : 'connecting'));
    try { ws = new WebSocket(wsUrl()); } catch (e) { scheduleReconnect(); return; }
    ws.onopen = function () {
      S.connected = true; retryDelay = 1000;
      setConn('conn-ok', t('online'));
      send({ msgType: 'hello' });
      updateToolbar();
    };
    ws.onmessage = function (ev) { var m; try { m = JSON.parse(ev.data); } catch (e) { return; } handle(m); };
    ws.onclose = function () {
      // A dialog belongs to the program: after a drop, the greeting shows it again.
      if (S.connected) closeModal();
      ws = null; S.connected = false;
      updateToolbar(); renderPager(); scheduleReconnect();
    };
    ws.onerror = function () { /* onclose follows */ };
  }
  function scheduleReconnect() {
    clearTimeout(retryTimer); clearInterval(countdownTimer);
    var left = Math.round(retryDelay / 1000);
    setConn('conn-down', t('offline', left));
    countdownTimer = setInterval(function () { left = Math.max(0, left - 1); setConn('conn-down', t('offline', left)); }, 1000);
    retryTimer = setTimeout(connect, retryDelay);
    retryDelay = Math.min(retryDelay * 2, 5000);
  }
  function send(obj) {
    if (!ws || ws.readyState !== 1) return false;
    ws.send(JSON.stringify(obj));
    return true;
  }

  // ---- Incoming messages --------------------------------------------------
  var handlers = {
    'hello': function () { S.greeted = true; S.hellos++; },
    'ShowCompany': function () { $('company').hidden = false; },
    'HideCompany': function () { $('company').hidden = true; },
    'Status': function (m) {
      S.serialOpen = !!m.SerialOpenStatus; S.onTest = !!m.IsOnTest; S.fileOpen = !!m.FileIsOpen;
      updateToolbar(); updateChips();
    },
    'statusBarMsg': showStatusMsg,
    'languageChange': function (m) { setLanguage(m.languageIndex === 1 ? 'en' : 'zh'); },
    'modeChanged': function (m) { S.mode = m.mode | 0; renderAll(); },
    'CalcElectricEnergyChanged': function (m) { S.energy = !!m.calcElectricEnergy; renderAll(); chartRebuild(); },
    'unitPrecision': function (m) {
      for (var q = 1; q <= 9; q++) {
        var k = KEYS[q];
        if (k + '-unit' in m) S.units[q] = String(m[k + '-unit']);
        if (k + '-auto' in m) S.auto[q] = !!m[k + '-auto'];
        if (k + '-precision' in m) S.precision[q] = m[k + '-precision'] | 0;
      }
      renderAll(); chartRebuild();
    },
    'limit': function (m) {
      for (var q = 1; q <= 9; q++) {
        var k = KEYS[q];
        if (typeof m[k + '-lower'] === 'number' && typeof m[k + '-upper'] === 'number') S.limits[q] = [m[k + '-lower'], m[k + '-upper']];
      }
      renderAll();
    },
    'newestSampleData': function (m) {
      var firstOfNew = !S.newest || m.index < S.newest.index;
      S.newest = m;
      S.count = m.index + 1;
      if (S.mode !== 3) chartAdd(m, firstOfNew);
      historyFollow(m);
      renderNewest(); renderPager();
    },
    'newestSampleDataNormal': function (m) {
      var firstOfNew = !S.newestNormal || m.index < S.newestNormal.index;
      S.newestNormal = m;
      chartAdd(m, firstOfNew);
      renderNewest();
    },
    'MinMaxAverageData': function (m) { S.stats = m; renderStats(); },
    'exceedLimit': function (m) { S.exceed = m.count | 0; updateChips(); },
    'clearData': function (m) {
      S.exceed = m.count | 0; S.newest = null; S.newestNormal = null; S.count = 0; S.stats = null;
      S.pageRows = []; S.pageIndex = 0;
      chartReset(); renderAll();
    },
    'pageSampleData': function (m) {
      S.pageIndex = m.newPageIndex | 0;
      S.pageRows = Array.isArray(m.data) ? m.data : [];
      renderHistory(); renderPager();
    },
    'btnSetHistoryRowsPerPage': function (m) {
      S.rowsPerPage = m.RowsPerPage | 0 || 30; S.pageIndex = m.PageIndex | 0;
      $('pgRows').value = S.rowsPerPage; renderPager();
    },
    'modal-btnClose': function () { closeModal(); },
    'toolbar-btnNewFile-question': function (m) { openQuestion(m.msgType, t('qNewFile'), 'toolbar-btnNewFile-confirm'); },
    'toolbar-btnStartOneTest-question': function (m) { openQuestion(m.msgType, t('qOneShot'), 'toolbar-btnStartOneTest-confirm'); },
    'toolbar-btnExportExcel-question': function (m) { openExport(m); },
    'toolbar-btnStartNewTest': function (m) { openStart(m); },
    'toolbar-btnTestTimer': function (m) { openCountDown(m); },
    'toolbar-btnLimitSet': function (m) { openLimits(m); },
    'toolbar-btnUnitPrecisionSet': function (m) { openUnits(m); },
    'toolbar-btnPrintReport': function (m) { openPrint(m); },
    'toolbar-btnSearchDevice': function (m) { openSearch(m); },
    'downLoadFile': function (m) { showDownload(m); }
  };
  function handle(m) {
    if (!m || typeof m.msgType !== 'string') return;
    var h = handlers[m.msgType];
    if (h) h(m);
  }

  // ---- Status bar message -------------------------------------------------
  var msgTimer = null;
  function showStatusMsg(m) {
    var box = $('statusMsg');
    clearTimeout(msgTimer);
    box.className = 'statusmsg msg-' + ([0, 1, 2, 3].indexOf(m.color) >= 0 ? m.color : 0);
    box.textContent = String(m.msg === undefined ? '' : m.msg);
    if (m.timeoutMs > 0) msgTimer = setTimeout(function () { box.textContent = ''; }, m.timeoutMs);
  }

  // ---- Tool bar and chips -------------------------------------------------
  function updateToolbar() {
    var port = S.serialOpen, run = S.onTest, file = S.fileOpen, c = S.connected;
    var data = (file || port) && !run;
    function set(id, enabled, visible) {
      var b = $(id);
      b.hidden = visible === false;
      b.disabled = !c || !enabled;
    }
    set('btnStart', port && !run, !run);
    set('btnStop', port && run, port && run);
    set('btnOneShot', port && !run);
    set('btnNewFile', !run);
    set('btnTimer', port);
    set('btnLimit', file || port);
    set('btnUnit', file || port);
    set('btnExport', data);
    set('btnPrint', data);
    set('btnSearch', !run);
    $('btnLang').disabled = !c;
  }
  function chip(id, text, cls) { var e = $(id); e.textContent = text; e.className = 'chip' + (cls ? ' ' + cls : ''); }
  function updateChips() {
    chip('chipPort', t(S.serialOpen ? 'portOpen' : 'portClosed'), S.serialOpen ? 'on' : '');
    chip('chipTest', t(S.onTest ? 'testOn' : 'testOff'), S.onTest ? 'on' : '');
    chip('chipFile', t(S.fileOpen ? 'fileOpen' : 'fileClosed'), S.fileOpen ? 'on' : '');
    chip('chipMode', t('mode' + (S.mode >= 0 && S.mode <= 4 ? S.mode : 0)));
    chip('chipEnergy', t(S.energy ? 'energyOn' : 'energyOff'), S.energy ? 'on' : '');
    chip('chipExceed', t('exceed', S.exceed), S.exceed > 0 ? 'bad' : '');
  }

  // ---- Language -----------------------------------------------------------
  function setLanguage(lang) {
    S.lang = lang;
    document.documentElement.lang = lang === 'en' ? 'en' : 'zh-CN';
    $('btnLang').textContent = lang === 'en' ? '中文' : 'EN';
    var nodes = document.querySelectorAll('[data-t]');
    for (var i = 0; i < nodes.length; i++) nodes[i].textContent = t(nodes[i].getAttribute('data-t'));
    if (S.connected) setConn('conn-ok', t('online'));
    renderAll(); chartRebuild();
    if (S.lastDownload) showDownload(S.lastDownload, true);
    if (S.modal && S.modal.msg) reopenModal();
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
    $('newestIndex').textContent = rec ? '#' + rec.index + ' · ' + fmtTime(rec.time) : t('noData');
    var tl = $('triggerLine');
    tl.hidden = !(S.mode === 3 && S.newest);
    if (!tl.hidden) tl.textContent = t('triggerRecord', S.newest.index, fmt(2, S.newest.current) + ' ' + unitText(2) + ', ' + fmtTime(S.newest.time));
  }
  function renderStats() {
    var tb = $('statsTable'), m = S.stats;
    tb.textContent = '';
    tb.appendChild(el('thead', null, [el('tr', null, ['quantity', 'min', 'max', 'average', 'minTime', 'maxTime'].map(function (k) { return el('th', { text: t(k) }); }))]));
    var body = el('tbody');
    shownQuantities().forEach(function (q) {
      var k = KEYS[q];
      var get = function (s) { return m ? m[k + s] : undefined; };
      var mn = get('-min-val'), mx = get('-max-val');
      body.appendChild(el('tr', { 'data-key': k }, [
        el('td', { text: NAMES[S.lang][q] + ' (' + unitText(q) + ')' }),
        el('td', { text: fmt(q, mn), class: overLimit(q, mn) ? 'over' : '' }),
        el('td', { text: fmt(q, mx), class: overLimit(q, mx) ? 'over' : '' }),
        el('td', { text: fmt(q, get('-average-val')) }),
        el('td', { text: fmtTime(get('-min-time')) }),
        el('td', { text: fmtTime(get('-max-time')) })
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
    $('pgGoto').max = Math.max(1, p);
  }
  function renderHistory() {
    var tb = $('historyTable');
    tb.textContent = '';
    var qs = shownQuantities();
    tb.appendChild(el('thead', null, [el('tr', null, [el('th', { text: t('index') }), el('th', { text: NAMES[S.lang][0] })].concat(
      qs.map(function (q) { return el('th', { text: NAMES[S.lang][q] + ' (' + unitText(q) + ')' }); })))]));
    var body = el('tbody');
    S.pageRows.forEach(function (r) {
      body.appendChild(el('tr', { 'data-index': r.index }, [el('td', { text: String(r.index) }), el('td', { text: fmtTime(r.time) })].concat(
        qs.map(function (q) { var v = r[KEYS[q]]; return el('td', { text: fmt(q, v), class: overLimit(q, v) ? 'over' : '' }); }))));
    });
    tb.appendChild(body);
  }
  // On the newest page the table follows new records without asking the
  // program: the newest page holds the records past the last full page.
  function historyFollow(rec) {
    if (S.pageIndex !== 0) return;
    var R = S.rowsPerPage;
    var last = S.pageRows.length ? S.pageRows[S.pageRows.length - 1].index : -1;
    var row = {};
    for (var i = 0; i < KEYS.length; i++) row[KEYS[i]] = rec[KEYS[i]];
    row.index = rec.index;
    if (rec.index % R === 0) S.pageRows = [row];
    else if (last === rec.index - 1) S.pageRows.push(row);
    else return;
    renderHistory();
  }
  function renderAll() { updateChips(); renderNewest(); renderStats(); renderHistory(); renderPager(); updateToolbar(); }

  // ---- Live chart (uPlot) ---------------------------------------------------
  // Like the program's large chart: one quantity at a time on a value axis of
  // its own, labelled with its unit, or the three energies together on one.
  // Every quantity is kept, so a switch shows the whole past at once.
  var VIEWS = [
    { id: 'voltage', qs: [1] }, { id: 'current', qs: [2] }, { id: 'power', qs: [3] },
    { id: 'powerFactor', qs: [4] }, { id: 'Frequency', qs: [5] }, { id: 'energy', qs: [6, 7, 8] }
  ];
  // The program's curve colours (current darker than its light orange, so
  // that its axis reads on white); the energies share a neutral axis.
  var COLORS = ['', '#e01b1b', '#c98a12', '#009944', '#920738', '#002e37', '#e4007f', '#6a3906', '#ff9944'];
  var AXIS_FONT = '12px system-ui, -apple-system, "Segoe UI", "Noto Sans CJK SC", "Microsoft YaHei", sans-serif';
  // Time ticks in seconds: tenths only while the range is a few seconds.
  var TIME_INCRS = [0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200,
    10800, 21600, 43200, 86400, 172800, 432000, 864000];
  var WHOLE_SECONDS = TIME_INCRS.filter(function (i) { return i >= 1; });
  function timeIncrs(u, ai, min, max) { return max - min < 3 ? TIME_INCRS : WHOLE_SECONDS; }
  function timeSpace(u, ai, min, max) { return max - min < 3 ? 70 : 54; } // px for a label
  var VIEW_KEY = 'orpex.chartView';
  var MAX_POINTS = 20000;
  var chart = null, cdata = null, chartPending = false, chartViewId = loadView();

  function viewById(id) {
    for (var i = 0; i < VIEWS.length; i++) if (VIEWS[i].id === id) return VIEWS[i];
    return null;
  }
  function loadView() {
    try { var id = window.localStorage.getItem(VIEW_KEY); if (viewById(id)) return id; } catch (e) { /* no storage */ }
    return VIEWS[0].id;
  }
  function shownView() {
    var v = viewById(chartViewId) || VIEWS[0];
    return v.id === 'energy' && !S.energy ? VIEWS[0] : v;
  }
  function viewTitle(v) {
    return v.id === 'energy' ? t('curveTitle', t('energyName'), unitText(6))
      : t('curveTitle', NAMES[S.lang][v.qs[0]], unitText(v.qs[0]));
  }
  function axisLabel(v) {
    return (v.id === 'energy' ? t('energyName') : NAMES[S.lang][v.qs[0]]) + ' (' + unitText(v.qs[0]) + ')';
  }
  function pickView(id) {
    chartViewId = id;
    try { window.localStorage.setItem(VIEW_KEY, id); } catch (e) { /* kept for this page only */ }
    chartRebuild();
  }
  function renderChartPick() {
    var box = $('chartPick'), cur = shownView().id;
    box.textContent = '';
    box.setAttribute('aria-label', t('chartPick'));
    VIEWS.forEach(function (v) {
      if (v.id === 'energy' && !S.energy) return;
      box.appendChild(el('button', { type: 'button', id: 'chartPick-' + v.id, 'data-view': v.id, class: v.id === cur ? 'sel' : '',
        'aria-pressed': v.id === cur ? 'true' : 'false', title: viewTitle(v), text: t('pick_' + v.id),
        onclick: function () { pickView(v.id); } }));
    });
  }

  function chartData() { return [cdata[0]].concat(shownView().qs.map(function (q) { return cdata[q]; })); }
  function chartReset() {
    cdata = [[], [], [], [], [], [], [], [], []];
    S.chartPoints = 0;
    $('chart').setAttribute('data-points', '0');
    if (chart) chart.setData(chartData());
  }
  function chartSize() {
    var w = Math.max(280, $('chart').clientWidth);
    return { width: w, height: Math.round(Math.min(360, Math.max(220, w * 0.6))) };
  }
  // The newest value of a series: the legend shows it while the cursor is
  // not on the chart.
  function newestOf(u, si) {
    var a = u.data[si];
    for (var i = a.length - 1; i >= 0; i--) if (a[i] != null) return a[i];
    return null;
  }
  function decimalsOf(step) {
    for (var d = 0; d < 8; d++) {
      var s = step * Math.pow(10, d);
      if (Math.abs(s - Math.round(s)) < 1e-6 * Math.max(1, Math.abs(s))) return d;
    }
    return 8;
  }
  // The widest of the tick labels (the value axis is made as wide).
  var measure = null;
  function textWidth(texts) {
    if (!measure) { measure = document.createElement('canvas').getContext('2d'); measure.font = AXIS_FONT; }
    var w = 0;
    (texts || []).forEach(function (s) { w = Math.max(w, measure.measureText(String(s)).width); });
    return w;
  }
  function timeRange(u, min, max) {
    if (min == null || max == null) return [0, 1];
    return max - min < 1 ? [min, min + 1] : [min, max];
  }
  // A flat line gets a band around it instead of an axis from zero.
  function valueRange(u, min, max) {
    if (min == null || max == null) return [0, 1];
    if (max - min <= Math.abs(max) * 1e-9) {
      if (max === 0) return [0, 1];
      var d = Math.abs(max) * 0.05;
      min -= d; max += d;
    }
    return uPlot.rangeNum(min, max, 0.1, true);
  }
  function chartRebuild() {
    renderChartPick();
    if (typeof uPlot === 'undefined') return;
    if (!cdata) chartReset();
    if (chart) { chart.destroy(); chart = null; }
    var v = shownView(), q0 = v.qs[0], sz = chartSize();
    var color = v.qs.length > 1 ? '#1c2430' : COLORS[q0];
    var series = [{ label: NAMES[S.lang][0],
      value: function (u, x, si, idx) { return fmtTime(idx == null ? newestOf(u, 0) : x); } }];
    v.qs.forEach(function (q) {
      series.push({ label: NAMES[S.lang][q] + ' (' + unitText(q) + ')', scale: 'y', stroke: COLORS[q], width: 1.5, spanGaps: true,
        value: function (u, y, si, idx) { return fmt(q, idx == null ? newestOf(u, si) : y); } });
    });
    var axes = [
      { space: timeSpace, incrs: timeIncrs, font: AXIS_FONT,
        values: function (u, vals, ai, space, incr) { return vals.map(function (x) { return clockText(x, incr < 1 ? 1 : 0); }); } },
      { scale: 'y', stroke: color, font: AXIS_FONT, label: axisLabel(v), labelSize: 22, labelFont: 'bold ' + AXIS_FONT,
        size: function (u, vals) { return Math.max(36, Math.ceil(textWidth(vals)) + 20); },
        values: function (u, vals, ai, space, incr) {
          var step = toDisplay(q0, incr), dec = decimalsOf(step);
          return vals.map(function (y) { var d = toDisplay(q0, y); return (Math.abs(d) < step / 2 ? 0 : d).toFixed(dec); });
        } }
    ];
    var scales = { x: { time: false, range: timeRange }, y: { range: valueRange } };
    // Room on the right for half of the newest time label.
    chart = new uPlot({ title: viewTitle(v), width: sz.width, height: sz.height, series: series, axes: axes, scales: scales,
      padding: [null, 30, null, null], legend: { live: true }, cursor: { drag: { x: true, y: false } } }, chartData(), $('chart'));
    $('chart').setAttribute('data-view', v.id);
  }
  function chartAdd(rec, firstOfNew) {
    if (!cdata) chartReset();
    if (firstOfNew && cdata[0].length && rec.index === 0) chartReset();
    var xs = cdata[0];
    if (xs.length && rec.time < xs[xs.length - 1]) chartReset();
    else if (xs.length && rec.time === xs[xs.length - 1]) return;
    cdata[0].push(rec.time);
    for (var q = 1; q <= 8; q++) { var v = rec[KEYS[q]]; cdata[q].push(typeof v === 'number' ? v : null); }
    if (cdata[0].length > MAX_POINTS) cdata.forEach(function (a) { a.splice(0, a.length - MAX_POINTS); });
    S.chartPoints = cdata[0].length;
    $('chart').setAttribute('data-points', String(S.chartPoints));
    if (!chartPending) {
      chartPending = true;
      requestAnimationFrame(function () { chartPending = false; if (chart) chart.setData(chartData()); });
    }
  }
  var resizeTimer = null;
  window.addEventListener('resize', function () {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(function () { if (chart) chart.setSize(chartSize()); }, 100);
  });

  // ---- Dialogs --------------------------------------------------------------
  // A dialog opens on every page when the program broadcasts it and closes on
  // every page with "modal-btnClose"; a page's own cancel asks for that close.
  function closeModal() {
    S.modal = null;
    $('modalBack').hidden = true;
    $('modalBody').textContent = '';
    $('modalButtons').textContent = '';
  }
  function reopenModal() { var m = S.modal.msg; handle(m); }
  function showModal(msg, title, body, buttons, onSubmit) {
    S.modal = { msg: msg, type: msg.msgType };
    $('modalTitle').textContent = title;
    var form = $('modalBody');
    form.textContent = '';
    form.setAttribute('data-dialog', msg.msgType);
    body.forEach(function (b) { form.appendChild(b); });
    form.onsubmit = function (e) { e.preventDefault(); if (onSubmit) onSubmit(); };
    var bar = $('modalButtons');
    bar.textContent = '';
    buttons.forEach(function (b) {
      bar.appendChild(el('button', { type: 'button', class: b.cls || '', id: b.id, text: b.text, onclick: b.act }));
    });
    bar.appendChild(el('button', { type: 'button', id: 'dlgCancel', text: t('cancel'), onclick: cancelModal }));
    $('modalBack').hidden = false;
  }
  function cancelModal() { if (!send({ msgType: 'modal-btnClose' })) closeModal(); }
  document.addEventListener('keydown', function (e) { if (e.key === 'Escape' && S.modal) cancelModal(); });

  function field(label, input, inline) {
    return el('label', { class: 'field' + (inline ? ' inline' : '') }, inline ? [input, el('span', { text: label })] : [el('span', { text: label }), input]);
  }
  function numInput(id, value, attrs) {
    var a = { type: 'number', id: id, value: value === undefined || value === null ? '' : String(value), inputmode: 'decimal', step: 'any' };
    for (var k in attrs || {}) a[k] = attrs[k];
    return el('input', a);
  }
  function intOf(id) { var v = parseInt($(id).value, 10); return isFinite(v) ? v : 0; }
  function numOf(id) { var v = parseFloat($(id).value); return isFinite(v) ? v : NaN; }
  function stamp() {
    var d = new Date(), p = function (n) { return (n < 10 ? '0' : '') + n; };
    return d.getFullYear() + '-' + p(d.getMonth() + 1) + '-' + p(d.getDate()) + '-' + p(d.getHours()) + p(d.getMinutes()) + p(d.getSeconds());
  }

  function openQuestion(type, text, confirmType) {
    showModal({ msgType: type }, t('tip'), [el('p', { text: text })],
      [{ id: 'dlgConfirm', cls: 'primary', text: t('cont'), act: function () { send({ msgType: confirmType }); } }]);
  }
  function openExport(m) {
    var input = el('input', { type: 'text', id: 'excelName', value: 'Records_' + stamp() + '.xlsx', autocomplete: 'off' });
    var go = function () {
      var name = input.value.trim();
      if (name && !/\.xlsx$/i.test(name)) name += '.xlsx';
      S.pendingDownload = Date.now();
      send({ msgType: 'modal-btnExportExcel-confirm', excelName: name });
    };
    showModal(m, t('exportTitle'), [field(t('excelName'), input)], [{ id: 'dlgConfirm', cls: 'primary', text: t('confirm'), act: go }], go);
  }
  function countDownFields(m) {
    return el('div', { class: 'row4' }, ['day', 'hour', 'minute', 'second'].map(function (k) {
      return field(t(k), numInput('cd_' + k, m[k] | 0, { min: 0, inputmode: 'numeric', step: 1 }));
    }));
  }
  function countDownValues() {
    return { day: intOf('cd_day'), hour: intOf('cd_hour'), minute: intOf('cd_minute'), second: intOf('cd_second') };
  }
  function openStart(m) {
    var sel = S.modal && S.modal.type === m.msgType && S.modal.selected !== undefined ? S.modal.selected : (S.mode === 3 ? 1 : 0);
    var normal = el('div', { id: 'startNormal' }, [
      field(t('interval'), numInput('st_interval', m.interval, { min: 1, inputmode: 'numeric', step: 1 })),
      el('fieldset', null, [el('legend', { text: t('countDownOpt') }), countDownFields(m)])
    ]);
    var trig = el('div', { id: 'startTrigger' }, [
      field(t('triggerDuration'), numInput('st_duration', m.triggerDuration, { min: 0, inputmode: 'numeric', step: 1 })),
      field(t('triggerCurrent', unitText(2)), numInput('st_current', m.triggerCurrent, { min: 0 }))
    ]);
    var energy = el('input', { type: 'checkbox', id: 'st_energy' });
    energy.checked = !!m.calcElectricEnergy;
    var tabN = el('button', { type: 'button', id: 'tabNormal', text: t('normal') });
    var tabT = el('button', { type: 'button', id: 'tabTrigger', text: t('trigger') });
    function pick(s) {
      sel = s; if (S.modal) S.modal.selected = s;
      tabN.className = s === 0 ? 'sel' : ''; tabT.className = s === 1 ? 'sel' : '';
      normal.hidden = s !== 0; trig.hidden = s !== 1;
    }
    tabN.onclick = function () { pick(0); };
    tabT.onclick = function () { pick(1); };
    function go(bt) {
      var cur = numOf('st_current');
      var msg = { msgType: 'modalStartTestSet-StartNewTest', selected: sel, btnType: bt,
        interval: Math.max(1, intOf('st_interval')), triggerDuration: intOf('st_duration'),
        triggerCurrent: isFinite(cur) ? cur : 0, calcElectricEnergy: energy.checked ? 1 : 0 };
      var cd = countDownValues();
      for (var k in cd) msg[k] = cd[k];
      send(msg);
    }
    showModal(m, t('startTitle'), [el('div', { class: 'tabs' }, [tabN, tabT]), normal, trig, field(t('calcEnergy'), energy, true)],
      [0, 1, 2, 3].map(function (bt) { return { id: 'dlgStart' + bt, cls: bt === 2 ? 'primary' : '', text: t('bt' + bt), act: function () { go(bt); } }; }),
      function () { go(2); });
    pick(sel);
  }
  function openCountDown(m) {
    var go = function () { var msg = countDownValues(); msg.msgType = 'modalCountDownQuestion-confirm'; send(msg); };
    showModal(m, t('countDownTitle'), [el('p', { text: t('countDownOpt') }), countDownFields(m)],
      [{ id: 'dlgConfirm', cls: 'primary', text: t('confirm'), act: go }], go);
  }
  function openLimits(m) {
    var grid = el('div', { class: 'qgrid' }, [el('span', { class: 'h', text: t('quantity') }), el('span', { class: 'h', text: t('lower') }), el('span', { class: 'h', text: t('upper') })]);
    for (var q = 1; q <= 9; q++) {
      var k = KEYS[q], hide = (q >= 6 && !S.energy) || (q === 9 && S.mode !== 4);
      var lo = numInput('lim_' + k + '-lower', S.limits[q][0], { 'aria-label': NAMES[S.lang][q] + ' ' + t('lower') });
      var up = numInput('lim_' + k + '-upper', S.limits[q][1], { 'aria-label': NAMES[S.lang][q] + ' ' + t('upper') });
      var name = el('span', { text: NAMES[S.lang][q] + ' (' + unitText(q) + ')' });
      [name, lo, up].forEach(function (e) { e.hidden = hide; grid.appendChild(e); });
    }
    var err = el('p', { class: 'msg-3', id: 'limErr' });
    var go = function () {
      var msg = { msgType: 'modalLimit-save' };
      for (var q = 1; q <= 9; q++) {
        var k = KEYS[q], lo = numOf('lim_' + k + '-lower'), up = numOf('lim_' + k + '-upper');
        if (!isFinite(lo) || !isFinite(up)) { err.textContent = NAMES[S.lang][q] + ': ' + t('badNumber'); return; }
        msg[k + '-lower'] = lo; msg[k + '-upper'] = up;
      }
      err.textContent = '';
      send(msg);
    };
    showModal(m, t('limitTitle'), [grid, err], [{ id: 'dlgConfirm', cls: 'primary', text: t('save'), act: go }], go);
  }
  function openUnits(m) {
    var grid = el('div', { class: 'qgrid' }, [el('span', { class: 'h', text: t('quantity') }), el('span', { class: 'h', text: t('unit') }), el('span', { class: 'h', text: t('precision') })]);
    for (var q = 1; q <= 9; q++) {
      var k = KEYS[q], unit;
      if (q <= 3) {
        unit = el('select', { id: 'unit_' + k }, [el('option', { value: '0', text: t('auto') }),
          el('option', { value: '1', text: SMALL_UNITS[q] }), el('option', { value: '2', text: LARGE_UNITS[q] })]);
        unit.value = S.auto[q] ? '0' : (isLarge(q) ? '2' : '1');
      } else unit = el('span', { text: unitText(q) });
      var prec = numInput('prec_' + k, S.precision[q], { min: 0, max: 6, inputmode: 'numeric', step: 1 });
      var hide = (q >= 6 && q <= 8 && !S.energy) || (q === 9 && S.mode !== 4);
      [el('span', { text: NAMES[S.lang][q] }), unit, prec].forEach(function (e) { e.hidden = hide; grid.appendChild(e); });
    }
    var go = function () {
      var msg = { msgType: 'modalUnitPrecision-save' };
      for (var q = 1; q <= 9; q++) {
        var k = KEYS[q], idx = q <= 3 ? parseInt($('unit_' + k).value, 10) : 0;
        msg[k + '-auto'] = q <= 3 ? idx === 0 : S.auto[q];
        msg[k + '-unit'] = S.units[q] || unitText(q);
        msg[k + '-unit-index'] = idx;
        msg[k + '-precision'] = Math.max(0, intOf('prec_' + k));
      }
      send(msg);
    };
    showModal(m, t('unitTitle'), [grid], [{ id: 'dlgConfirm', cls: 'primary', text: t('save'), act: go }], go);
  }
  function printLabel(name) {
    var r = /^lineEdit_P(HT|FLT|FRT)(\d)$/.exec(name);
    if (r) return t(r[1] === 'HT' ? 'head' : r[1] === 'FLT' ? 'footL' : 'footR', r[2]);
    return TEXT[S.lang][name] || name;
  }
  function openPrint(m) {
    var items = Array.isArray(m.printSet) ? m.printSet : [];
    var nodes = [];
    var fname = el('input', { type: 'text', id: 'pdfName', value: 'Report_' + stamp() + '.pdf', autocomplete: 'off' });
    nodes.push(field(t('pdfName'), fname));
    var checks = el('fieldset', null, [el('legend', { text: t('print') })]);
    var edits = [];
    items.forEach(function (it, i) {
      var id = 'ps_' + i;
      if (it.type === 'check') {
        var c = el('input', { type: 'checkbox', id: id });
        c.checked = it.val === '1';
        if (!m.calcElectricEnergy && /Energy/.test(it.name)) c.disabled = true;
        checks.appendChild(field(printLabel(it.name), c, true));
      } else edits.push(field(printLabel(it.name), el('input', { type: 'text', id: id, value: it.val || '' })));
    });
    if (checks.childNodes.length > 1) nodes.push(checks);
    nodes = nodes.concat(edits);
    var go = function () {
      var set = items.map(function (it, i) {
        var e = $('ps_' + i);
        return { type: String(it.type), name: String(it.name), val: it.type === 'check' ? (e.checked ? '1' : '0') : e.value };
      });
      var name = fname.value.trim();
      if (name && !/\.pdf$/i.test(name)) name += '.pdf';
      S.pendingDownload = Date.now();
      send({ msgType: 'modalPrintSet-print', printSet: set, fileName: name });
    };
    showModal(m, t('printTitle'), nodes, [{ id: 'dlgConfirm', cls: 'primary', text: t('print'), act: go }], go);
  }
  function openSearch(m) {
    var coms = Array.isArray(m.com) ? m.com : [];
    var devs = Array.isArray(m.device) ? m.device : [];
    var com = el('select', { id: 'srchCom' }, coms.map(function (c, i) { return el('option', { value: String(i), text: String(c) }); }));
    var dev = el('select', { id: 'srchDev' }, devs.map(function (d, i) { return el('option', { value: String(i), text: String(d.name) }); }));
    var go = function () {
      var ci = parseInt(com.value, 10) || 0, di = parseInt(dev.value, 10) || 0, d = devs[di] || { name: '', protocolType: 0 };
      send({ msgType: 'modalSearchDevice-comfirm', comText: String(coms[ci] || ''), comIndex: ci,
        deviceText: String(d.name), deviceType: d.protocolType | 0, deviceIndex: di });
    };
    showModal(m, t('searchTitle'), [field(t('port'), com), field(t('device'), dev)],
      [{ id: 'dlgConfirm', cls: 'primary', text: t('search'), act: go }], go);
  }

  // ---- Downloads ------------------------------------------------------------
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

  // ---- Page controls --------------------------------------------------------
  function wire() {
    var bar = $('toolbar').querySelectorAll('button[data-cmd]');
    for (var i = 0; i < bar.length; i++) (function (b) {
      b.addEventListener('click', function () { send({ msgType: b.getAttribute('data-cmd') }); });
    })(bar[i]);
    $('btnLang').addEventListener('click', function () { send({ msgType: S.lang === 'en' ? 'toolbar-btnTranslateCh' : 'toolbar-btnTranslateEn' }); });
    var page = function (p) { send({ msgType: 'pageChanged', newPageIndex: p }); };
    $('pgNewest').addEventListener('click', function () { page(0); });
    $('pgNewer').addEventListener('click', function () { page(Math.max(0, S.pageIndex - 1)); });
    $('pgOlder').addEventListener('click', function () { page(Math.min(pageCount() - 1, S.pageIndex + 1)); });
    $('pgOldest').addEventListener('click', function () { page(Math.max(0, pageCount() - 1)); });
    $('pgForm').addEventListener('submit', function (e) {
      e.preventDefault();
      var g = parseInt($('pgGoto').value, 10);
      if (isFinite(g)) send({ msgType: 'btnGotoPage', GotoPage: g });
    });
    $('pgRowsSet').addEventListener('click', function () {
      var r = parseInt($('pgRows').value, 10);
      if (isFinite(r)) send({ msgType: 'btnSetHistoryRowsPerPage', RowsPerPage: r });
    });
  }

  // State for the page's own checks and for a curious technician's console.
  window.orpexPage = {
    state: S,
    chartPoints: function () { return S.chartPoints; },
    // What the chart shows: its quantity, title, value axis and the tick labels drawn.
    chart: function () {
      if (!chart) return null;
      return { view: shownView().id, title: chart.root.querySelector('.u-title').textContent,
        series: chart.series.slice(1).map(function (s) { return s.label; }),
        axisLabel: chart.axes[1].label, axisColor: chart.axes[1].stroke(chart, 1),
        xTicks: (chart.axes[0]._values || []).slice(), yTicks: (chart.axes[1]._values || []).slice() };
    },
    connected: function () { return S.connected && S.greeted; },
    dropConnection: function () { if (ws) ws.close(); },
    // Shows a message as if the program had pushed it (for trying the page out).
    receive: function (m) { handle(m); }
  };

  wire();
  $('pgRows').value = S.rowsPerPage;
  setLanguage('zh');
  // Connect once the page has loaded, so its first paint is not held up.
  if (document.readyState === 'complete') connect();
  else window.addEventListener('load', function () { setTimeout(connect, 100); });
})();
