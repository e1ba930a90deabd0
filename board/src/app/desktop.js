// The board's side of the desktop window: the closing function it calls, the update
// answers, and the PDC typing a clearance asks for once EuroScope has the text.
import { inDesktopApp, onDesktopMessage, pdcOutcome, pdcSend, postToDesktop } from './channel.js';
import { hooks } from '../core/hooks.js';
import { checkUpdate, wireUpdate } from './update.js';

// Filled by the live board: its goodbye with the switch-off flag, settled when done.
const seams = {
  goodbye: async () => {},
  updateAnswer: null,
  pdcSend,
  say: null,
};

export function setGoodbye(fn) { seams.goodbye = fn; }
export function setUpdateAnswer(fn) { seams.updateAnswer = fn; }

// Called by the desktop window when it closes: starts the goodbye, answers "exit-done"
// when it has finished either way, and returns true at once.
function ostrelExit() {
  Promise.resolve()
    .then(() => seams.goodbye())
    .catch(() => {})
    .then(() => { if (window.chrome?.webview) postToDesktop('exit-done'); });
  return true;
}

// Has the desktop window type ".pdc" and Enter, then says how it went. Resolves with the
// answer text ("pdc-sent" or "pdc-failed:" and a reason).
export async function typePdcInEuroScope(code, callsign) {
  const answer = await seams.pdcSend();
  const { text, err } = pdcOutcome(answer, code, callsign);
  seams.say?.(text, err);
  return answer;
}

// Start-up: the closing function always, the update listener only inside the program.
export function wireDesktop({ say } = {}) {
  seams.say = say ?? null;
  window.ostrelExit = ostrelExit;
  hooks.desktopPdc = (code, callsign) => (inDesktopApp() ? typePdcInEuroScope(code, callsign) : Promise.resolve('none'));
  // Outside the desktop window the check finds nothing to do.
  hooks.updateCheck = () => { checkUpdate(hooks.pageFetch); };
  if (!inDesktopApp()) return;
  const update = wireUpdate();
  seams.updateAnswer ??= update.answer;
  const before = hooks.topButton;
  hooks.topButton = id => (id === 'update' ? update.press() : before?.(id));
  onDesktopMessage(text => { if (text.startsWith('update-')) seams.updateAnswer?.(text); });
}

export { seams as desktopSeams };
