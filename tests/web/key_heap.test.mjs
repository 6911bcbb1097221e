// The page's key script reaches the machine through the heap (web/scripted_call.js), under
// Node as in the worker: a script near the limit runs, where a copy onto the wasm stack
// crashed the module ("table index is out of bounds"), and one past the limit is refused
// with a message before the machine starts.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import { SITE_DIR } from './harness.mjs';

// The loader is built for the worker and for node's CommonJS: it reads these two globals.
globalThis.__dirname = SITE_DIR;
globalThis.require = createRequire(path.join(SITE_DIR, 'quavel.js'));

const { default: createQuavel } = await import(pathToFileURL(path.join(SITE_DIR, 'quavel.js')));
const { callScripted, MAX_KEY_SCRIPT_BYTES } =
  await import(pathToFileURL(path.join(SITE_DIR, 'scripted_call.js')));

async function machine() {
  const Module = await createQuavel({
    onFrame() {}, onSound() {}, heardSeconds: () => -1, outputRate: () => 0, underruns: () => 0,
    takeKey: () => null, quitRequested: () => false, onStats() {}, print() {}, printErr() {},
    wasmBinary: fs.readFileSync(path.join(SITE_DIR, 'quavel.wasm')),
  });
  // The data files, so that the show runs as in the page.
  Module.FS.mkdir('/data');
  for (const f of fs.readdirSync(path.join(SITE_DIR, 'data')))
    if (f.startsWith('quavel.0')) Module.FS.writeFile(`/data/${f}`, fs.readFileSync(path.join(SITE_DIR, 'data', f)));
  return Module;
}

test('long key scripts go through the heap, too long ones are refused', { timeout: 120000 }, async () => {
  const Module = await machine();
  // Just under the limit: comment lines, then the one press; two seconds of show.
  const filler = '# a comment line of the key script, nothing to press here\n';
  const near = filler.repeat(Math.floor((MAX_KEY_SCRIPT_BYTES - 20) / filler.length)) + '1s Enter\n';
  assert.ok(near.length > 1000000 && near.length <= MAX_KEY_SCRIPT_BYTES);
  const ran = await callScripted(Module, near, 2, 'sb16');
  assert.equal(ran.error, undefined);
  assert.equal(ran.code, -3, 'stopped by the time limit, having run');
  // 1.35 million characters: refused in one message, and the machine still runs after it.
  const far = '1s Enter;'.repeat(150000);
  assert.deepEqual(await callScripted(Module, far, 2, 'sb16'),
                   { code: -2, error: 'The key script is too long: 1350000 bytes, at most 1048576.' });
  assert.equal((await callScripted(Module, '1s Enter', 1, 'sb16')).code, -3);
});
