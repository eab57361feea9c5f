// The page's dialog box: the program's questions and settings dialogs open
// in it on every page when the program broadcasts them and close on every
// page with "modal-btnClose". The forms themselves are in forms.js.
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
  }
  function reopenModal() { var m = S.modal.msg; O.handle(m); }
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
  function cancelModal() { if (!O.send({ msgType: 'modal-btnClose' })) closeModal(); }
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

  O.closeModal = closeModal;
  O.reopenModal = reopenModal;
  O.showModal = showModal;
  O.field = field;
  O.numInput = numInput;
  O.intOf = intOf;
  O.numOf = numOf;
  O.stamp = stamp;
})(window.Orpex);
