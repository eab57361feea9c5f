// The forms of the program's questions and settings dialogs: each one shows
// what the program sent and answers with the page message it expects.
(function (O) {
  'use strict';
  var S = O.S, $ = O.$, t = O.t, el = O.el, KEYS = O.KEYS, NAMES = O.NAMES, TEXT = O.TEXT,
    SMALL_UNITS = O.SMALL_UNITS, LARGE_UNITS = O.LARGE_UNITS, unitText = O.unitText, isLarge = O.isLarge;

  // ---- Forms ----------------------------------------------------------------
  function openQuestion(type, text, confirmType) {
    O.showModal({ msgType: type }, t('tip'), [el('p', { text: text })],
      [{ id: 'dlgConfirm', cls: 'primary', text: t('cont'), act: function () { O.send({ msgType: confirmType }); } }]);
  }
  function openExport(m) {
    var input = el('input', { type: 'text', id: 'excelName', value: 'Records_' + O.stamp() + '.xlsx', autocomplete: 'off' });
    var go = function () {
      var name = input.value.trim();
      if (name && !/\.xlsx$/i.test(name)) name += '.xlsx';
      S.pendingDownload = Date.now();
      O.send({ msgType: 'modal-btnExportExcel-confirm', excelName: name });
    };
    O.showModal(m, t('exportTitle'), [O.field(t('excelName'), input)], [{ id: 'dlgConfirm', cls: 'primary', text: t('confirm'), act: go }], go);
  }
  function countDownFields(m) {
    return el('div', { class: 'row4' }, ['day', 'hour', 'minute', 'second'].map(function (k) {
      return O.field(t(k), O.numInput('cd_' + k, m[k] | 0, { min: 0, inputmode: 'numeric', step: 1 }));
    }));
  }
  function countDownValues() {
    return { day: O.intOf('cd_day'), hour: O.intOf('cd_hour'), minute: O.intOf('cd_minute'), second: O.intOf('cd_second') };
  }
  function openStart(m) {
    var sel = S.modal && S.modal.type === m.msgType && S.modal.selected !== undefined ? S.modal.selected : (S.mode === 3 ? 1 : 0);
    var normal = el('div', { id: 'startNormal' }, [
      O.field(t('interval'), O.numInput('st_interval', m.interval, { min: 1, inputmode: 'numeric', step: 1 })),
      el('fieldset', null, [el('legend', { text: t('countDownOpt') }), countDownFields(m)])
    ]);
    var trig = el('div', { id: 'startTrigger' }, [
      O.field(t('triggerDuration'), O.numInput('st_duration', m.triggerDuration, { min: 0, inputmode: 'numeric', step: 1 })),
      O.field(t('triggerCurrent', unitText(2)), O.numInput('st_current', m.triggerCurrent, { min: 0 }))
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
      var cur = O.numOf('st_current');
      var msg = { msgType: 'modalStartTestSet-StartNewTest', selected: sel, btnType: bt,
        interval: Math.max(1, O.intOf('st_interval')), triggerDuration: O.intOf('st_duration'),
        triggerCurrent: isFinite(cur) ? cur : 0, calcElectricEnergy: energy.checked ? 1 : 0 };
      var cd = countDownValues();
      for (var k in cd) msg[k] = cd[k];
      O.send(msg);
    }
    O.showModal(m, t('startTitle'), [el('div', { class: 'tabs' }, [tabN, tabT]), normal, trig, O.field(t('calcEnergy'), energy, true)],
      [0, 1, 2, 3].map(function (bt) { return { id: 'dlgStart' + bt, cls: bt === 2 ? 'primary' : '', text: t('bt' + bt), act: function () { go(bt); } }; }),
      function () { go(2); });
    pick(sel);
  }
  function openCountDown(m) {
    var go = function () { var msg = countDownValues(); msg.msgType = 'modalCountDownQuestion-confirm'; O.send(msg); };
    O.showModal(m, t('countDownTitle'), [el('p', { text: t('countDownOpt') }), countDownFields(m)],
      [{ id: 'dlgConfirm', cls: 'primary', text: t('confirm'), act: go }], go);
  }
  function openLimits(m) {
    var grid = el('div', { class: 'qgrid' }, [el('span', { class: 'h', text: t('quantity') }), el('span', { class: 'h', text: t('lower') }), el('span', { class: 'h', text: t('upper') })]);
    for (var q = 1; q <= 9; q++) {
      var k = KEYS[q], hide = (q >= 6 && !S.energy) || (q === 9 && S.mode !== 4);
      var lo = O.numInput('lim_' + k + '-lower', S.limits[q][0], { 'aria-label': NAMES[S.lang][q] + ' ' + t('lower') });
      var up = O.numInput('lim_' + k + '-upper', S.limits[q][1], { 'aria-label': NAMES[S.lang][q] + ' ' + t('upper') });
      var name = el('span', { text: NAMES[S.lang][q] + ' (' + unitText(q) + ')' });
      [name, lo, up].forEach(function (e) { e.hidden = hide; grid.appendChild(e); });
    }
    var err = el('p', { class: 'msg-3', id: 'limErr' });
    var go = function () {
      var msg = { msgType: 'modalLimit-save' };
      for (var q = 1; q <= 9; q++) {
        var k = KEYS[q], lo = O.numOf('lim_' + k + '-lower'), up = O.numOf('lim_' + k + '-upper');
        if (!isFinite(lo) || !isFinite(up)) { err.textContent = NAMES[S.lang][q] + ': ' + t('badNumber'); return; }
        msg[k + '-lower'] = lo; msg[k + '-upper'] = up;
      }
      err.textContent = '';
      O.send(msg);
    };
    O.showModal(m, t('limitTitle'), [grid, err], [{ id: 'dlgConfirm', cls: 'primary', text: t('save'), act: go }], go);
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
      var prec = O.numInput('prec_' + k, S.precision[q], { min: 0, max: 6, inputmode: 'numeric', step: 1 });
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
        msg[k + '-precision'] = Math.max(0, O.intOf('prec_' + k));
      }
      O.send(msg);
    };
    O.showModal(m, t('unitTitle'), [grid], [{ id: 'dlgConfirm', cls: 'primary', text: t('save'), act: go }], go);
  }
  function printLabel(name) {
    var r = /^lineEdit_P(HT|FLT|FRT)(\d)$/.exec(name);
    if (r) return t(r[1] === 'HT' ? 'head' : r[1] === 'FLT' ? 'footL' : 'footR', r[2]);
    return TEXT[S.lang][name] || name;
  }
  function openPrint(m) {
    var items = Array.isArray(m.printSet) ? m.printSet : [];
    var nodes = [];
    var fname = el('input', { type: 'text', id: 'pdfName', value: 'Report_' + O.stamp() + '.pdf', autocomplete: 'off' });
    nodes.push(O.field(t('pdfName'), fname));
    var checks = el('fieldset', null, [el('legend', { text: t('print') })]);
    var edits = [];
    items.forEach(function (it, i) {
      var id = 'ps_' + i;
      if (it.type === 'check') {
        var c = el('input', { type: 'checkbox', id: id });
        c.checked = it.val === '1';
        if (!m.calcElectricEnergy && /Energy/.test(it.name)) c.disabled = true;
        checks.appendChild(O.field(printLabel(it.name), c, true));
      } else edits.push(O.field(printLabel(it.name), el('input', { type: 'text', id: id, value: it.val || '' })));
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
      O.send({ msgType: 'modalPrintSet-print', printSet: set, fileName: name });
    };
    O.showModal(m, t('printTitle'), nodes, [{ id: 'dlgConfirm', cls: 'primary', text: t('print'), act: go }], go);
  }
  function openSearch(m) {
    var coms = Array.isArray(m.com) ? m.com : [];
    var devs = Array.isArray(m.device) ? m.device : [];
    var com = el('select', { id: 'srchCom' }, coms.map(function (c, i) { return el('option', { value: String(i), text: String(c) }); }));
    var dev = el('select', { id: 'srchDev' }, devs.map(function (d, i) { return el('option', { value: String(i), text: String(d.name) }); }));
    var go = function () {
      var ci = parseInt(com.value, 10) || 0, di = parseInt(dev.value, 10) || 0, d = devs[di] || { name: '', protocolType: 0 };
      O.send({ msgType: 'modalSearchDevice-comfirm', comText: String(coms[ci] || ''), comIndex: ci,
        deviceText: String(d.name), deviceType: d.protocolType | 0, deviceIndex: di });
    };
    O.showModal(m, t('searchTitle'), [O.field(t('port'), com), O.field(t('device'), dev)],
      [{ id: 'dlgConfirm', cls: 'primary', text: t('search'), act: go }], go);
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
