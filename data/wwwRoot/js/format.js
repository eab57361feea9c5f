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

  O.unitText = unitText;
  O.isLarge = isLarge;
  O.toDisplay = toDisplay;
  O.fmt = fmt;
  O.clockText = clockText;
  O.fmtTime = fmtTime;
  O.overLimit = overLimit;
  O.shownQuantities = shownQuantities;
})(window.Orpex);
