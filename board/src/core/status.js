// The message pop-up in the bottom-right corner: plain messages fade after 6 s, errors after 12 s.

let timer = null;
export const said = []; // the last messages, newest last (for the board's own checks)

export function status(text, err = false) {
  said.push({ text: String(text ?? ''), err: !!err });
  if (said.length > 20) said.shift();
  if (typeof document === 'undefined') return;
  let box = document.getElementById('status');
  if (!box) {
    box = document.createElement('div');
    box.id = 'status';
    box.setAttribute('role', 'status');
    document.body.appendChild(box);
  }
  clearTimeout(timer);
  if (!text) {
    box.className = '';
    box.textContent = '';
    return;
  }
  box.textContent = String(text);
  box.className = err ? 'show err' : 'show';
  timer = setTimeout(() => { box.className = ''; }, err ? 12000 : 6000);
}
