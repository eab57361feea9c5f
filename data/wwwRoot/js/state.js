// The page's shared ground: the one namespace every page script hangs on
// (window.Orpex), the state the program told us, and the small helpers all
// parts use. Loaded first; the others follow in websocket.html's order and
// call each other through the namespace, so each file keeps to its concern.
window.Orpex = {};
(function (O) {
  'use strict';

  // ---- Quantities ---------------------------------------------------------
  // Keys as the program sends them, index 0 to 9.
  var KEYS = ['time', 'voltage', 'current', 'power', 'powerFactor', 'Frequency',
    'EValidEnergy', 'ETheoryEnergy', 'EInvalidEnergy', 'CurrentSum'];
  var SMALL_UNITS = ['', 'mV', 'mA', 'W'];
  var LARGE_UNITS = ['', 'V', 'A', 'KW'];

  // ---- State (everything the program told us) ----------------------------
  var S = {
    lang: 'zh',
    connected: false,
    greeted: false,
    hellos: 0,
    serialOpen: false, onTest: false, fileOpen: false, busy: false,
    // The tool bar's states and the quantities shown, as the program sent them.
    states: {}, shown: [1, 2, 3, 4, 5],
    mode: 0, energy: false,
    units: {}, auto: {}, precision: {},
    limits: {},
    newest: null, newestNormal: null,
    count: 0,
    stats: null,
    exceed: 0,
    rowsPerPage: 30, pageIndex: 0, pageRows: [],
    rowsRange: null, // [lowest, highest] page size the program takes
    reasons: null, // the program's words for a field that is no number or no whole number
    modal: null,
    pendingDownload: 0,
    sent: [],
    lastDownload: null,
    chartPoints: 0
  };
  for (var q0 = 1; q0 <= 9; q0++) { S.precision[q0] = 2; S.units[q0] = ''; S.auto[q0] = false; S.limits[q0] = [0, 0]; }

  function $(id) { return document.getElementById(id); }
  function t(key) {
    var s = O.TEXT[S.lang][key];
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

  O.KEYS = KEYS;
  O.SMALL_UNITS = SMALL_UNITS;
  O.LARGE_UNITS = LARGE_UNITS;
  O.S = S;
  O.$ = $;
  O.t = t;
  O.el = el;
})(window.Orpex);
