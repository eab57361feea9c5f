// The forms of the program's questions and settings dialogs: each one shows
// what the program sent, checks what was typed as the desktop's dialog
// checks it (the ranges and decimals the program sent with the dialog's data,
// a comma read as the decimal point, nothing empty) and answers with the page
// message the program expects only once every field can be used.
(function (O) {
  'use strict';
  var S = O.S, $ = O.$, t = O.t, el = O.el, KEYS = O.KEYS, NAMES = O.NAMES, TEXT = O.TEXT, M = O.MSG,
    SMALL_UNITS = O.SMALL_UNITS, LARGE_UNITS = O.LARGE_UNITS, unitText = O.unitText, isLarge = O.isLarge;

  var COUNT_DOWN = ['day', 'hour', 'minute', 'second'];

  // The check of a number field by the range the program sent for it with
  // the dialog's data (m.ranges, by the member the field fills).
  function ranged(m, field, decimals) {
    var rule = O.rangeRule(m.ranges && m.ranges[field], decimals, m.reasons);
    return function (text) { return O.checkNumber(text, rule); };
  }
  function precisionOf(q) { var p = S.precision[q]; return p >= 0 && p <= 20 ? p : 2; }
  // A value as the desktop's fields show it: with the quantity's decimals.
  function fixed(v, decimals) { return typeof v === 'number' && isFinite(v) ? v.toFixed(decimals) : ''; }

  // ---- Forms ----------------------------------------------------------------
  function openQuestion(type, text, confirmType) {
    O.showModal({ msgType: type }, t('tip'), [el('p', { text: text })],
      [{ id: 'dlgConfirm', cls: 'primary', text: t('cont'), act: function () { O.sendFromModal({ msgType: confirmType }); } }]);
  }
  // The name of a file the program writes for the page: the program judges
  // it by the rule the desktop's names follow and adds the suffix; its
  // reason shows beside the field.
  function fileNameForm(m, id, defaultName, label) {
    var input = el('input', { type: 'text', id: id, value: defaultName, autocomplete: 'off' });
    return { input: input, node: O.field(label, input), read: function () { return input.value; } };
  }
  // This page asks for a new file: the link to the one it asked for before
  // goes, so that it is not taken for the new one's.
  function askForFile(msg) {
    O.clearDownload();
    S.pendingDownload = Date.now();
    O.sendFromModal(msg);
  }
  function openExport(m) {
    // The name the desktop's export proposes.
    var f = fileNameForm(m, 'excelName', 'test.xlsx', t('excelName'));
    var go = function () { askForFile({ msgType: M.ExportExcel, excelName: f.read() }); };
    O.showModal(m, t('exportTitle'), [f.node], [{ id: 'dlgConfirm', cls: 'primary', text: t('confirm'), act: go }], go,
      { excelName: f.input });
  }
  function countDownForm(m) {
    var inputs = {};
    var node = el('div', { class: 'row4' }, COUNT_DOWN.map(function (k) {
      inputs[k] = O.numInput('cd_' + k, m[k] | 0, { inputmode: 'numeric' });
      return O.field(t(k), inputs[k]);
    }));
    return {
      node: node, inputs: inputs,
      checks: COUNT_DOWN.map(function (k) { return { input: inputs[k], check: ranged(m, k) }; }),
      values: function (v) { var out = {}; for (var k in inputs) out[k] = v[inputs[k].id]; return out; }
    };
  }
  function openStart(m) {
    var sel = S.modal && S.modal.type === m.msgType && S.modal.selected !== undefined ? S.modal.selected : (S.mode === 3 ? 1 : 0);
    var cd = countDownForm(m);
    var interval = O.numInput('st_interval', m.interval, { inputmode: 'numeric' });
    var duration = O.numInput('st_duration', m.triggerDuration, { inputmode: 'numeric' });
    var current = O.numInput('st_current', fixed(m.triggerCurrent, precisionOf(2)));
    var normal = el('div', { id: 'startNormal' }, [
      O.field(t('interval'), interval),
      el('fieldset', null, [el('legend', { text: t('countDownOpt') }), cd.node])
    ]);
    var trig = el('div', { id: 'startTrigger' }, [
      O.field(t('triggerDuration'), duration),
      O.field(t('triggerCurrent', unitText(2)), current)
    ]);
    var energy = el('input', { type: 'checkbox', id: 'st_energy' });
    energy.checked = !!m.calcElectricEnergy;
    var tabN = el('button', { type: 'button', id: 'tabNormal', text: t('normal') });
    var tabT = el('button', { type: 'button', id: 'tabTrigger', text: t('trigger') });
    // The ways to start that fit the test the program holds, as the
    // desktop's dialog offers them (m.offered, by the test chosen).
    function offered(s) {
      return Array.isArray(m.offered) && Array.isArray(m.offered[s]) ? m.offered[s] : [0, 1, 2, 3];
    }
    // A way offered for the other test kind keeps its place (unseen, out of
    // use), so that the buttons stay where they are when the kind changes,
    // as on the desktop.
    function pick(s) {
      sel = s; if (S.modal) S.modal.selected = s;
      tabN.className = s === 0 ? 'sel' : ''; tabT.className = s === 1 ? 'sel' : '';
      normal.hidden = s !== 0; trig.hidden = s !== 1;
      [0, 1, 2, 3].forEach(function (bt) {
        var b = $('dlgStart' + bt), now = offered(s).indexOf(bt) >= 0;
        b.hidden = !now && offered(1 - s).indexOf(bt) < 0;
        b.style.visibility = now ? '' : 'hidden';
        b.disabled = !now;
      });
    }
    // Enter: "start", else "continue", else the first way offered.
    function byDefault() {
      var o = offered(sel), prefer = [2, 3, 1, 0].filter(function (bt) { return o.indexOf(bt) >= 0; });
      if (prefer.length) go(prefer[0]);
    }
    tabN.onclick = function () { pick(0); };
    tabT.onclick = function () { pick(1); };
    function go(bt) {
      // Only the chosen test's fields count, as on the desktop; the others
      // go back as the program sent them.
      var checks = sel === 0 ? [{ input: interval, check: ranged(m, 'interval') }].concat(cd.checks)
        : [{ input: duration, check: ranged(m, 'triggerDuration') },
          { input: current, check: ranged(m, 'triggerCurrent', precisionOf(2)) }];
      var v = O.checkFields(checks);
      if (!v) return;
      var msg = { msgType: M.StartTest, selected: sel, btnType: bt,
        interval: sel === 0 ? v.st_interval : m.interval | 0,
        triggerDuration: sel === 1 ? v.st_duration : m.triggerDuration | 0,
        triggerCurrent: sel === 1 ? v.st_current : +m.triggerCurrent || 0,
        calcElectricEnergy: energy.checked ? 1 : 0 };
      var counts = sel === 0 ? cd.values(v) : { day: m.day | 0, hour: m.hour | 0, minute: m.minute | 0, second: m.second | 0 };
      for (var k in counts) msg[k] = counts[k];
      O.sendFromModal(msg);
    }
    var fields = { interval: interval, triggerDuration: duration, triggerCurrent: current };
    for (var k in cd.inputs) fields[k] = cd.inputs[k];
    O.showModal(m, t('startTitle'), [el('div', { class: 'tabs' }, [tabN, tabT]), normal, trig, O.field(t('calcEnergy'), energy, true)],
      [0, 1, 2, 3].map(function (bt) { return { id: 'dlgStart' + bt, cls: bt === 2 ? 'primary' : '', text: t('bt' + bt), act: function () { go(bt); } }; }),
      byDefault, fields);
    pick(sel);
  }
  function openCountDown(m) {
    var cd = countDownForm(m);
    var go = function () {
      var v = O.checkFields(cd.checks);
      if (!v) return;
      var msg = cd.values(v);
      msg.msgType = M.SetCountDown;
      O.sendFromModal(msg);
    };
    O.showModal(m, t('countDownTitle'), [el('p', { text: t('countDownOpt') }), cd.node],
      [{ id: 'dlgConfirm', cls: 'primary', text: t('confirm'), act: go }], go, cd.inputs);
  }
  // The desktop's limit dialog: the same quantities (voltage to reactive
  // energy), the named limit sets ("products") the program sent, "reset".
  // Whether a lower limit may stand above its upper one, and what becomes
  // of a set, the program decides as for the desktop's.
  var LIMITED = [1, 2, 3, 4, 5, 6, 7, 8];
  function openLimits(m) {
    var grid = el('div', { class: 'qgrid' }, [el('span', { class: 'h', text: t('quantity') }), el('span', { class: 'h', text: t('lower') }), el('span', { class: 'h', text: t('upper') })]);
    var fields = {}, checks = [];
    var products = Array.isArray(m.products) ? m.products : [];
    LIMITED.forEach(function (q) {
      var k = KEYS[q], dec = precisionOf(q);
      var lo = O.numInput('lim_' + k + '-lower', fixed(S.limits[q][0], dec), { 'aria-label': NAMES[S.lang][q] + ' ' + t('lower') });
      var up = O.numInput('lim_' + k + '-upper', fixed(S.limits[q][1], dec), { 'aria-label': NAMES[S.lang][q] + ' ' + t('upper') });
      var name = el('span', { text: NAMES[S.lang][q] + ' (' + unitText(q) + ')' });
      grid.appendChild(el('div', { class: 'qrow' }, [name, lo, up]));
      fields[k + '-lower'] = lo; fields[k + '-upper'] = up;
      checks.push({ input: lo, check: ranged(m, k + '-lower', dec) }, { input: up, check: ranged(m, k + '-upper', dec) });
    });
    function setValues(values) {
      LIMITED.forEach(function (q) {
        ['-lower', '-upper'].forEach(function (end) {
          var input = fields[KEYS[q] + end];
          input.value = values(q, end);
          O.unmarkField(input);
        });
      });
    }
    // A set chosen fills the fields with its limits and names the set to
    // save under; the name can be typed anew.
    var pick = el('select', { id: 'lim_pick' }, [el('option', { value: '', text: '' })].concat(
      products.map(function (p, i) { return el('option', { value: String(i), text: String(p.name) }); })));
    var product = el('input', { type: 'text', id: 'lim_product', value: String(m.product || ''), autocomplete: 'off' });
    products.forEach(function (p, i) { if (String(p.name) === product.value && pick.value === '') pick.value = String(i); });
    pick.addEventListener('change', function () {
      var p = products[parseInt(pick.value, 10)];
      if (!p) return;
      product.value = String(p.name);
      setValues(function (q, end) { return fixed(p[KEYS[q] + end], precisionOf(q)); });
    });
    var go = function () {
      var v = O.checkFields(checks);
      if (!v) return;
      var msg = { msgType: M.SaveLimits, product: product.value };
      LIMITED.forEach(function (q) {
        var k = KEYS[q];
        msg[k + '-lower'] = v[fields[k + '-lower'].id]; msg[k + '-upper'] = v[fields[k + '-upper'].id];
      });
      O.sendFromModal(msg);
    };
    // Every limit 0: saved, no limit is in force.
    var reset = function () { setValues(function () { return '0'; }); };
    fields.product = product;
    O.showModal(m, t('limitTitle'), [O.field(t('products'), pick), O.field(t('product'), product), grid],
      [{ id: 'dlgReset', text: t('reset'), act: reset }, { id: 'dlgConfirm', cls: 'primary', text: t('save'), act: go }],
      go, fields);
  }
  function openUnits(m) {
    var grid = el('div', { class: 'qgrid' }, [el('span', { class: 'h', text: t('quantity') }), el('span', { class: 'h', text: t('unit') }), el('span', { class: 'h', text: t('precision') })]);
    var fields = {}, checks = [];
    for (var q = 1; q <= 9; q++) {
      var k = KEYS[q], unit;
      if (q <= 3) {
        unit = el('select', { id: 'unit_' + k }, [el('option', { value: '0', text: t('auto') }),
          el('option', { value: '1', text: SMALL_UNITS[q] }), el('option', { value: '2', text: LARGE_UNITS[q] })]);
        unit.value = S.auto[q] ? '0' : (isLarge(q) ? '2' : '1');
        fields[k + '-unit-index'] = unit;
      } else unit = el('span', { text: unitText(q) });
      var prec = O.numInput('prec_' + k, S.precision[q], { inputmode: 'numeric' });
      var hide = (q >= 6 && q <= 8 && !S.energy) || (q === 9 && S.mode !== 4);
      grid.appendChild(el('div', { class: 'qrow', hidden: hide }, [el('span', { text: NAMES[S.lang][q] }), unit, prec]));
      fields[k + '-precision'] = prec;
      if (!hide) checks.push({ input: prec, check: ranged(m, k + '-precision') });
    }
    var go = function () {
      var v = O.checkFields(checks);
      if (!v) return;
      var msg = { msgType: M.SaveUnits };
      for (var q = 1; q <= 9; q++) {
        var k = KEYS[q], idx = q <= 3 ? parseInt($('unit_' + k).value, 10) : 0, id = 'prec_' + k;
        msg[k + '-auto'] = q <= 3 ? idx === 0 : !!S.auto[q];
        msg[k + '-unit'] = S.units[q] || unitText(q);
        msg[k + '-unit-index'] = idx;
        msg[k + '-precision'] = id in v ? v[id] : S.precision[q];
      }
      O.sendFromModal(msg);
    };
    O.showModal(m, t('unitTitle'), [grid], [{ id: 'dlgConfirm', cls: 'primary', text: t('save'), act: go }], go, fields);
  }
  function printLabel(name) {
    var r = /^lineEdit_P(HT|FLT|FRT)(\d)$/.exec(name);
    if (r) return t(r[1] === 'HT' ? 'head' : r[1] === 'FLT' ? 'footL' : 'footR', r[2]);
    return TEXT[S.lang][name] || name;
  }
  function openPrint(m) {
    var items = Array.isArray(m.printSet) ? m.printSet : [];
    // The name the desktop's print proposes.
    var f = fileNameForm(m, 'pdfName', 'test.pdf', t('pdfName'));
    var nodes = [f.node];
    var checks = el('fieldset', null, [el('legend', { text: t('print') })]);
    var edits = [];
    items.forEach(function (it, i) {
      var id = 'ps_' + i;
      if (it.type === 'check') {
        var c = el('input', { type: 'checkbox', id: id });
        c.checked = it.val === '1';
        if (!m.calcElectricEnergy && /Energy/.test(it.name)) c.disabled = true;
        checks.appendChild(O.field(printLabel(it.name), c, true));
      } else {
        // The logo is the desktop's file: its name is shown, not changed here.
        var logo = it.name === 'lineEditLogoPath';
        edits.push(O.field(printLabel(it.name), el('input', { type: 'text', id: id, value: it.val || '', readonly: logo })));
      }
    });
    if (checks.childNodes.length > 1) nodes.push(checks);
    nodes = nodes.concat(edits);
    var go = function () {
      var set = items.map(function (it, i) {
        var e = $('ps_' + i);
        return { type: String(it.type), name: String(it.name), val: it.type === 'check' ? (e.checked ? '1' : '0') : e.value };
      });
      askForFile({ msgType: M.Print, printSet: set, fileName: f.read() });
    };
    O.showModal(m, t('printTitle'), nodes, [{ id: 'dlgConfirm', cls: 'primary', text: t('print'), act: go }], go,
      { fileName: f.input });
  }
  function openSearch(m) {
    var coms = Array.isArray(m.com) ? m.com : [];
    var devs = Array.isArray(m.device) ? m.device : [];
    var com = el('select', { id: 'srchCom' }, coms.map(function (c, i) { return el('option', { value: String(i), text: String(c) }); }));
    var dev = el('select', { id: 'srchDev' }, devs.map(function (d, i) { return el('option', { value: String(i), text: String(d.name) }); }));
    var go = function () {
      var ci = parseInt(com.value, 10) || 0, di = parseInt(dev.value, 10) || 0, d = devs[di] || { name: '', protocolType: 0 };
      O.sendFromModal({ msgType: M.SearchDevice, comText: String(coms[ci] || ''), comIndex: ci,
        deviceText: String(d.name), deviceType: d.protocolType | 0, deviceIndex: di });
    };
    O.showModal(m, t('searchTitle'), [O.field(t('port'), com), O.field(t('device'), dev)],
      [{ id: 'dlgConfirm', cls: 'primary', text: t('search'), act: go }], go, { comText: com, deviceText: dev });
  }

  O.openQuestion = openQuestion;
  O.openExport = openExport;
  O.openStart = openStart;
  O.openCountDown = openCountDown;
  O.openLimits = openLimits;
  O.openUnits = openUnits;
  O.openPrint = openPrint;
  O.openSearch = openSearch;
})(window.Orpex);
