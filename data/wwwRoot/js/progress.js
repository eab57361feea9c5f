// The progress of the program's long work (an Excel export, a PDF report,
// the reading of a record file) under the status line: shown while the
// program says it is busy ("Status" IsBusy), moved by each "workProgress"
// push, whose text the program wrote in its own language. Its Cancel stops
// the work as the desktop's does, whichever side started it.
(function (O) {
  'use strict';
  var S = O.S, $ = O.$, el = O.el, t = O.t;

  var box = null, bar = null, text = null, cancel = null;
  function ensure() {
    if (box) return;
    bar = el('progress', { max: '100', value: '0', style: 'flex: 0 0 30%; min-width: 80px' });
    // The text wraps rather than being cut, within the row's two lines:
    // "row 1024323 of 2600000" reads whole on a phone.
    text = el('span', { id: 'workProgressText',
      style: 'flex: 1 1 auto; min-width: 0; overflow-wrap: anywhere; font-size: 12px; line-height: 1.2' });
    box = el('div', { id: 'workProgress', class: 'workprogress', role: 'progressbar', 'aria-valuemin': '0',
      'aria-valuemax': '100' }, [bar, text]);
    cancel = el('button', { type: 'button', id: 'workProgressCancel', style: 'flex: 0 0 auto',
      onclick: function () { O.send({ msgType: O.MSG.WorkCancel }); } });
    box.appendChild(cancel);
    box.hidden = true;
    var status = $('statusMsg');
    status.parentNode.insertBefore(box, status.nextSibling);
  }
  function showProgress(m) {
    ensure();
    var p = Math.max(0, Math.min(100, Number(m.percent) || 0));
    bar.value = p;
    box.setAttribute('aria-valuenow', String(p));
    text.textContent = String(m.text === undefined ? '' : m.text);
    cancel.textContent = t('cancel');
    box.hidden = !S.busy;
  }
  // Hidden once the work has ended; a page that greets meanwhile shows the
  // bar at the next push.
  function updateProgress() {
    ensure();
    if (!S.busy) { bar.value = 0; text.textContent = ''; }
    cancel.textContent = t('cancel');
    box.hidden = !S.busy;
  }

  // Its room is there from the start (websocket.css): nothing moves when it shows.
  ensure();

  O.showProgress = showProgress;
  O.updateProgress = updateProgress;
})(window.Orpex);
