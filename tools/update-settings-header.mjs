#!/usr/bin/env node
// Writes the desktop window's update settings as C++: the update server origin and the
// publisher key as a CNG public blob (magic "ECS1", key length 32, X, Y).
//   node tools/update-settings-header.mjs SETTINGS OUT
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import { loadSettings } from './settings.mjs';

const [settingsFile, out] = process.argv.slice(2);
const s = loadSettings(settingsFile);
const point = Buffer.from(s.UPDATE_PUBLIC_KEY, 'base64');
const blob = Buffer.alloc(72);
blob.writeUInt32LE(0x31534345, 0); // BCRYPT_ECDSA_PUBLIC_P256_MAGIC
blob.writeUInt32LE(32, 4);
point.copy(blob, 8, 1, 65);
const bytes = [...blob].map(b => '0x' + b.toString(16).padStart(2, '0')).join(', ');
const text = `// Made by tools/update-settings-header.mjs from the build's settings.
#pragma once
inline constexpr wchar_t kUpdateServer[] = L${JSON.stringify(s.UPDATE_SERVER)};
inline constexpr unsigned char kPublisherKey[72] = {${bytes}};
`;
if (!existsSync(out) || readFileSync(out, 'utf8') !== text) writeFileSync(out, text);
