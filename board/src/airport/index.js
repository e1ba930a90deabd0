// The airport information concern plugged into the board at start-up: weather and ATIS, the
// vATIS link, the status panel, the runway surface condition and the runway display.
import { hooks, addDrawer } from '../core/hooks.js';
import { state } from '../core/state.js';
import { wx, fetchAlt, showAlt, atisFrom } from './weather.js';
import { vatisConnect } from './vatis.js';
import { showOps } from './ops.js';
import { closeOpsPick } from './opspick.js';

const OPS_MS = 60000;

export function wireAirport() {
  hooks.altimeter = () => fetchAlt();
  hooks.atisFrom = feed => atisFrom(feed);
  // A redraw shows the values; after an airport change it reads the METARs anew.
  addDrawer(() => {
    closeOpsPick();
    if (wx.icao !== state.cfg.icao) fetchAlt();
    else showAlt();
  }, 30);
  setInterval(showOps, OPS_MS);
  vatisConnect();
}
