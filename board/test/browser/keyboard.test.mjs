import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBoard, ready, buildProbe, probeUrl } from '../support/browser.mjs';

let browser;
before(async () => { browser = await launch(); await buildProbe(); });
after(async () => { await browser?.close(); });

// SETUP open on a touch screen, with the squawk box's events recorded.
async function setup(hasTouch = true) {
  const opened = await openBoard(browser, { url: probeUrl, hasTouch });
  await ready(opened.page);
  await opened.page.click('#btn-setup');
  await opened.page.waitForSelector('#dlg[open] #su-sqFrom');
  await opened.page.evaluate(() => {
    window.__ev = [];
    const f = document.getElementById('su-sqFrom');
    for (const k of ['input', 'change', 'keydown']) f.addEventListener(k, e => window.__ev.push(k === 'input' ? e.inputType : k === 'keydown' ? `key ${e.key}` : k));
  });
  const cdp = await opened.context.newCDPSession(opened.page);
  // A finger tap through the browser's own touch input.
  const touch = async sel => {
    const b = await opened.page.locator(sel).first().boundingBox();
    const point = { x: b.x + b.width / 2, y: b.y + b.height / 2 };
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await opened.page.waitForTimeout(30);
  };
  const key = label => touch(`#osk [data-ch="${label}"]`);
  return { ...opened, touch, key };
}
const look = page => page.evaluate(() => {
  const f = document.getElementById('su-sqFrom'), k = document.getElementById('osk');
  return { value: f.value, focused: document.activeElement === f, open: !!k && !k.hidden && k.offsetHeight > 0,
    inDialog: !!k?.closest('#dlg'), inputmode: f.getAttribute('inputmode'), caret: f.selectionStart, ev: window.__ev.splice(0) };
});

test('a finger types into a 4-character box as a keyboard would; the keys edit, move, hide and finish', async () => {
  const { context, page, errors, touch, key } = await setup();
  await touch('#su-sqFrom');
  let s = await look(page);
  assert.deepEqual([s.open, s.inDialog, s.focused, s.inputmode], [true, true, true, 'none'], 'opens inside the dialog, system keyboard off');
  await key('CLEAR');
  for (const ch of ['1', '2', '3', '4', '5']) await key(ch);
  s = await look(page);
  assert.equal(s.value, '1234', 'stops when full');
  assert.deepEqual(s.ev, ['deleteContentBackward', 'insertText', 'insertText', 'insertText', 'insertText']);
  assert.equal(s.focused, true, 'keys never take the focus');
  await key('◀');
  await key('◀');
  await key('⌫');
  s = await look(page);
  assert.deepEqual([s.value, s.caret, s.ev], ['134', 1, ['deleteContentBackward']]);
  await key('▶');
  await key('9');
  s = await look(page);
  assert.deepEqual([s.value, s.caret], ['1394', 3]);
  await key('HIDE');
  s = await look(page);
  assert.deepEqual([s.open, s.focused, s.ev], [false, false, ['change']], 'change once, on leaving');

  await touch('#su-sqFrom');
  await key('⌫');
  await key('ENTER');
  s = await look(page);
  assert.deepEqual(s.ev.slice(0, 3), ['deleteContentBackward', 'change', 'key Enter']);
  assert.equal(s.open, false);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the keyboard follows the focus to the next field and closes off a typable field', async () => {
  const { context, page, touch, key } = await setup();
  await touch('#su-sqFrom');
  await key('CLEAR');
  await key('7');
  await page.focus('#su-sqTo');
  const s = await look(page);
  assert.equal(s.open, true);
  assert.deepEqual(s.ev, ['deleteContentBackward', 'insertText', 'change']);
  assert.equal(await page.evaluate(() => document.getElementById('osk').closest('#dlg') !== null), true);
  await page.focus('#su-osk');
  assert.equal((await look(page)).open, false, 'a select is not typable');
  await context.close();
});

test('a mouse user never sees it in mode "touch"; mode "off" keeps it shut for a finger', async () => {
  const { context, page } = await setup(false);
  await page.click('#su-sqFrom');
  await page.keyboard.type('12');
  const s = await look(page);
  assert.deepEqual([s.open, s.inputmode], [false, null]);
  await context.close();
  const off = await setup();
  await off.page.evaluate(() => localStorage.setItem('czwg-efs-v1-osk', 'off'));
  await off.touch('#su-sqFrom');
  assert.equal((await look(off.page)).open, false);
  await off.context.close();
});
