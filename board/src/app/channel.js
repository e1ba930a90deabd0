// The desktop window's message channel: plain texts over window.chrome.webview, which only
// exists inside the Tavrin program. In an ordinary browser nothing here posts anything.

export const PDC_WAIT_MS = 4000;
export const PDC_NO_ANSWER = 'pdc-failed:no answer from the app';

const webview = () => (typeof window === 'undefined' ? undefined : window.chrome?.webview);

export function inDesktopApp() {
  return !!webview();
}

// Posts one text to the desktop window; false outside it.
export function postToDesktop(text) {
  const w = webview();
  if (!w) return false;
  w.postMessage(String(text));
  return true;
}

// Calls `fn` with every string message from the desktop window; gives the remover.
export function onDesktopMessage(fn) {
  const w = webview();
  if (!w) return () => {};
  const listener = e => { if (typeof e.data === 'string') fn(e.data); };
  w.addEventListener('message', listener);
  return () => w.removeEventListener('message', listener);
}

// The value of an answer: everything after the first colon ("" when there is none).
export function answerValue(text) {
  const at = String(text).indexOf(':');
  return at < 0 ? '' : String(text).slice(at + 1);
}

// Asks the desktop window to type ".pdc" and Enter into EuroScope. Resolves with the first
// "pdc-" answer (one answer settles every request then waiting), or PDC_NO_ANSWER.
export function pdcSend(waitMs = PDC_WAIT_MS) {
  if (!inDesktopApp()) return Promise.resolve(PDC_NO_ANSWER);
  return new Promise(resolve => {
    let stop = () => {};
    const timer = setTimeout(() => { stop(); resolve(PDC_NO_ANSWER); }, waitMs);
    stop = onDesktopMessage(text => {
      if (!text.startsWith('pdc-')) return;
      stop();
      clearTimeout(timer);
      resolve(text);
    });
    postToDesktop('pdc-send');
  });
}

// What the board says for the desktop window's answer to a PDC it typed.
export function pdcOutcome(answer, code, callsign) {
  if (answer === 'pdc-sent') return { text: `PDC ${code} sent to ${callsign}.`, err: false };
  const reason = answerValue(answer) || 'unknown';
  return {
    text: `PDC ${code} for ${callsign} is ready but was not sent (${reason}). In EuroScope type .pdc and press Enter.`,
    err: true,
  };
}

// Where the program is installed, for the settings dialog.
export function installedIn() {
  const dir = typeof window === 'undefined' ? undefined : window.TAVRIN_DIR;
  if (typeof dir === 'string' && dir) return dir;
  return inDesktopApp() ? 'Unknown' : 'Not known here: Tavrin is open in a web browser, not in the Tavrin program';
}
