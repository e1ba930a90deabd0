import { test } from 'node:test';
import assert from 'node:assert/strict';
import { firOfCallsign, loginCheck, menuCards, openRefusal, keptApp, isFmpLogin } from '../../../src/gate/rules.js';

test('position names of callsigns', () => {
  const cases = [
    ['CYWG_TWR', 'Winnipeg Tower'], ['cywg_e_dep ', 'Winnipeg East Departure'], ['CYWG_I_TWR', 'Winnipeg Tower (instructor)'],
    ['WPG_1_FMP', 'Winnipeg Flow Management'], ['CYXE_GND', 'Saskatoon Ground'], ['CYWG__ATIS', 'Winnipeg ATIS'],
    ['WPG_XYZ', 'Winnipeg XYZ'],
  ];
  for (const [cs, pos] of cases) assert.equal(firOfCallsign(cs)?.pos, pos, cs);
  for (const cs of ['EDDF_TWR', 'CYWG', '', '_TWR_', null]) assert.equal(firOfCallsign(cs), undefined, String(cs));
  assert.deepEqual(firOfCallsign('CYWG_TWR'), { code: 'CZWG', fir: 'Winnipeg FIR', pos: 'Winnipeg Tower', type: 'TWR' });
});

test('the login check, row by row', () => {
  const live = { bridge: true, up: true, connection: 1, boardMode: 'ops' };
  const rows = [
    [{}, false, 'Not connected', '', 'Open Tavrin from EuroScope: load the plugin, then type .tavrin.'],
    [{ bridge: true }, false, 'Not connected', '', 'Waiting for EuroScope…'],
    [{ ...live, login: '' }, false, 'Not connected', '', 'EuroScope is open but not connected. Connect to the network in EuroScope.'],
    [{ ...live, login: 'CYWG_TWR', connection: 0 }, false, 'Not connected', 'CYWG_TWR (offline)',
      'EuroScope is open but not connected. Connect to the network in EuroScope.'],
    [{ ...live, login: 'CYWG_TWR', connection: 4 }, false, 'Not connected', 'CYWG_TWR (offline)',
      'EuroScope is playing back a recording. Connect to the network to control.'],
    [{ ...live, login: 'EDDF_TWR' }, false, 'Connected', 'EDDF_TWR',
      'There is no Tavrin configuration for EDDF_TWR. Tavrin only opens for a position in a FIR it is configured for.'],
    [{ ...live, login: 'CYWG_ATIS' }, false, 'Connected', 'CYWG_ATIS',
      'CYWG_ATIS is not a controlling position. Log in as a controller to use Tavrin.'],
    [{ ...live, login: 'WPG_OBS', connection: 6, boardMode: 'training' }, false, 'Connected (sweatbox)', 'WPG_OBS',
      'Observers cannot join a training session. Log in as a controller to use the Zentor-SIM Training Environment.'],
    [{ ...live, login: 'WPG_OBS', connection: 3 }, false, 'Connected (simulator)', 'WPG_OBS',
      'Observers cannot join a training session. Log in as a controller to use the Zentor-SIM Training Environment.'],
    [{ ...live, login: 'CYWG_TWR', connection: 6, boardMode: 'ops' }, false, 'Connected', 'CYWG_TWR', 'Getting the board ready…'],
    [{ ...live, login: 'CYWG_TWR', connection: 6, boardMode: 'training' }, 'training', 'Connected (sweatbox)', 'CYWG_TWR',
      'This is a sweatbox connection: opening the Zentor-SIM Training Environment…'],
    [{ ...live, login: 'CYWG_TWR', connection: 5, boardMode: 'training' }, 'training', 'Connected (simulator)', 'CYWG_TWR',
      'This is a simulator connection: opening the Zentor-SIM Training Environment…'],
    [{ ...live, login: 'WPG_OBS', connection: 2 }, 'ops', 'Connected', 'WPG_OBS', 'Observer login: opening Zentor - SIM, view only…'],
    [{ ...live, login: 'cywg_gnd' }, 'ops', 'Connected', 'CYWG_GND', 'Opening Tavrin…'],
  ];
  for (const [facts, mode, state, cs, msg] of rows) {
    const r = loginCheck(facts);
    const label = JSON.stringify(facts);
    assert.equal(r.ok, !!mode, label);
    assert.equal(r.mode, mode || '', label);
    assert.deepEqual([r.state, r.cs, r.msg], [state, cs, msg], label);
  }
  const fir = loginCheck({ ...live, login: 'EDDF_TWR' });
  assert.equal(fir.fir, 'No Tavrin configuration');
  const ok = loginCheck({ ...live, login: 'CYXE_GND' });
  assert.deepEqual([ok.fir, ok.pos, ok.on, ok.obs], ['Winnipeg FIR (CZWG)', 'Saskatoon Ground', true, false]);
  assert.equal(loginCheck({ ...live, login: 'WPG_OBS' }).obs, true);
});

test('FMP logins', () => {
  for (const cs of ['WPG_FMP', 'WPG_1_FMP', 'wpg_12_fmp', 'WPG_A1_FMP', 'WPG_I_FMP']) assert.equal(isFmpLogin(cs), true, cs);
  for (const cs of ['CYWG_FMP', 'WPG_OBS', 'WPG_1234_FMP', 'WPG_1_2_FMP', 'XWPG_FMP', '']) assert.equal(isFmpLogin(cs), false, cs);
});

test('menu cards enabled and disabled per connection and login', () => {
  const state = who => Object.fromEntries(menuCards(who).map(c => [c.app, c.enabled ? 'on' : c.why]));
  assert.deepEqual(state({ mode: 'ops', fmp: true }), { zentor: 'on', tmu: 'on', enroute: 'Coming in a future version of Tavrin',
    training: 'Needs a EuroScope sweatbox connection' });
  assert.deepEqual(state({ mode: 'ops' }).tmu, 'Needs a EuroScope connection as WPG_FMP (or WPG_1_FMP, WPG_2_FMP ...)');
  assert.deepEqual(state({ mode: 'ops', obs: true, fmp: true }), { zentor: 'on', tmu: 'Not available to observers',
    enroute: 'Coming in a future version of Tavrin', training: 'Not available to observers' });
  assert.deepEqual(state({ mode: 'training', fmp: true }), { zentor: 'Not available on a sweatbox or simulator connection',
    tmu: 'Not available on a sweatbox or simulator connection', enroute: 'Coming in a future version of Tavrin', training: 'on' });
  const zentor = menuCards({ mode: 'training' })[0];
  assert.equal(zentor.tip, 'Not available on a sweatbox or simulator connection: use the Training Environment');
  assert.equal(menuCards({ mode: 'ops' })[0].tip, 'Open the Zentor - SIM strip board');
});

test('opening a program: refusals in order, and what a redraw keeps open', () => {
  const rows = [
    ['enroute', { mode: 'ops', fmp: true }, 'Tavrin Enroute is still in development.'],
    ['tmu', { mode: 'ops', obs: true, fmp: true }, 'Observers can only watch Zentor - SIM: the TMU and the Training Environment are for controllers.'],
    ['training', { mode: 'ops' }, 'The Training Environment is only for a EuroScope sweatbox or simulator connection.'],
    ['training', { mode: 'training' }, ''],
    ['zentor', { mode: 'training' }, 'Zentor - SIM and the TMU only accept a live network connection. On a sweatbox, use the Zentor-SIM Training Environment.'],
    ['tmu', { mode: 'ops' }, 'The TMU needs a EuroScope connection as WPG_FMP (or WPG_1_FMP, WPG_2_FMP ...).'],
    ['tmu', { mode: 'ops', fmp: true }, ''],
    ['zentor', { mode: 'ops', obs: true }, ''],
  ];
  for (const [app, who, why] of rows) assert.equal(openRefusal(app, who), why, `${app} ${JSON.stringify(who)}`);
  assert.deepEqual(keptApp('tmu', { mode: 'ops' }), { app: '', error: 'The TMU needs a EuroScope connection as WPG_FMP (or WPG_1_FMP, WPG_2_FMP ...).' });
  assert.deepEqual(keptApp('zentor', { mode: 'training' }), { app: '', error: '' });
  assert.deepEqual(keptApp('training', { mode: 'ops' }), { app: '', error: '' });
  assert.deepEqual(keptApp('tmu', { mode: 'ops', fmp: true, obs: true }).app, '');
  assert.deepEqual(keptApp('zentor', { mode: 'ops', obs: true }).app, 'zentor');
});
