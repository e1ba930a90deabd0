// A stand-in for the desktop window's message channel, put into a page with addInitScript:
// it records what the board posts (window.__posted) and answers "pdc-send" with
// window.__answer (no answer while it is null).
export function fakeWebview() {
  const heard = [];
  window.__posted = [];
  window.__answer = null;
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage(m) {
      window.__posted.push(m);
      const a = window.__answer;
      if (a) setTimeout(() => heard.forEach(f => f({ data: a })), 20);
    },
    addEventListener(type, f) { if (type === 'message') heard.push(f); },
    removeEventListener(type, f) { if (heard.includes(f)) heard.splice(heard.indexOf(f), 1); },
  };
}
