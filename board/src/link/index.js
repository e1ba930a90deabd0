// Start-up of the EuroScope link: fills the seams the core and the regional rules offer.
import { hooks } from '../core/hooks.js';
import { addDrawer } from '../core/hooks.js';
import { connectBoard } from '../regional/board.js';
import { sources } from '../live/positions.js';
import { es, env, showLink, sendChanges, resetLink, startLink } from './client.js';

// `savedOnPage`: whether SETUP was saved on this page.
export function wireLink({ savedOnPage } = {}) {
  if (savedOnPage) env.savedOnPage = savedOnPage;
  hooks.esSend = sendChanges;
  hooks.esReset = resetLink;
  hooks.startLink = startLink;
  hooks.esLinked = s => es.up && !!s?.es && !!s?.fp;
  hooks.feedDue = () => { es.atisAt = 0; };
  sources.login = () => (es.up ? es.me : '');
  sources.others = () => (es.up ? es.controllers.map(c => String(c?.cs ?? '')).filter(Boolean) : []);
  connectBoard({
    es: () => (env.token() ? { linked: es.up, apt: es.apt, procs: es.procs, flights: es.flights, squawks: es.squawks } : null),
  });
  addDrawer(showLink, 50);
}
