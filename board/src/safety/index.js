// The runway safety aids plugged into the board at start-up.
import { hooks, addDrawer } from '../core/hooks.js';
import { wakeMoved, wakeStamp, wakeAge, wakeText, wakeCat, WAKE_NAMES } from './wake.js';
import { hsCat2, hsSay, hsOn, rwyTrafficText } from './runway.js';
import { holdOf, wakeBlock, trafficOf } from './marks.js';
import { wakePaint } from './paint.js';
import { openHoldMap } from './holdmap.js';
import { openGateMap } from './gatemap.js';

export function wireSafety() {
  hooks.wakeMoved = (s, from) => wakeMoved(s, from);
  hooks.wakeRunning = s => wakeAge(s) !== null;
  hooks.wakeStart = (s, over) => { s.d.toff = wakeStamp(s, over); };
  hooks.wakeBlock = s => wakeBlock(s);
  hooks.wakeText = s => wakeText(holdOf(s));
  hooks.wakeOvershoot = s => {
    if (wakeAge(s) === null) s.d.toff = wakeStamp(s, true);
  };
  hooks.rwyTraffic = s => !!trafficOf(s);
  hooks.rwyTrafficText = s => rwyTrafficText(trafficOf(s));
  hooks.holdShort = s => ({ cat2: !!hsCat2(s.d.hs), on: hsOn(s.d.hs), phrase: hsSay(s.d.hs) });
  hooks.openHoldMap = s => openHoldMap(s?.id ?? s);
  hooks.openGateMap = openGateMap;
  hooks.wakeNote = s => {
    const cat = wakeCat(s);
    return { cat, name: WAKE_NAMES[cat] ?? '' };
  };
  hooks.repaintMarks = () => wakePaint();
  addDrawer(() => wakePaint(), 80);
}
