// A page with the real state, pipeline, storage, regional rules, SETUP and strip dialogs,
// and buttons standing in for the top band and the bays' "+" buttons.
import { wireSetup } from '../../src/setup/wire.js';
import { hooks } from '../../src/core/hooks.js';
import { state, setState, loadSaved, board } from '../../src/core/state.js';
import { clean } from '../../src/core/record.js';
import { said } from '../../src/core/status.js';
import { dialog, dialogOpen } from '../../src/core/dialog.js';
import { savedOnPage } from '../../src/setup/setup.js';

const saved = loadSaved(board.key);
if (saved) setState(saved);
wireSetup();

document.getElementById('loading')?.remove();
document.getElementById('app').innerHTML = `
  <button data-top="setup" id="tb-setup">SETUP</button>
  <button id="plus-cl">+</button><button id="plus-local">+</button><button id="plus-info">+</button>`;
document.getElementById('tb-setup').addEventListener('click', () => hooks.topButton('setup'));
for (const bay of ['cl', 'local', 'info']) {
  document.getElementById('plus-' + bay).addEventListener('click', () => hooks.openNewStrip(bay));
}

let online = [];
hooks.othersOnline = () => online;
window.harness = {
  state: () => JSON.parse(JSON.stringify(state)),
  said: () => said.slice(),
  dialogOpen,
  savedOnPage,
  calls: [],
  dialog: (html, label, answer) => dialog(html, label === undefined ? undefined : () => { window.harness.calls.push(label); return answer; }, label),
  setOnline: list => { online = list; },
  setLogin: name => { hooks.login = () => name; },
  reset: () => setState(clean({ strips: [] })),
};
