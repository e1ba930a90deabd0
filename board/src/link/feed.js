// The VATSIM network data feed: where it is, when a linked board reads it, and the read.
import { SETTINGS } from '../core/settings.js';

export const FEED_PATH = '/v3/vatsim-data.json';
export const FEED_EVERY_MS = 60000;

// The feed's address from the deployment's origin ("" when none is set).
export function feedUrl(base = SETTINGS.VATSIM_DATA_URL) {
  const origin = String(base ?? '').trim().replace(/\/+$/, '');
  return origin ? origin + FEED_PATH : '';
}

// Whether a linked board's minute check is due (`link`: the link state).
export function feedDue(link, now) {
  return !!link.up && !link.feedBusy && now - link.atisAt > FEED_EVERY_MS;
}

// GET the feed without caching and without a time limit; the parsed JSON.
export async function fetchFeed(get = (...a) => globalThis.fetch(...a), url = feedUrl()) {
  if (!url) throw new Error('no feed address is set');
  const res = await get(url, { cache: 'no-store' });
  if (!res.ok) throw new Error('server answered ' + res.status);
  return res.json();
}
