// The board's side of the desktop window's channel, against a fake window.chrome.webview.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

globalThis.window = globalThis;
const { inDesktopApp, pdcSend, pdcOutcome, answerValue, installedIn, PDC_NO_ANSWER } = await import('../../../src/app/channel.js');
const { wireDesktop, setGoodbye, setUpdateAnswer, typePdcInEuroScope } = await import('../../../src/app/desktop.js');

// The desktop window as the page sees it: what the board posted, and a way to answer.
function fakeWebview() {
  const target = new EventTarget();
  const posted = [];
  const listeners = () => target.count;
  target.count = 0;
  const webview = {
    postMessage: m => posted.push(m),
    addEventListener: (t, f) => { target.count++; target.addEventListener(t, f); },
    removeEventListener: (t, f) => { target.count--; target.removeEventListener(t, f); },
  };
  window.chrome = { webview };
  return { posted, listeners, answer: data => target.dispatchEvent(Object.assign(new Event('message'), { data })) };
}

beforeEach(() => { delete window.chrome; });

test('pdcSend posts "pdc-send" and takes the first "pdc-" string answer for every waiting request', async () => {
  const app = fakeWebview();
  assert.equal(inDesktopApp(), true);
  const first = pdcSend(), second = pdcSend();
  assert.deepEqual(app.posted, ['pdc-send', 'pdc-send']);
  app.answer({ text: 'pdc-sent' });   // not a string
  app.answer('update-started');       // not a PDC answer
  app.answer('pdc-failed:EuroScope window not found');
  assert.deepEqual(await Promise.all([first, second]),
    ['pdc-failed:EuroScope window not found', 'pdc-failed:EuroScope window not found']);
  assert.equal(app.listeners(), 0, 'the listeners are gone once answered');
});

test('pdcSend gives up after its wait with the board\'s own answer', async t => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const app = fakeWebview();
  const pending = pdcSend();
  t.mock.timers.tick(3999);
  app.answer('exit-done');
  t.mock.timers.tick(1);
  assert.equal(await pending, PDC_NO_ANSWER);
  assert.equal(app.listeners(), 0);
  app.answer('pdc-sent');  // too late: changes nothing
});

test('outside the program nothing is posted and the PDC is not sent', async () => {
  assert.equal(inDesktopApp(), false);
  assert.equal(await pdcSend(), PDC_NO_ANSWER);
});

test('the answer becomes the board\'s message, with the reason after the first colon', () => {
  const cases = [
    ['pdc-sent', 'PDC 7 sent to JZA101.', false],
    ['pdc-failed:EuroScope window not found',
      'PDC 7 for JZA101 is ready but was not sent (EuroScope window not found). In EuroScope type .pdc and press Enter.', true],
    ['pdc-failed:keyboard layout has no plain key for .pdc',
      'PDC 7 for JZA101 is ready but was not sent (keyboard layout has no plain key for .pdc). In EuroScope type .pdc and press Enter.', true],
    ['pdc-failed:', 'PDC 7 for JZA101 is ready but was not sent (unknown). In EuroScope type .pdc and press Enter.', true],
    ['pdc-failed:a:b', 'PDC 7 for JZA101 is ready but was not sent (a:b). In EuroScope type .pdc and press Enter.', true],
  ];
  for (const [answer, text, err] of cases) assert.deepEqual(pdcOutcome(answer, '7', 'JZA101'), { text, err }, answer);
  assert.equal(answerValue('update-failed:no live-board password'), 'no live-board password');
  assert.equal(answerValue('update-started'), '');
});

test('typing a PDC says the desktop window\'s answer on the board', async () => {
  const app = fakeWebview();
  const said = [];
  wireDesktop({ say: (text, err) => said.push([text, err]) });
  const done = typePdcInEuroScope('12', 'WJA202');
  app.answer('pdc-failed:Windows would not bring EuroScope to the front');
  assert.equal(await done, 'pdc-failed:Windows would not bring EuroScope to the front');
  assert.deepEqual(said, [['PDC 12 for WJA202 is ready but was not sent (Windows would not bring EuroScope to the front).'
    + ' In EuroScope type .pdc and press Enter.', true]]);
});

test('ostrelExit returns true at once and answers "exit-done" after the goodbye, even a failed one', async () => {
  for (const goodbye of [async () => {}, async () => { throw new Error('offline'); }]) {
    const app = fakeWebview();
    wireDesktop();
    let finish;
    setGoodbye(() => new Promise((resolve, reject) => { finish = () => goodbye().then(resolve, reject); }));
    assert.equal(window.ostrelExit(), true);
    await new Promise(r => setTimeout(r, 0));
    assert.deepEqual(app.posted, [], 'nothing before the goodbye has finished');
    finish();
    await new Promise(r => setTimeout(r, 0));
    assert.deepEqual(app.posted, ['exit-done']);
  }
  // In a browser the function is there and posts nothing.
  delete window.chrome;
  wireDesktop();
  setGoodbye(async () => {});
  assert.equal(window.ostrelExit(), true);
  await new Promise(r => setTimeout(r, 0));
});

test('update answers reach their handler; other messages do not', () => {
  const app = fakeWebview();
  const got = [];
  setUpdateAnswer(text => got.push(text));
  wireDesktop();
  for (const m of ['update-started', 'pdc-sent', 'update-failed:no live-board password', 42, 'UPDATE-STARTED']) app.answer(m);
  assert.deepEqual(got, ['update-started', 'update-failed:no live-board password']);
});

test('the install folder comes from the desktop window, else says why it is not known', () => {
  const cases = [
    [false, undefined, 'Not known here: Tavrin is open in a web browser, not in the Tavrin program'],
    [true, undefined, 'Unknown'],
    [true, '', 'Unknown'],
    [true, 42, 'Unknown'],
    [true, 'C:\\Users\\a\\AppData\\Local\\Programs\\Tavrin', 'C:\\Users\\a\\AppData\\Local\\Programs\\Tavrin'],
  ];
  for (const [app, dir, want] of cases) {
    if (app) fakeWebview(); else delete window.chrome;
    window.TAVRIN_DIR = dir;
    assert.equal(installedIn(), want);
  }
  delete window.TAVRIN_DIR;
});
