// The page's scripted mode against the native recorder: for a key script that goes through
// every scene, the same frame trace line for line and the same digest of the devices' sound.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { ARTIFACT_DIR, nativeRecord, openPage, useBrowser } from './harness.mjs';

// Setup (a device down, the rate up), the intro's fake exit and the program's name typed back,
// Escape (the animation then runs one pass), 5, the song menu with two songs and Space, the
// finale, the credits and their Escape.
const EVERY_SCENE = '1s Down;+0.5s Right;+0.5s Enter;+3s 3;+1s A;+0.3s B;+0.3s C;+0.3s D;' +
  '+0.3s E;+0.3s F;+0.3s G;+2s Escape;+2s 5;60s F3;+4s F5;+4s Space;+3s Escape;150s Escape';

const web = useBrowser();

async function runScripted(query) {
  const { page, errors } = await openPage(web.browser, `${web.server.url}index.html?${query}`);
  await page.waitForFunction('window.quavelDone === true', { timeout: 240000, polling: 200 });
  const r = await page.evaluate(() => ({ trace: window.quavelFrameTrace, pcm: window.quavelPcmDigest,
                                          code: window.quavelExitCode,
                                          download: document.getElementById('download').href }));
  return { page, errors, ...r };
}

function firstDifference(a, b) {
  const x = a.split('\n'), y = b.split('\n');
  for (let i = 0; i < Math.max(x.length, y.length); ++i)
    if (x[i] !== y[i]) return `line ${i + 1}: page "${x[i]}" native "${y[i]}"`;
  return 'none';
}

test('a script through every scene gives the native frame trace and sound', async () => {
  const native = nativeRecord(EVERY_SCENE);
  assert.equal(native.status, 0, native.stderr);
  const web = await runScripted(`keys=${encodeURIComponent(EVERY_SCENE)}`);
  assert.equal(web.code, 0, 'the program ended through DOS with 0');
  assert.ok(native.trace.split('\n').length > 10000, 'a whole show of frames');
  assert.ok(web.trace === native.trace, `frame traces differ at ${firstDifference(web.trace, native.trace)}`);
  assert.match(web.pcm, /^pcm frames [1-9]\d* formats \d+ fnv [0-9a-f]{16}$/);
  assert.equal(web.pcm, native.pcm);
  assert.deepEqual(web.errors, []);
  // The trace is offered as a download too.
  const offered = await web.page.evaluate(async (href) => (await fetch(href)).text(), web.download);
  assert.ok(offered === web.trace);
  fs.mkdirSync(ARTIFACT_DIR, { recursive: true });
  fs.writeFileSync(path.join(ARTIFACT_DIR, 'scripted-frames.txt'), web.trace);
  await web.page.close();
});

test('seconds and card are taken as quavel-record takes them', async () => {
  const keys = '1s Up;+0.5s Left;+0.5s Enter';
  const native = nativeRecord(keys, { seconds: 5, card: 'sbpro' });
  const web = await runScripted(`keys=${encodeURIComponent(keys)}&seconds=5&card=sbpro`);
  assert.equal(web.code, -3, 'stopped by the time limit');
  assert.ok(web.trace === native.trace, `frame traces differ at ${firstDifference(web.trace, native.trace)}`);
  assert.equal(web.pcm, native.pcm);
  await web.page.close();
});

test('a script the recorder refuses is refused in the page with its reason', async () => {
  const { page } = await runScripted(`keys=${encodeURIComponent('1s Enter;+2s Bogus')}`);
  const failure = await page.$eval('#failure', (e) => (e.hidden ? '' : e.textContent));
  assert.match(failure, /key script line 2: unknown key 'Bogus'/);
  await page.close();
});
