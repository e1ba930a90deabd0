// Start-up: the only module that does anything when loaded.
import { APP_VERSION, brandVersion } from './core/release.js';

function start() {
  const app = document.getElementById('app');
  app.innerHTML = `
    <header class="topband">
      <span class="brand" id="brand"></span>
      <span class="clock" id="clock"></span>
    </header>
    <main class="bays" id="bays"></main>`;
  const brand = document.getElementById('brand');
  brand.textContent = brandVersion(APP_VERSION);
  brand.title = 'Release ' + APP_VERSION;
  const clock = document.getElementById('clock');
  const tick = () => {
    const d = new Date();
    clock.textContent = String(d.getUTCHours()).padStart(2, '0') + String(d.getUTCMinutes()).padStart(2, '0') + 'Z';
  };
  tick();
  setInterval(tick, 1000);
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();
