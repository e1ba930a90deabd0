#!/usr/bin/env node
// Builds the one self-contained board document: src/main.js and styles/board.css bundled
// and put inline into template.html with the suite's icon, with the release number and the deployment's board
// settings injected.
//   node board/build.mjs [--settings FILE] [--out FILE]
import * as esbuild from 'esbuild';
import { existsSync, mkdirSync, readFileSync, writeFileSync, renameSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadSettings, settingsPath } from '../tools/settings.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..');

// The settings a board needs; the update key and server belong to the desktop window.
export const BOARD_SETTING_KEYS = ['LIVE_URL', 'LIVE_KEY', 'SYNC_SECRET', 'SYNC_SALT', 'VATSIM_DATA_URL', 'METAR_URL'];

function arg(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && process.argv[i + 1] ? process.argv[i + 1] : fallback;
}

// Text put inside a <script> or <style> element must not close it early.
function inlineSafe(code, tag) {
  return code.replace(new RegExp(`</(${tag})`, 'gi'), '<\\/$1');
}

export async function buildBoard({ settingsFile, out, entry = join(here, 'src', 'main.js') }) {
  const release = readFileSync(join(root, 'VERSION'), 'utf8').trim();
  const settings = loadSettings(settingsFile);
  const boardSettings = Object.fromEntries(BOARD_SETTING_KEYS.map(k => [k, settings[k]]));

  const js = await esbuild.build({
    entryPoints: [entry],
    bundle: true,
    format: 'iife',
    target: ['chrome100'],
    write: false,
    legalComments: 'none',
    charset: 'utf8',
    define: {
      __APP_VERSION__: JSON.stringify(release),
      __BOARD_SETTINGS__: JSON.stringify(boardSettings),
    },
    logLevel: 'error',
  });
  const css = await esbuild.build({
    entryPoints: [join(here, 'styles', 'board.css')],
    bundle: true,
    write: false,
    charset: 'utf8',
    logLevel: 'error',
  });
  const script = inlineSafe(js.outputFiles[0].text, 'script');
  const style = inlineSafe(css.outputFiles[0].text, 'style');
  const template = readFileSync(join(here, 'template.html'), 'utf8');
  if (!template.includes('/*STYLE*/') || !template.includes('/*SCRIPT*/') || !template.includes('/*ICON*/'))
    throw new Error('template.html lacks its /*STYLE*/, /*SCRIPT*/ or /*ICON*/ place');
  // The suite's icon inline, so that a served board makes no request for /favicon.ico.
  const icon = 'data:image/x-icon;base64,' + readFileSync(join(here, '..', 'assets', 'tavrin.ico')).toString('base64');
  const html = template.replace('/*STYLE*/', () => style).replace('/*SCRIPT*/', () => script)
    .replace('/*ICON*/', () => icon);

  // An unchanged document keeps its time stamp, so what embeds it is not rebuilt.
  const changed = !existsSync(out) || readFileSync(out, 'utf8') !== html;
  if (changed) {
    mkdirSync(dirname(out), { recursive: true });
    writeFileSync(out + '.tmp', html);
    renameSync(out + '.tmp', out);
  }
  return { out, bytes: Buffer.byteLength(html), changed };
}

if (resolve(process.argv[1] ?? '') === fileURLToPath(import.meta.url)) {
  const settingsFile = resolve(arg('--settings', settingsPath()));
  const out = resolve(arg('--out', join(root, 'build', 'board', 'Tavrin.html')));
  buildBoard({ settingsFile, out }).then(
    r => console.log(`board: ${r.out} (${r.bytes} bytes${r.changed ? '' : ', unchanged'})`),
    e => {
      console.error(`board: ${e.message}`);
      process.exit(1);
    },
  );
}
