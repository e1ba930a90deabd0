// Start-up wiring of the regional rules, SETUP and the hand-made strip dialogs.
import { AIRPORTS, CTR_SQUAWK } from '../regional/data/airports.js';
import { suggest } from '../regional/sid.js';
import { procTitle } from '../regional/names.js';
import { hooks } from '../core/hooks.js';
import { state } from '../core/state.js';
import { setup } from './setup.js';
import { newFlight, newLocal, newMemo } from './strips.js';

export function wireSetup() {
  hooks.airports = AIRPORTS;
  hooks.ctrSquawk = CTR_SQUAWK;
  hooks.suggest = s => suggest(s);
  hooks.procTitle = procTitle;
  hooks.boardCfg = () => state.cfg;
  hooks.boardStrips = () => state.strips;
  hooks.boardEse = () => state.ese;
  const before = hooks.topButton;
  hooks.topButton = id => (id === 'setup' ? setup() : before?.(id));
  hooks.openNewStrip = bay => (bay === 'local' ? newLocal() : bay === 'info' ? newMemo() : newFlight());
  const BAY_BUTTONS = { new: newFlight, newlocal: newLocal, memo: newMemo };
  const prev = hooks.bayButton;
  hooks.bayButton = (btn, bay) => (Object.hasOwn(BAY_BUTTONS, btn) ? BAY_BUTTONS[btn]() : prev?.(btn, bay));
}
