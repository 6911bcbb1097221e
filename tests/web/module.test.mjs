// The module mode: a module played in the page through the program's player gives the same
// frames as quavel-play --frames on the same device and rate level (their SHA-256), a module
// the player refuses gives quavel-play's reason, and the mode's view with a module playing is
// kept as a picture.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { ARTIFACT_DIR, NATIVE_DIR, SITE_DIR, openPage, useBrowser } from './harness.mjs';

// A real module (Debian's circuslinux ships it), and its first 1500 bytes (not even a header).
const MODULE = '/usr/share/games/circuslinux/data/music/hiscore.mod';
const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'quavel-site-'));
fs.cpSync(SITE_DIR, copy, { recursive: true });
fs.mkdirSync(path.join(copy, 'modules'));
fs.copyFileSync(MODULE, path.join(copy, 'modules/hiscore.mod'));
fs.writeFileSync(path.join(copy, 'modules/cut.mod'), fs.readFileSync(MODULE).subarray(0, 1500));
const web = useBrowser(copy);
after(() => fs.rmSync(copy, { recursive: true, force: true }));

function quavelPlay(file, args) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quavel-play-'));
  const out = path.join(dir, 'frames.raw');
  const r = spawnSync(path.join(NATIVE_DIR, 'tools/quavel-play/quavel-play'), [file, ...args, '--frames', out],
                      { encoding: 'utf8' });
  const frames = fs.existsSync(out) ? fs.readFileSync(out) : Buffer.alloc(0);
  fs.rmSync(dir, { recursive: true, force: true });
  return { status: r.status, stderr: r.stderr, sha256: crypto.createHash('sha256').update(frames).digest('hex'),
           size: frames.length };
}

async function playInPage(query) {
  const { page, errors } = await openPage(web.browser, `${web.server.url}index.html?${query}`);
  await page.waitForFunction('window.quavelDone === true', { timeout: 120000, polling: 200 });
  const r = await page.evaluate(() => ({ sha256: window.quavelFramesSha256, error: window.quavelError,
                                          summary: window.quavelModuleSummary }));
  return { page, errors, ...r };
}

test('a module in the page gives quavel-play\'s frames, device by device', { timeout: 300000 }, async () => {
  // A card device and a DAC device, mono and stereo, at two rate levels.
  for (const [device, level, seconds] of [[6, 7, 20], [4, 3, 12], [0, 0, 8]]) {
    const native = quavelPlay(MODULE, ['--device', String(device), '--rate-level', String(level),
                                       '--seconds', String(seconds)]);
    assert.equal(native.status, 0, native.stderr);
    assert.ok(native.size > 10000, `device ${device}: frames written`);
    const r = await playInPage(`play=modules/hiscore.mod&device=${device}&level=${level}&seconds=${seconds}`);
    assert.equal(r.sha256, native.sha256, `device ${device} level ${level}`);
    assert.equal(r.error, undefined);
    assert.deepEqual(r.errors, []);
    await r.page.close();
  }
});

test('a module the player refuses gives quavel-play\'s reason', async () => {
  const cut = path.join(copy, 'modules/cut.mod');
  const native = quavelPlay(cut, ['--device', '6', '--seconds', '2']);
  assert.equal(native.status, 1);
  const reason = native.stderr.trim().split('\n').pop().replace(`quavel-play: ${cut}: `, '');
  assert.ok(reason.length > 0 && reason !== native.stderr.trim());
  const r = await playInPage('play=modules/cut.mod&device=6&level=7&seconds=2');
  assert.equal(r.error, `cut.mod: ${reason}`);
  assert.equal(await r.page.$eval('#failure', (e) => e.textContent), r.error);
  await r.page.close();
});

test('the module mode live: title, samples, voices, mute and a move by position', { timeout: 120000 }, async () => {
  const { page, errors } = await openPage(web.browser, `${web.server.url}index.html?play=modules/hiscore.mod&device=6&level=7`);
  await page.click('#module [data-part="play"]');
  await page.waitForFunction('window.quavelModuleState && window.quavelModuleState.voices.some((v) => v.level > 0)',
                             { timeout: 30000 });
  const s = await page.evaluate(() => window.quavelModuleState);
  assert.ok(s.samples.length === 31 && s.samples.some((x) => x.length > 0), 'the sample list');
  await page.keyboard.press('Digit2');
  await page.waitForFunction('window.quavelModuleState.mask === 2', { timeout: 10000 });
  const order = await page.evaluate(() => window.quavelModuleState.order);
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction((o) => window.quavelModuleState.order === o + 1, { timeout: 10000 }, order);
  await new Promise((r) => setTimeout(r, 700));
  fs.mkdirSync(ARTIFACT_DIR, { recursive: true });
  await page.screenshot({ path: path.join(ARTIFACT_DIR, 'module-mode.png') });
  assert.match(await page.$eval('#module', (e) => e.textContent), /voice|muted/);
  assert.deepEqual(errors, []);
  await page.close();
});
