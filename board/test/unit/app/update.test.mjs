import { test } from 'node:test';
import assert from 'node:assert/strict';
import { offeredRelease, shortBrand, updateOutcome } from '../../../src/app/update.js';

test('only a newer release of two to four numbers is offered; other statuses leave the button alone', () => {
  const cases = [
    [200, '2.5.4\nabc\nsig\n', '2.5.3', '2.5.4'],
    [200, '  2.5.10 \n', '2.5.9', '2.5.10'],
    [200, '2.5.3.0\n', '2.5.3', null],
    [200, '2.5.2\n', '2.5.3', null],
    [200, '3\n', '2.5.3', null],
    [200, '2.5.4.1.2\n', '2.5.3', null],
    [200, 'v2.5.4\n', '2.5.3', null],
    [200, '', '2.5.3', null],
    [204, '', '2.5.3', null],
    [401, '2.5.4\n', '2.5.3', undefined],
    [429, '', '2.5.3', undefined],
    [500, '2.5.4\n', '2.5.3', undefined],
  ];
  for (const [status, body, own, want] of cases) assert.equal(offeredRelease(status, body, own), want, `${status} ${body}`);
});

test('the button and the answers speak in brand versions', () => {
  assert.equal(shortBrand('2.5.3'), 'v1.5.3');
  assert.equal(shortBrand('3.0.0'), 'v2.0');
  assert.deepEqual(updateOutcome('update-started', '2.5.4'),
    { busy: true, text: 'Installing Tavrin 1.5.4. Tavrin closes and opens again by itself.', err: false });
  assert.deepEqual(updateOutcome('update-failed:the download is too large', '2.5.4'),
    { busy: false, text: 'Update not installed: the download is too large.', err: true });
  assert.deepEqual(updateOutcome('update-failed', '2.5.4'),
    { busy: false, text: 'Update not installed: unknown reason.', err: true });
  assert.equal(updateOutcome('update-failed:v2.5.3 is already the newest: x', '2.5.4').text,
    'Update not installed: v2.5.3 is already the newest: x.');
});
