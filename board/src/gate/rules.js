// The connection screen's rules: which logins the suite is set up for and whether this board
// may open now. No DOM, no timers.
import { AIRPORTS } from '../regional/data/airports.js';
import { FMP_CS } from '../airport/flowrules.js';

export const FIR_SETUP = [
  { code: 'CZWG', name: 'Winnipeg FIR', own: 'WPG', ownName: 'Winnipeg', airports: Object.keys(AIRPORTS) },
];

export const POS_NAMES = {
  DEL: 'Delivery', GND: 'Ground', TWR: 'Tower', DEP: 'Departure', APP: 'Approach', CTR: 'Centre',
  FSS: 'Flight Service', FMP: 'Flow Management', OBS: 'Observer', ATIS: 'ATIS',
};

export const CONTROL_TYPES = ['DEL', 'GND', 'TWR', 'DEP', 'APP', 'CTR', 'FSS', 'FMP'];

// EuroScope connection types that count as connected (1, 2 operations; 3, 5, 6 training).
export const ES_CONNECTED = [1, 2, 3, 5, 6];
const TRAINING = [3, 5, 6];

export function firOfCallsign(cs) {
  const parts = String(cs ?? '').trim().toUpperCase().split('_').filter(Boolean);
  if (parts.length < 2) return undefined;
  const prefix = parts[0], type = parts[parts.length - 1];
  const fir = FIR_SETUP.find(f => f.own === prefix || f.airports.includes(prefix));
  if (!fir) return undefined;
  const place = prefix === fir.own ? fir.ownName : AIRPORTS[prefix]?.name ?? prefix;
  const east = type === 'DEP' && parts.includes('E') ? 'East ' : '';
  const instructor = parts.length > 2 && parts[1] === 'I' ? ' (instructor)' : '';
  const kind = Object.hasOwn(POS_NAMES, type) ? POS_NAMES[type] : type;
  return { code: fir.code, fir: fir.name, pos: `${place} ${east}${kind}${instructor}`, type };
}

// Whether a login is a flow management position (WPG_FMP, WPG_1_FMP ...), by the flow rules' pattern.
export function isFmpLogin(cs) {
  return FMP_CS.test(String(cs ?? '').trim().toUpperCase());
}

// The check, first match wins. `facts`: { bridge, up, login, connection, boardMode }.
export function loginCheck({ bridge = false, up = false, login = '', connection = -1, boardMode = 'ops' } = {}) {
  const out = { ok: false, mode: '', obs: false, on: false, state: 'Not connected', cs: '', fir: '', pos: '', msg: '' };
  if (!bridge) return { ...out, msg: 'Open Tavrin from EuroScope: load the plugin, then type .tavrin.' };
  if (!up) return { ...out, msg: 'Waiting for EuroScope…' };
  const cs = String(login ?? '').trim().toUpperCase();
  const type = Number(connection);
  if (!cs || !ES_CONNECTED.includes(type)) {
    return {
      ...out, cs: cs ? `${cs} (offline)` : '',
      msg: type === 4 ? 'EuroScope is playing back a recording. Connect to the network to control.'
        : 'EuroScope is open but not connected. Connect to the network in EuroScope.',
    };
  }
  const training = TRAINING.includes(type);
  const mode = training ? 'training' : 'ops';
  const where = firOfCallsign(cs);
  const on = { ...out, on: true, state: 'Connected', cs };
  if (!where) {
    return { ...on, fir: 'No Tavrin configuration',
      msg: `There is no Tavrin configuration for ${cs}. Tavrin only opens for a position in a FIR it is configured for.` };
  }
  const obs = where.type === 'OBS';
  const placed = { ...on, obs, fir: `${where.fir} (${where.code})`, pos: where.pos };
  if (!obs && !CONTROL_TYPES.includes(where.type)) {
    return { ...placed, msg: `${cs} is not a controlling position. Log in as a controller to use Tavrin.` };
  }
  const kind = type === 6 ? 'sweatbox' : 'simulator';
  const connected = training ? `Connected (${kind})` : 'Connected';
  if (obs && training) {
    return { ...placed, state: connected,
      msg: 'Observers cannot join a training session. Log in as a controller to use the Zentor-SIM Training Environment.' };
  }
  if (boardMode !== mode) return { ...placed, msg: 'Getting the board ready…' };
  const msg = training ? `This is a ${kind} connection: opening the Zentor-SIM Training Environment…`
    : obs ? 'Observer login: opening Zentor - SIM, view only…' : 'Opening Tavrin…';
  return { ...placed, ok: true, mode, state: connected, msg };
}

export const FMP_NEEDED = 'The TMU needs a EuroScope connection as WPG_FMP (or WPG_1_FMP, WPG_2_FMP ...).';
const NOT_ON_TRAINING = 'Not available on a sweatbox or simulator connection';

// The suite menu's cards for the board passed (`mode`), an observer, an FMP login.
export function menuCards({ mode = '', obs = false, fmp = false } = {}) {
  const ops = mode === 'ops', training = mode === 'training';
  const card = (app, group, title, text, why, tip, extra = {}) =>
    ({ app, group, title, text, enabled: !why, why: why || '', tip: why ? extra.whyTip ?? why : tip, tag: extra.tag ?? '', band: extra.band ?? '' });
  return [
    card('zentor', 'OPERATIONS', 'Zentor - SIM', 'Electronic flight strips for DEL, GND and TWR',
      ops ? '' : NOT_ON_TRAINING, 'Open the Zentor - SIM strip board',
      { whyTip: `${NOT_ON_TRAINING}: use the Training Environment` }),
    card('tmu', 'OPERATIONS', 'Traffic Management Unit (TMU)', 'Flow time requests: REQ FLOW, REQUEST SENT and APPROVED TIME',
      obs ? 'Not available to observers' : !ops ? NOT_ON_TRAINING : !fmp ? 'Needs a EuroScope connection as WPG_FMP (or WPG_1_FMP, WPG_2_FMP ...)' : '',
      'Open the TMU flow board'),
    card('enroute', 'OPERATIONS', 'Tavrin Enroute', 'Enroute strips for FSS, Terminal (APP/DEP) and Centre',
      'Coming in a future version of Tavrin', '', { band: 'IN DEVELOPMENT' }),
    card('training', 'TRAINING', 'Zentor-SIM Training Environment', 'The strip board for sweatbox training sessions, on its own live board',
      obs ? 'Not available to observers' : !training ? 'Needs a EuroScope sweatbox connection' : '',
      'Open the Zentor-SIM Training Environment', { tag: 'TRAINING' }),
  ];
}

// Why a program may not open now ("" when it may).
export function openRefusal(app, { mode = '', obs = false, fmp = false } = {}) {
  if (app === 'enroute') return 'Tavrin Enroute is still in development.';
  if (obs && app !== 'zentor') return 'Observers can only watch Zentor - SIM: the TMU and the Training Environment are for controllers.';
  if (app === 'training') return mode === 'training' ? '' : 'The Training Environment is only for a EuroScope sweatbox or simulator connection.';
  if (mode !== 'ops') return 'Zentor - SIM and the TMU only accept a live network connection. On a sweatbox, use the Zentor-SIM Training Environment.';
  if (app === 'tmu' && !fmp) return FMP_NEEDED;
  return '';
}

// The program still allowed after a redraw: another kind of connection's program closes, an
// observer keeps only Zentor - SIM, a TMU without an FMP login goes back to the menu.
export function keptApp(app, { mode = '', obs = false, fmp = false } = {}) {
  if (!app) return { app: '', error: '' };
  if (app === 'tmu' && !fmp) return { app: '', error: FMP_NEEDED };
  const training = app === 'training';
  if (training !== (mode === 'training') || (obs && app !== 'zentor')) return { app: '', error: '' };
  return { app, error: '' };
}
