// The PDC's exchange with the desktop window: "pdc-send", then "pdc-sent" or "pdc-failed:why".
import { hooks } from '../core/hooks.js';

export const ANSWER_MS = 4000;

const channel = () => (typeof window !== 'undefined' ? window.chrome?.webview ?? null : null);

export function inDesktopApp() {
  return !!channel();
}

// 'sent'; 'none' outside the desktop window; else the failure, its reason after the first colon.
export function webviewPdc() {
  const wv = channel();
  if (!wv) return Promise.resolve('none');
  return new Promise(resolve => {
    let done = false;
    const end = v => {
      if (done) return;
      done = true;
      wv.removeEventListener?.('message', hear);
      resolve(v);
    };
    function hear(e) {
      const m = typeof e?.data === 'string' ? e.data : '';
      if (m === 'pdc-sent') end('sent');
      else if (m.startsWith('pdc-')) end(m);
    }
    wv.addEventListener('message', hear);
    hooks.pageLater(() => end('pdc-failed:no answer from the app'), ANSWER_MS);
    try {
      wv.postMessage('pdc-send');
    } catch (e) {
      end('pdc-failed:' + (e?.message || 'unknown'));
    }
  });
}
