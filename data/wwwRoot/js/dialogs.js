// The page's dialog box: the program's questions and settings dialogs open
// in it on every page when the program broadcasts them and close on every
// page with "modal-btnClose". Its fields are checked as the desktop's dialogs
// check theirs, and a field that cannot be used is marked with the reason
// beside it; the reasons the program gives arrive here too. The forms
// themselves are in forms.js.
(function (O) {
  'use strict';
  var S = O.S, $ = O.$, t = O.t, el = O.el;

  // ---- Dialogs --------------------------------------------------------------
  // A dialog opens on every page when the program broadcasts it and closes on
  // every page with "modal-btnClose"; a page's own cancel asks for that close.
  function closeModal() {
    S.modal = null;
    $('modalBack').hidden = true;
    $('modalBody').textContent = '';
    $('modalButtons').textContent = '';
    $('modalReason').textContent = '';
  }
  function reopenModal() { var m = S.modal.msg; O.handle(m); }
  // fields: the form's inputs by the name of the message member they fill,
  // so that the program's reason for a member marks its input.
  function showModal(msg, title, body, buttons, onSubmit, fields) {
    S.modal = { msg: msg, type: msg.msgType, fields: fields || {}, sent: null };
    $('modalTitle').textContent = title;
    var form = $('modalBody');
    form.textContent = '';
    form.setAttribute('data-dialog', msg.msgType);
    body.forEach(function (b) { form.appendChild(b); });
    form.onsubmit = function (e) { e.preventDefault(); if (onSubmit) onSubmit(); };
    $('modalReason').textContent = '';
    var bar = $('modalButtons');
    bar.textContent = '';
    buttons.forEach(function (b) {
      bar.appendChild(el('button', { type: 'button', class: b.cls || '', id: b.id, text: b.text, onclick: b.act }));
    });
    bar.appendChild(el('button', { type: 'button', id: 'dlgCancel', text: t('cancel'), onclick: cancelModal }));
    $('modalBack').hidden = false;
  }
  function cancelModal() { if (!O.send({ msgType: O.MSG.ModalClose })) closeModal(); }
  document.addEventListener('keydown', function (e) { if (e.key === 'Escape' && S.modal) cancelModal(); });

  // Sends the answer of the open dialog; a reason the program gives for it
  // is shown in the dialog.
  function sendFromModal(msg) {
    if (S.modal) S.modal.sent = msg.msgType;
    $('modalReason').textContent = '';
    return O.send(msg);
  }

  function field(label, input, inline) {
    return el('label', { class: 'field' + (inline ? ' inline' : '') }, inline ? [input, el('span', { text: label })] : [el('span', { text: label }), input]);
  }
  // Number fields are text fields: what was typed stays as typed (a comma,
  // an exponent, a stray letter) until the check says why it cannot be used.
  function numInput(id, value, attrs) {
    var a = { type: 'text', id: id, value: value === undefined || value === null ? '' : String(value),
      inputmode: 'decimal', autocomplete: 'off', spellcheck: 'false' };
    for (var k in attrs || {}) a[k] = attrs[k];
    return el('input', a);
  }


  // ---- Checks, as the desktop's dialogs make them -------------------------
  // A comma is the decimal point, as on the desktop: "0,5" is a half.
  var NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;
  function decimalsIn(text) {
    var m = /\.(\d*)/.exec(text.replace(/[eE].*$/, ''));
    return m ? m[1].length : 0;
  }
  // The value of a number field, or the reason it cannot be used, in this
  // order: no number, more decimals than the field takes (0 for whole
  // numbers), outside the range. rule: { decimals, min, max } and the
  // reasons the program gave for them (rangeRule).
  function checkNumber(text, rule) {
    // A refusal always refuses, also before the program's words arrived.
    var no = function (why) { return { why: why === undefined || why === null ? '' : String(why) }; };
    var s = String(text).trim().replace(/,/g, '.');
    if (!NUMBER.test(s)) return no(rule.notNumber);
    var v = Number(s);
    if (!isFinite(v)) return no(rule.notNumber);
    var dec = rule.decimals || 0;
    // The field's own reason, which for a whole number is "no whole number".
    if (decimalsIn(s) > dec || (dec === 0 && /[eE]/.test(s)))
      return no(rule.tooManyDecimals !== undefined ? rule.tooManyDecimals : dec === 0 ? rule.notWhole : undefined);
    if ((rule.min !== undefined && v < rule.min) || (rule.max !== undefined && v > rule.max))
      return no(rule.outOfRange);
    return { value: v };
  }
  // The rule of a number field from the range the program sent for it with
  // the dialog's data ([lowest, highest, decimals, why too many decimals,
  // why out of range]) and the reasons it sent with them (reasons: {
  // notNumber, notWhole }); without a range, any number with the given
  // decimals. The words are the program's, in its language: the page keeps
  // none of its own.
  function rangeRule(range, decimals, reasons) {
    var r = reasons || S.reasons || {};
    var rule = { notNumber: r.notNumber, notWhole: r.notWhole };
    if (Array.isArray(range)) {
      rule.min = range[0]; rule.max = range[1]; rule.decimals = range[2] | 0;
      rule.tooManyDecimals = range[3]; rule.outOfRange = range[4];
    } else rule.decimals = decimals | 0;
    return rule;
  }

  // Marks a field whose input cannot be used: a red frame and the reason
  // under it (under its row in a table of quantities, a row of fields or a
  // pager field). Of two fields marked
  // for one reason, one shows it (quiet for the other). Both go as soon as
  // the field is edited.
  function markField(input, why, quiet) {
    input.classList.add('bad');
    input.setAttribute('aria-invalid', 'true');
    var id = input.id + '_reason', r = $(id);
    if (!r) {
      r = el('span', { class: 'reason', id: id, role: 'alert' });
      var row = input.closest('.qrow, .row4, .pgfield'), holder = input.closest('label') || input;
      if (row) row.appendChild(r);
      else holder.parentNode.insertBefore(r, holder.nextSibling);
      input.setAttribute('aria-describedby', id);
      input.addEventListener('input', function () { unmarkField(input); });
      input.addEventListener('change', function () { unmarkField(input); });
    }
    r.textContent = quiet ? '' : why;
    r.hidden = !!quiet;
    if (quiet) input.setAttribute('title', why);
  }
  function unmarkField(input) {
    input.classList.remove('bad');
    input.removeAttribute('aria-invalid');
    input.removeAttribute('title');
    var r = $(input.id + '_reason');
    if (r) { r.textContent = ''; r.hidden = true; }
  }
  // Checks the fields of a form: [{ input, check: function (text) -> {value} or {why} }].
  // Returns the values by input id, or null after marking every field that
  // cannot be used (the first takes the focus).
  function checkFields(list) {
    var values = {}, first = null;
    list.forEach(function (f) {
      var r = f.check(f.input.value);
      if (r.why !== undefined) {
        markField(f.input, r.why);
        if (!first) first = f.input;
      } else {
        unmarkField(f.input);
        values[f.input.id] = r.value;
      }
    });
    if (first) { first.focus(); return null; }
    return values;
  }

  // The program refused or could not carry out a command of this page. A
  // reason for the open dialog's answer shows in the dialog (beside its
  // field, when it names one); any other shows in the status line.
  function showRefused(m) {
    var why = String(m.reason === undefined ? '' : m.reason);
    if (S.modal && S.modal.sent && S.modal.sent === m.command) {
      var input = S.modal.fields[m.field];
      if (input && input.offsetParent !== null) { markField(input, why); input.focus(); }
      else $('modalReason').textContent = why;
      return;
    }
    if (O.pagerRefused && O.pagerRefused(m)) return;
    O.showStatusMsg({ msg: why, color: 3, timeoutMs: 8000 });
  }

  O.closeModal = closeModal;
  O.reopenModal = reopenModal;
  O.showModal = showModal;
  O.sendFromModal = sendFromModal;
  O.field = field;
  O.numInput = numInput;
  O.checkNumber = checkNumber;
  O.rangeRule = rangeRule;
  O.markField = markField;
  O.unmarkField = unmarkField;
  O.checkFields = checkFields;
  O.showRefused = showRefused;
})(window.Orpex);
