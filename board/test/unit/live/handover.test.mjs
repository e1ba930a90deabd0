import { test } from 'node:test';
import assert from 'node:assert/strict';
import { said } from '../../../src/core/status.js';
import { holds } from '../../../src/live/cover.js';
import { env, ho, brkAsk, checkHandover, giveBack, brkClick, showBrk } from '../../../src/live/handover.js';
import { board } from './fixture.mjs';

let clock = 0;
let asked = [];
let answer = 'decline';
env.now = () => clock;
env.later = () => {};
env.ask = (texts, onAccept, done) => { asked.push(texts); if (answer === 'accept') onAccept(); done(); };

function fresh(login, others = []) {
  board({ login, others });
  Object.assign(ho, { known: null, src: '', since: 0, asking: false, queue: [] });
  Object.assign(brkAsk, { last: '', open: false });
  asked = [];
  said.length = 0;
}
const last = () => said.at(-1)?.text ?? said.at(-1);

test('TWR covering the ground bays is asked once when GND logs on, and DECLINE keeps them held', () => {
  for (const [ans, held] of [['decline', 'CYWG_TWR'], ['accept', '']]) {
    fresh('CYWG_TWR');
    answer = ans;
    clock = 0;
    checkHandover();
    clock = 20000;
    checkHandover();
    assert.equal(asked.length, 0, 'nobody new yet');
    board({ login: 'CYWG_TWR', others: ['CYWG_GND'], keep: true });
    checkHandover();
    assert.equal(asked.length, 1);
    assert.equal(asked[0].title, 'CYWG_GND is online');
    assert.match(asked[0].line, /^Handover bay\(s\): /);
    assert.deepEqual(['cl', 'pdc', 'pst', 'gnd'].map(b => holds[b] ?? ''), Array(4).fill(held), ans);
    assert.equal(holds.twr ?? '', '');
    checkHandover();
    assert.equal(asked.length, 1, 'asked only once');
  }
});

test('nothing is asked when the source of who is online just changed, or by a CTR', () => {
  fresh('CYWG_TWR');
  clock = 0;
  checkHandover();
  board({ login: 'CYWG_TWR', others: ['CYWG_GND'], keep: true });
  clock = 5000;
  checkHandover();
  assert.equal(asked.length, 0, 'within 15 s of the link');

  fresh('WPG_CTR');
  clock = 0;
  checkHandover();
  clock = 30000;
  board({ login: 'WPG_CTR', others: ['CYWG_TWR'], keep: true });
  checkHandover();
  assert.equal(asked.length, 0);
});

test('the relief hands bays back on ACCEPT; DECLINE keeps the break going', () => {
  for (const [ans, after] of [['accept', ''], ['decline', 'CYWG_TWR>CYWG_GND']]) {
    fresh('CYWG_GND', ['CYWG_TWR']);
    holds.twr = 'CYWG_TWR>CYWG_GND>R';
    holds.rwb = 'CYWG_TWR>CYWG_GND>R';
    answer = ans;
    assert.equal(showBrk().text, 'RQST CNTL');
    giveBack();
    assert.equal(asked[0].title, 'CYWG_TWR requests control');
    assert.deepEqual([holds.twr, holds.rwb], [after, after], ans);
    assert.match(String(last()), ans === 'accept' ? /handed back to CYWG_TWR\.$/ : /^You kept /);
  }
});

test('coming back from a break asks once, then waits', () => {
  fresh('CYWG_TWR', ['CYWG_GND']);
  holds.twr = 'CYWG_TWR>CYWG_GND';
  assert.equal(showBrk().text, 'ON BRK');
  brkClick();
  assert.equal(holds.twr, 'CYWG_TWR>CYWG_GND>R');
  assert.match(String(last()), /^Asked CYWG_GND for .+ back\.$/);
  brkClick();
  assert.match(String(last()), /^Waiting for CYWG_GND to hand .+ back\.$/);
  assert.equal(holds.twr, 'CYWG_TWR>CYWG_GND>R');
});

test('CNT BRK refuses positions that cannot take a break', () => {
  fresh('CYXE_TWR');
  brkClick();
  assert.match(String(last()), /^CNT BRK is for CYWG DEL, GND and TWR\. You are CYXE_TWR\.$/);
  fresh('WPG_CTR');
  brkClick();
  assert.match(String(last()), /You are WPG_CTR\.$/);
});
