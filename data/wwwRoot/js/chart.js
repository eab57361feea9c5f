// The live chart (uPlot): one quantity at a time, or the three energies,
// from every sample that arrived since the page opened.
(function (O) {
  'use strict';
  var S = O.S, $ = O.$, t = O.t, el = O.el, KEYS = O.KEYS, NAMES = O.NAMES, unitText = O.unitText,
    toDisplay = O.toDisplay, fmt = O.fmt, clockText = O.clockText, fmtTime = O.fmtTime;

  // ---- Live chart (uPlot) ---------------------------------------------------
  // Like the program's large chart: one quantity at a time on a value axis of
  // its own, labelled with its unit, or the three energies together on one.
  // It shows the whole test: the program sends it reduced to the chart's
  // width when the page connects (for each pixel column the first, smallest,
  // largest and last sample, as the desktop's charts draw it), and every
  // sample that follows is appended. Every quantity is kept, so a switch
  // shows the whole test at once.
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
  // Samples appended after the reduced test: past this many the page asks
  // for the whole test again, reduced anew.
  var MAX_APPENDED = 20000;
  var chart = null, chartPending = false, chartViewId = loadView();
  // The reduced test (index: its last sample; per quantity times and values)
  // and the samples after it (index, time, the eight values).
  var past = null, live = null, askedAt = -1;

  function viewById(id) {
    for (var i = 0; i < VIEWS.length; i++) if (VIEWS[i].id === id) return VIEWS[i];
    return null;
  }
  function loadView() {
    try { var id = window.localStorage.getItem(VIEW_KEY); if (viewById(id)) return id; } catch (e) { /* no storage */ }
    return VIEWS[0].id;
  }
  // A view is offered while the program shows its quantities (the energies
  // while energy is calculated; power, power factor and frequency outside a
  // current-sum test).
  function offered(v) {
    var shown = O.shownQuantities();
    return v.qs.every(function (q) { return shown.indexOf(q) >= 0; });
  }
  function shownView() {
    var v = viewById(chartViewId) || VIEWS[0];
    return offered(v) ? v : VIEWS[0];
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
      if (!offered(v)) return;
      box.appendChild(el('button', { type: 'button', id: 'chartPick-' + v.id, 'data-view': v.id, class: v.id === cur ? 'sel' : '',
        'aria-pressed': v.id === cur ? 'true' : 'false', title: viewTitle(v), text: t('pick_' + v.id),
        onclick: function () { pickView(v.id); } }));
    });
  }

  function emptyPast() { var p = { index: -1, t: {}, v: {} }; for (var q = 1; q <= 8; q++) { p.t[q] = []; p.v[q] = []; } return p; }
  function emptyLive() { var l = { index: [], t: [], v: {} }; for (var q = 1; q <= 8; q++) l.v[q] = []; return l; }
  // One quantity: its reduced test, then the samples appended.
  function lineOf(q) { return [past.t[q].concat(live.t), past.v[q].concat(live.v[q])]; }
  function chartData() {
    var qs = shownView().qs;
    if (qs.length === 1) return lineOf(qs[0]);
    // The energies were reduced each on its own: their times are joined.
    return uPlot.join(qs.map(lineOf));
  }
  function countPoints() {
    var n = live.t.length;
    for (var q = 1; q <= 8; q++) n = Math.max(n, past.t[q].length + live.t.length);
    S.chartPoints = n;
    $('chart').setAttribute('data-points', String(n));
  }
  function redraw() {
    countPoints();
    if (chartPending) return;
    chartPending = true;
    requestAnimationFrame(function () { chartPending = false; if (chart) chart.setData(chartData()); });
  }
  function chartReset() {
    past = emptyPast(); live = emptyLive(); askedAt = -1;
    countPoints();
    if (chart) chart.setData(chartData());
  }
  // The width the program reduces the test to: the chart's pixel columns.
  function plotColumns() { return Math.round(Math.max(64, chartSize().width - 60)); }
  function chartAskHistory() {
    askedAt = live ? live.t.length : 0;
    S.chartAskedAt = performance.now();
    O.send({ msgType: O.MSG.ChartHistory, columns: plotColumns() });
  }
  // The program's reduced test: it holds every sample up to m.index.
  function chartHistory(m) {
    if (!past) chartReset();
    var p = emptyPast();
    p.index = typeof m.index === 'number' ? m.index : -1;
    for (var q = 1; q <= 8; q++) {
      var pairs = Array.isArray(m[KEYS[q]]) ? m[KEYS[q]] : [];
      for (var i = 0; i + 1 < pairs.length; i += 2) { p.t[q].push(pairs[i]); p.v[q].push(pairs[i + 1]); }
    }
    past = p;
    // The samples appended after it stay.
    var keep = 0;
    while (keep < live.index.length && live.index[keep] <= p.index) keep++;
    if (keep) {
      live.index.splice(0, keep); live.t.splice(0, keep);
      for (var k = 1; k <= 8; k++) live.v[k].splice(0, keep);
    }
    askedAt = -1;
    redraw();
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
  // The time axis always shows at least two labels: its range starts on a
  // step of the labels it will carry (a first sample at 0.001 s starts the
  // axis at 0), so a label stands at its start and, the steps being chosen
  // as far apart as the labels need, the next one fits before its end; when
  // even that does not fit, the two ends are the labels.
  function plotWidth(u) {
    var w = u.bbox && u.bbox.width ? u.bbox.width / (window.devicePixelRatio || 1) : 0;
    return w > 0 ? w : Math.max(50, u.width - 70);
  }
  function timeStep(u, min, max) {
    var incrs = timeIncrs(u, 0, min, max), px = plotWidth(u) / (max - min), space = timeSpace(u, 0, min, max);
    for (var i = 0; i < incrs.length; i++) if (incrs[i] * px >= space) return incrs[i];
    return incrs[incrs.length - 1];
  }
  function timeRange(u, min, max) {
    if (min == null || max == null) return [0, 1];
    if (max - min < 1) max = min + 1;
    var step = timeStep(u, min, max);
    return [+(Math.floor(min / step + 1e-9) * step).toFixed(6), max];
  }
  function timeSplits(u, ai, min, max, incr) {
    var out = [];
    for (var x = Math.ceil(min / incr - 1e-9) * incr; x <= max + incr * 1e-9; x += incr) out.push(+x.toFixed(6));
    return out.length >= 2 ? out : [min, max];
  }
  // Whole seconds unless a label falls between them.
  function timeLabels(u, vals) {
    var tenths = vals.some(function (x) { return Math.abs(x - Math.round(x)) > 1e-6; });
    return vals.map(function (x) { return clockText(x, tenths ? 1 : 0); });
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
    if (!past) chartReset();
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
      { space: timeSpace, incrs: timeIncrs, splits: timeSplits, font: AXIS_FONT, values: timeLabels },
      { scale: 'y', stroke: color, font: AXIS_FONT, label: axisLabel(v), labelSize: 22, labelFont: 'bold ' + AXIS_FONT,
        size: function (u, vals) { return Math.max(36, Math.ceil(textWidth(vals)) + 20); },
        values: function (u, vals, ai, space, incr) {
          var step = toDisplay(q0, incr), dec = decimalsOf(step);
          return vals.map(function (y) { var d = toDisplay(q0, y); return (Math.abs(d) < step / 2 ? 0 : d).toFixed(dec); });
        } }
    ];
    var scales = { x: { time: false, range: timeRange }, y: { range: valueRange } };
    // Room on the right for half of the newest time label.
    // When the chart last drew, and what (for the page's test and a curious
    // technician's console).
    var drawn = function (u) { S.chartDrawnAt = performance.now(); S.chartDrawnPoints = u.data[0].length; };
    chart = new uPlot({ title: viewTitle(v), width: sz.width, height: sz.height, series: series, axes: axes, scales: scales,
      padding: [null, 30, null, null], legend: { live: true }, cursor: { drag: { x: true, y: false } },
      hooks: { draw: [drawn] } }, chartData(), $('chart'));
    $('chart').setAttribute('data-view', v.id);
  }
  function chartAdd(rec, firstOfNew) {
    if (!past) chartReset();
    // A new test starts again at sample 0.
    if (firstOfNew && rec.index === 0 && (live.t.length || past.index >= 0)) chartReset();
    if (rec.index <= past.index) return;
    var n = live.t.length;
    if (n && rec.index <= live.index[n - 1]) return;
    live.index.push(rec.index);
    live.t.push(rec.time);
    for (var q = 1; q <= 8; q++) { var v = rec[KEYS[q]]; live.v[q].push(typeof v === 'number' ? v : null); }
    if (live.t.length > MAX_APPENDED && askedAt < 0 && S.connected) chartAskHistory();
    redraw();
  }
  var resizeTimer = null;
  window.addEventListener('resize', function () {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(function () { if (chart) chart.setSize(chartSize()); }, 100);
  });

  // What the chart shows: its quantity, title, value axis and the tick labels drawn.
  function chartInfo() {
    if (!chart) return null;
    var xs = chart.data[0] || [];
    return { view: shownView().id, title: chart.root.querySelector('.u-title').textContent,
      series: chart.series.slice(1).map(function (s) { return s.label; }),
      axisLabel: chart.axes[1].label, axisColor: chart.axes[1].stroke(chart, 1),
      xTicks: (chart.axes[0]._values || []).slice(), yTicks: (chart.axes[1]._values || []).slice(),
      // The time axis drawn and the samples' times on it.
      xMin: chart.scales.x.min, xMax: chart.scales.x.max, points: xs.length,
      first: xs.length ? xs[0] : null, last: xs.length ? xs[xs.length - 1] : null,
      askedAt: S.chartAskedAt, drawnAt: S.chartDrawnAt };
  }

  O.chartReset = chartReset;
  O.chartRebuild = chartRebuild;
  O.chartAdd = chartAdd;
  O.chartHistory = chartHistory;
  O.chartAskHistory = chartAskHistory;
  O.chartInfo = chartInfo;
})(window.Orpex);
