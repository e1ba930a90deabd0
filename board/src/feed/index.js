// Start-up of the feed file: fills the seams SETUP and the online list call.
import { hooks } from '../core/hooks.js';
import { state } from '../core/state.js';
import { commitLocal } from '../core/pipeline.js';
import { status } from '../core/status.js';
import { ingestFeed, feedSaid, feedState } from './ingest.js';

export function wireFeed() {
  hooks.ingestFeed = feed => {
    const r = commitLocal(() => ingestFeed(feed, hooks.pageNow()));
    status(feedSaid(state.cfg.icao, r));
    return r;
  };
  hooks.feedControllers = () => feedState.controllers.map(c => c.cs);
  hooks.feedFreqs = () => Object.fromEntries(feedState.controllers.filter(c => c.freq).map(c => [c.cs, c.freq]));
}
