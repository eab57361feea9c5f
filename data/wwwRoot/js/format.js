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
    return numberText(toDisplay(q, v), p);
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
  // A time as every view of the desktop writes it (SampleData::TimeToString),
  // from the same double, by the same rule: rounded to the microsecond, then
  // the milliseconds cut, so that a stored 1.011 (1.01099999...) reads
  // .011; whole seconds and microseconds apart, each an exact integer. The
  // largest time is the desktop's too (2147483647 days).
  var LAST_SECOND = 2147483647 * 86400 + 86399;
  function pad(n, w) { var s = String(n); while (s.length < w) s = '0' + s; return s; }
  function fmtTime(sec, withMs) {
    if (typeof sec !== 'number' || isNaN(sec)) return '–';
    var a = Math.abs(sec), whole = LAST_SECOND, us = 999000;
    if (a < LAST_SECOND) {
      whole = Math.floor(a);
      us = Math.round((a - whole) * 1e6);
      if (us >= 1000000) { whole += 1; us -= 1000000; }
    }
    var ms = Math.floor(us / 1000);
    var s = whole % 60; whole = (whole - s) / 60;
    var m = whole % 60; whole = (whole - m) / 60;
    var h = whole % 24, d = (whole - h) / 24;
    var clock = pad(m, 2) + ':' + pad(s, 2) + (withMs === false ? '' : '.' + pad(ms, 3));
    var text = d >= 1 ? O.t(withMs === false ? 'days' : 'daysMs', d, pad(h, 2) + ':' + clock)
      : h >= 1 ? pad(h, 2) + ':' + clock : clock;
    return (sec < 0 ? '-' : '') + text;
  }
  // A value in fixed notation as the desktop writes it
  // (SampleData::ValueText): one that rounds to zero reads 0, without a sign.
  function numberText(v, decimals) {
    var s = v.toFixed(decimals);
    return /^-[0.]*$/.test(s) ? s.slice(1) : s;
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
  // The quantities the program's views show in its test now (sent with the
  // mode and the energy flag): the desktop's rule, not one of the page's.
  function shownQuantities() {
    return (Array.isArray(S.shown) ? S.shown : []).filter(function (q) { return q >= 1 && q <= 9; });
  }

  O.unitText = unitText;
  O.isLarge = isLarge;
  O.toDisplay = toDisplay;
  O.fmt = fmt;
  O.clockText = clockText;
  O.fmtTime = fmtTime;
  O.numberText = numberText;
  O.rowNumber = rowNumber;
  O.overLimit = overLimit;
  O.shownQuantities = shownQuantities;
})(window.Orpex);
