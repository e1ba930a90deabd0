// Start-up of the connection screen, the suite menu, help and the on-screen keyboard.
import { hooks, addDrawer } from '../core/hooks.js';
import { gate, startGate, regate, whenGatePassed, isFmp, keepScreen } from './screen.js';
import { suite, showSuite, openApp, closeProgram } from './menu.js';
import { showInfo, showFreqs, fullScreen } from './help.js';
import { wireKeyboard, setOskMode, oskMode, hide } from './osk.js';

const TOP = { menu: () => openApp(''), info: showInfo, freqs: showFreqs, full: fullScreen };

// The program chosen in the menu shown: the TMU opened when chosen and closed when left, also
// when the menu itself sent the board back (so after showSuite).
let shownApp = '';
function followApp() {
  if (suite.app === shownApp) return;
  const was = shownApp;
  shownApp = suite.app;
  if (suite.app === 'tmu') hooks.openTmu();
  else if (was === 'tmu') hooks.closeTmu();
}

export function wireGate() {
  hooks.closeProgram = closeProgram;
  hooks.gateAgain = regate;
  hooks.isFmp = isFmp;
  hooks.whenGatePassed = whenGatePassed;
  hooks.startLater = startGate;
  hooks.keyboardChanged = mode => {
    if (mode) setOskMode(mode);
    if (oskMode() === 'off') hide();
  };
  const before = hooks.topButton;
  hooks.topButton = id => (Object.hasOwn(TOP, id) ? TOP[id]() : before?.(id));
  wireKeyboard(() => gate.passed);
  addDrawer(showSuite, 95);
  addDrawer(keepScreen, 96);
  addDrawer(followApp, 97);
  return { gate, suite };
}
