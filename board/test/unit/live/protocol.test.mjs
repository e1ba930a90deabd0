import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  SKEY, SPROP, clientId, roomOf, roomName, nameOf, validAddress, unencrypted, liveTip, awayDecision, SYNC_AWAY, takeReply,
} from '../../../src/live/protocol.js';

test('value names: what the grammar takes and what it refuses', () => {
  const good = ['F:dep:ACA123:CYWG|bay', 'F:arr:WJA1:|make', 'F:dep:C-GXYZ_1:CYAV|d.sid', 'F:dep:ABCDEFGHIJKL:CYWG|fl.cl',
    'F:arr:N1:KMSP|d.abcdefgh', 'F:dep:X:CYWG|fl.abc123', 'M:k3j2h1|text', 'M:abcdefghijklmnop|gone', 'F:dep:Q:CYWG|accepted',
    'o|info', 'o|pst', 'h|cl', 'h|local', 't|0', 't|2', 'a|gnd', 'a|del', 'c|arr', 'c|dep', 'c|ops'];
  const bad = ['', 'F:dep:aca123:CYWG|bay', 'F:gen:ACA1:CYWG|bay', 'F:dep:ABCDEFGHIJKLM:CYWG|bay', 'F:dep:ACA1:CYWGX|bay',
    'F:dep::CYWG|bay', 'M:ABC|text', 'M:abcdefghijklmnopq|text', 'F:dep:ACA1:CYWG|d.abcdefghi', 'F:dep:ACA1:CYWG|d.Sid',
    'F:dep:ACA1:CYWG|fl.abcdefg', 'F:dep:ACA1:CYWG|colour', 'h|info', 'o|apreq', 't|3', 'a|twr2', 'a|TWR', 'c|rsc',
    'F:dep:ACA1:CYWG', 'c|arr\n', ' c|arr', 'F:dep:ACA1:CYWG|bay|bay'];
  for (const k of good) assert.ok(SPROP.test(k), k);
  for (const k of bad) assert.ok(!SPROP.test(k), JSON.stringify(k));
  assert.ok(SKEY.test('F:arr:WJA1:') && SKEY.test('M:a1') && !SKEY.test('F:arr:WJA1:|bay'));
});

test('client ids are 8 to 10 of 0-9 and a-z, whatever the random number', () => {
  for (const r of [0, 1e-12, 0.5, 0.999999999999]) assert.match(clientId(() => r), /^[0-9a-z]{8,10}$/, String(r));
});

test('rooms: training has X for its first letter and reads as its airport', () => {
  const cases = [['CYWG', 'ops', 'CYWG', 'CYWG'], ['CYWG', 'training', 'XYWG', 'CYWG (Training Environment)'],
    ['CYXE', 'training', 'XYXE', 'CYXE (Training Environment)'], ['KMSP', 'ops', 'KMSP', 'KMSP']];
  for (const [icao, mode, room, shown] of cases) {
    assert.equal(roomOf(icao, mode), room);
    assert.equal(roomName(room), shown);
  }
});

test('the name on the live board: the stored name, else the login, else the SETUP position without "_"', () => {
  assert.equal(nameOf({ name: 'Sam', login: 'CYWG_TWR', position: 'TWR' }), 'Sam');
  assert.equal(nameOf({ name: '', login: 'CYWG_TWR', position: 'TWR' }), 'CYWG_TWR');
  assert.equal(nameOf({ name: '', login: '', position: 'E_DEP' }), 'E DEP');
  assert.equal(nameOf({ name: '', login: '', position: 'GND' }), 'GND');
});

test('server addresses: valid ones, and which are sent in the clear', () => {
  const cases = [
    ['https://live.example.org', true, false], ['http://127.0.0.1:17870', true, false], ['http://localhost:8080', true, false],
    ['http://live.example.org', true, true], ['http://192.168.1.5:17870', true, true], ['live.example.org', true, false],
    ['ftp://live.example.org', false, false], ['', false, false], ['http://', false, false], ['https://exa mple.org', false, false],
  ];
  for (const [address, valid, clear] of cases) {
    assert.equal(validAddress(address), valid, address);
    assert.equal(unencrypted(address), clear, address);
  }
});

test('the LIVE tooltip for each state', () => {
  const cases = [
    [{ on: false, state: 'refused', peers: [] }, 'Live board: refused'],
    [{ on: false, state: 'off', peers: [] }, 'Live board: not connected'],
    [{ on: true, state: 'on', peers: ['A', 'B', 'C'] }, 'Live board: connected, 3 on'],
    [{ on: true, state: 'lost', peers: ['A'] }, 'Live board: connection lost'],
    [{ on: true, state: 'wait', peers: [] }, 'Live board: connecting…'],
  ];
  for (const [s, tip] of cases) assert.equal(liveTip(s), tip);
});

test('back after a long time: left-over strips past 3 hours, seen refreshed at most once a minute', () => {
  const now = 1_800_000_000_000, ids = () => ['s1', 's2'];
  assert.deepEqual(awayDecision({ seen: now - SYNC_AWAY - 1 }, now, ids), { old: ['s1', 's2'], seen: now });
  assert.deepEqual(awayDecision({ seen: now - SYNC_AWAY }, now, ids), { seen: now });
  assert.deepEqual(awayDecision({ seen: 0 }, now, ids), { seen: now });
  assert.equal(awayDecision({ seen: now - 60_000 }, now, ids), null);
  assert.deepEqual(awayDecision({ seen: now - 60_001 }, now, ids), { seen: now });
});

test('taking a reply in: the sent changes leave, a restart keeps what waits, own waiting names stand', () => {
  const change = (value, seq) => ({ value, seq, at: 0 });
  const record = () => ({
    epoch: 'e1', since: 4, peers: [], inbox: new Map(), store: new Map([['t|0', 'OLD'], ['t|1', 'KEPT']]), seen: new Set(['s1']),
    outbox: new Map([['c|arr', change('31', 1)], ['c|dep', change('36', 3)]]),
  });
  const sent = [['c|arr', change('31', 1)], ['c|dep', change('18', 2)]]; // c|dep was queued again meanwhile
  const changes = [{ k: 'c|dep', v: {} }, { k: 'c|arr', v: {} }, { k: 'bad name', v: {} }, { k: 't|2', v: {} }, null];
  const opened = new Map([[0, 'THEIRS'], [1, '13'], [3, undefined]]);

  const same = record();
  assert.deepEqual(takeReply(same, { epoch: 'e1', rev: 9, changes, peers: ['CYWG_TWR', 'X'.repeat(30), 7] }, sent, opened),
    { restarted: false, unreadable: 1 });
  assert.deepEqual([...same.outbox.keys()], ['c|dep']);
  assert.deepEqual([...same.inbox], [['c|arr', '13']]);
  assert.deepEqual(Object.fromEntries(same.store), { 't|0': 'OLD', 't|1': 'KEPT', 'c|arr': '13' });
  assert.deepEqual([same.since, same.peers], [9, ['CYWG_TWR', 'X'.repeat(24), '7']]);

  const restarted = record();
  assert.equal(takeReply(restarted, { epoch: 'e2', rev: 1, changes: [], peers: 'none' }, sent, new Map()).restarted, true);
  assert.deepEqual([Object.fromEntries(restarted.store), restarted.seen.size, restarted.peers], [{ 'c|dep': '36' }, 0, []]);

  const numbered = record();
  numbered.epoch = '7';
  assert.equal(takeReply(numbered, { epoch: 7, changes: [] }, [], new Map()).restarted, true, 'an epoch is compared as it comes');
  assert.equal(numbered.epoch, '7');

  for (const data of [null, 'text', { epoch: 'e1' }, { changes: {} }]) {
    const r = record();
    assert.throws(() => takeReply(r, data, sent, new Map()), /that is not a sync server/);
    assert.equal(r.outbox.size, 2, 'nothing is taken from a reply that is not one');
  }
});
