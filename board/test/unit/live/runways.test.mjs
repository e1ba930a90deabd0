import { hooks } from '../../../src/core/hooks.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { state } from '../../../src/core/state.js';
import { said } from '../../../src/core/status.js';
import { rwyAuthority, rwyRefuse } from '../../../src/live/runways.js';

function as(login, others, icao = 'CYWG', position = 'TWR') {
  state.cfg.icao = icao;
  state.cfg.position = position;
  hooks.login = () => login;
  hooks.othersOnline = () => others;
}

test('runway authority: TWR always, GND only while no TWR of the airport is online', () => {
  const cases = [
    // login, others online, may change
    ['CYWG_TWR', ['CYWG_GND'], true],
    ['CYWG_GND', [], true],
    ['CYWG_GND', ['CYXE_TWR', 'WPG_CTR'], true],
    ['CYWG_GND', ['CYWG_TWR'], false],
    ['CYWG_1_GND', ['CYWG_TWR'], false],
    ['CYWG_DEL', [], false],
    ['CYWG_APP', [], false],
    ['CYWG_DEP', [], false],
    ['WPG_CTR', [], false],
    ['CYWG_OBS', [], false],
    ['CYXE_TWR', [], false], // a tower of another airport
  ];
  for (const [login, others, may] of cases) {
    as(login, others);
    assert.equal(rwyAuthority(), may, `${login} with ${others}`);
  }
  as('', ['CYWG_TWR'], 'CYWG', 'GND'); // a board not linked: SETUP's position
  assert.equal(rwyAuthority(), false);
  as('', [], 'CYWG', 'GND');
  assert.equal(rwyAuthority(), true);
});

test('the refusal names the tower online, or says GND may while TWR is offline', () => {
  const cases = [
    ['CYWG_GND', ['CYWG_TWR'], 'departure runway',
      'Only CYWG TWR can change the departure runway (CYWG_TWR is online). You are CYWG_GND.'],
    ['CYWG_DEL', [], 'runway surface condition',
      'Only CYWG TWR can change the runway surface condition, or GND while TWR is offline. You are CYWG_DEL.'],
    ['CYWG_OBS', [], 'arrival runway',
      'Only CYWG TWR can change the arrival runway, or GND while TWR is offline. You are not a position.'],
  ];
  for (const [login, others, what, text] of cases) {
    as(login, others);
    assert.equal(rwyRefuse(what), false);
    assert.deepEqual(said.at(-1), { text, err: true });
  }
});
