// Start-up of the EuroScope link: fills the seams the core, positions and regional rules offer.
import { hooks } from '../core/hooks.js';
import { addDrawer } from '../core/hooks.js';
import { es, showLink, sendChanges, resetLink, startLink } from './client.js';

// `savedOnPage`: whether SETUP was saved on this page.
export function wireLink({ savedOnPage } = {}) {
  if (savedOnPage) hooks.savedOnPage = savedOnPage;
  hooks.esSend = sendChanges;
  hooks.esReset = resetLink;
  hooks.startLink = startLink;
  hooks.esLinked = strip => es.up && !!strip?.es && !!strip.fp;
  hooks.feedDue = () => { es.atisAt = 0; };
  hooks.login = () => (es.up ? es.me : '');
  hooks.othersOnline = () => (es.up ? es.controllers.map(c => String(c?.cs ?? '')).filter(Boolean) : []);
  hooks.esLook = () => (hooks.linkToken() ? { linked: es.up, apt: es.apt, procs: es.procs, flights: es.flights, squawks: es.squawks } : null);
  addDrawer(showLink, 50);
}
