// Strips made by hand: a new flight, a new LOCAL strip, an info strip.
import { AIRPORTS } from '../regional/data/airports.js';
import { dialog } from '../core/dialog.js';
import { state, blankStrip, fieldsFrom } from '../core/state.js';
import { commit } from '../core/pipeline.js';
import { status } from '../core/status.js';
import { esc, up } from '../core/util.js';
import { bayTitle, bayShown } from '../bays/bays.js';
import { viewOnly, observerSays, canMove } from '../live/positions.js';

const opt = (value, label) => `<option value="${esc(value)}">${esc(label)}</option>`;
const box = (id, label, extra = '') => `<label for="nf-${id}">${esc(label)}</label><input type="text" id="nf-${id}" ${extra}>`;
const val = (dlg, id) => up(dlg.querySelector('#nf-' + id).value).trim();

export const LOCAL_FROM = 'LOCAL: type the airport it is flying from (ICAO, e.g. CYQK).';

// A filed plan typed by hand.
export function handPlan({ callsign, type, rules, dep, dest, alt, route, time, kind }) {
  return {
    callsign, type, wake: '', suffix: '', engine: '', squawk: '', rules: rules === 'VFR' ? 'VFR' : 'IFR',
    deptime: kind === 'arr' ? '' : time, dep, dest, alt, route, remarks: '', eta: kind === 'arr' ? time : '',
    fromES: false,
  };
}

export function newFlight() {
  if (viewOnly()) return observerSays();
  const html = `<h2>New flight</h2><div class="form">
  <label for="nf-kind">Strip</label><select id="nf-kind">${opt('dep', 'Departure')}${opt('arr', 'Arrival')}</select>
  <label for="nf-rules">Rules</label><select id="nf-rules">${opt('IFR', 'IFR')}${opt('VFR', 'VFR')}</select>
  ${box('cs', 'Callsign')}${box('type', 'Type')}${box('other', 'Other airport', 'maxlength="4"')}${box('alt', 'Altitude')}
  ${box('time', 'ETD / ETA', 'maxlength="4"')}${box('route', 'Route')}</div>`;
  return dialog(html, dlg => {
    const callsign = val(dlg, 'cs');
    if (!callsign) {
      dlg.querySelector('#nf-cs').focus();
      return false;
    }
    const kind = dlg.querySelector('#nf-kind').value === 'arr' ? 'arr' : 'dep';
    const here = state.cfg.icao, other = val(dlg, 'other');
    const fp = handPlan({
      kind, callsign, type: val(dlg, 'type'), rules: dlg.querySelector('#nf-rules').value,
      dep: kind === 'dep' ? here : other, dest: kind === 'dep' ? other : here,
      alt: val(dlg, 'alt'), route: val(dlg, 'route'), time: val(dlg, 'time'),
    });
    commit(() => { state.strips.push(blankStrip(kind, fieldsFrom(kind, fp), { fp })); });
    return true;
  }, 'ADD');
}

export function newLocal() {
  if (!canMove({ bay: 'local' })) return false;
  const html = `<h2>New LOCAL strip</h2><div class="form">
  ${box('cs', 'Callsign')}${box('from', 'From', 'maxlength="4" placeholder="ICAO"')}
  <label for="nf-rules">Rules</label><select id="nf-rules">${opt('VFR', 'VFR')}${opt('IFR', 'IFR')}</select>
  ${box('type', 'Type')}${box('dest', 'Destination', 'value="CYWG" maxlength="4"')}${box('alt', 'Altitude')}
  ${box('time', 'ETD', 'maxlength="4"')}${box('route', 'Route')}</div>`;
  return dialog(html, dlg => {
    const callsign = val(dlg, 'cs');
    if (!callsign) {
      dlg.querySelector('#nf-cs').focus();
      return false;
    }
    const from = val(dlg, 'from');
    if (!/^[A-Z0-9]{3,4}$/.test(from)) {
      status(LOCAL_FROM, true);
      dlg.querySelector('#nf-from').focus();
      return false;
    }
    const fp = handPlan({
      kind: 'dep', callsign, type: val(dlg, 'type'), rules: dlg.querySelector('#nf-rules').value, dep: from,
      dest: val(dlg, 'dest'), alt: val(dlg, 'alt'), route: val(dlg, 'route'), time: val(dlg, 'time'),
    });
    const d = { ...fieldsFrom('dep', fp), rwy: Object.hasOwn(AIRPORTS, from) ? AIRPORTS[from].dep : '' };
    commit(() => { state.strips.push(blankStrip('dep', d, { fp, bay: 'local' })); });
    status(`${callsign} added to LOCAL, departing ${from}.`);
    return true;
  }, 'ADD');
}

export function memoBays() {
  return ['info', 'twr', ...(bayShown('rwb') ? ['rwb'] : []), 'gnd'];
}

export function newMemo() {
  if (viewOnly()) return observerSays();
  const bays = memoBays().map(b => opt(b, bayTitle(b))).join('');
  const html = `<h2>Info strip</h2><div class="form">
  <label for="nf-text">Text</label><input type="text" id="nf-text" value="${esc('RWY ' + (state.cfg.dep ?? '') + ' OCCUPIED')}">
  <label for="nf-bay">Bay</label><select id="nf-bay">${bays}</select></div>`;
  return dialog(html, dlg => {
    const text = dlg.querySelector('#nf-text').value.trim();
    if (!text) return false;
    const bay = memoBays().includes(dlg.querySelector('#nf-bay').value) ? dlg.querySelector('#nf-bay').value : 'info';
    commit(() => { state.strips.push(blankStrip('memo', {}, { bay, text })); });
    return true;
  }, 'ADD');
}
