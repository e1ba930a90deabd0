// Builds the SETUP harness page once per test run.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { execFileSync } from 'node:child_process';
import { root } from './browser.mjs';
import { buildBoard } from '../../build.mjs';
import { settingsPath } from '../../../tools/settings.mjs';

export async function setupPageUrl() {
  if (!existsSync(settingsPath())) execFileSync('node', [join(root, 'tools', 'settings.mjs')], { stdio: 'ignore' });
  const out = join(root, 'build', 'board', 'setup-harness.html');
  await buildBoard({ settingsFile: settingsPath(), out, entry: join(root, 'board', 'test', 'support', 'setup-harness.js') });
  return pathToFileURL(out).href;
}
