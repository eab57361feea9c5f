// Numbers, units, times and limits as the page shows them.
(function (O) {
  'use strict';
  var S = O.S, LARGE_UNITS = O.LARGE_UNITS;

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
  // A time as the desktop's tables write it (SampleData::TimeToString with
  // milliseconds): every part cut toward zero from the same double, so the
  // page and the desktop show the same text for the same sample.
  var INT_MAX = 2147483647;
  function part(v) { return isFinite(v) ? Math.trunc(Math.max(-INT_MAX, Math.min(INT_MAX, v))) : 0; }
  // printf's %0<w>d: the sign counts in the width.
  function pad(n, w) {
    var s = String(Math.abs(n)), neg = n < 0;
    while (s.length + (neg ? 1 : 0) < w) s = '0' + s;
    return (neg ? '-' : '') + s;
  }
  function fmtTime(sec) {
    if (typeof sec !== 'number' || !isFinite(sec)) return '–';
    var ms = part(sec * 1000.0) % 1000, s = part(sec) % 60, m = part(sec / 60.0) % 60,
      h = part(sec / 3600.0) % 24, d = part(sec / 86400.0);
    var clock = pad(m, 2) + ':' + pad(s, 2) + '.' + pad(ms, 3);
    if (d >= 1) return O.t('days', d, pad(h, 2) + ':' + clock);
    return h >= 1 ? pad(h, 2) + ':' + clock : clock;
  }
  // The desktop's history rows are numbered from 1.
  function rowNumber(index) { return String(index + 1); }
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

  O.unitText = unitText;
  O.isLarge = isLarge;
  O.toDisplay = toDisplay;
  O.fmt = fmt;
  O.clockText = clockText;
  O.fmtTime = fmtTime;
  O.rowNumber = rowNumber;
  O.overLimit = overLimit;
  O.shownQuantities = shownQuantities;
})(window.Orpex);
