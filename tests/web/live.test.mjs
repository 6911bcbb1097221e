// The page live, as a person uses it: a click starts it, the setup screen answers the cursor
// keys (as they go down, not when they are let go), the worklet plays the chosen device's sound at that device's rate, the keys take the
// show to the song menu, and nothing goes to the console as an error. The song menu's canvas
// is kept as an artefact.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { ARTIFACT_DIR, nativeRecord, openPage, useBrowser } from './harness.mjs';

const web = useBrowser();

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A digest of the canvas's pixels in rows [top, bottom) and columns [left, right), in the page.
const canvasRows = (page, top, bottom, left = 0, right = 0) => page.evaluate((t, b, l, r) => {
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(l, t, (r || c.width) - l, b - t).data;
  let h = 2166136261;
  for (let i = 0; i < d.length; ++i) h = Math.imul(h ^ d[i], 16777619) >>> 0;
  return `${c.width}x${c.height}:${h}`;
}, top, bottom, left, right);

// The same digest of a PNG file, decoded by the browser.
const pngRows = (page, file, top, bottom) => page.evaluate(async (url, t, b) => {
  const img = new Image();
  img.src = url;
  await img.decode();
  const c = new OffscreenCanvas(img.width, img.height);
  const g = c.getContext('2d');
  g.drawImage(img, 0, 0);
  const d = g.getImageData(0, t, img.width, b - t).data;
  let h = 2166136261;
  for (let i = 0; i < d.length; ++i) h = Math.imul(h ^ d[i], 16777619) >>> 0;
  return `${img.width}x${img.height}:${h}`;
}, `data:image/png;base64,${fs.readFileSync(file).toString('base64')}`, top, bottom);

test('live: start on a click, setup keys, the device sound, the song menu', { timeout: 240000 }, async () => {
  // The native recorder's view of the same choices: the device's rate (its WAV is at the
  // device's own rate) and the song menu's picture.
  const keys = '1s Down;+0.3s Right;+0.3s Right;+0.5s Enter;+1s Escape;+2s 5';
  const native = nativeRecord(keys, { seconds: 70, extra: ['--wav', 'x.wav', '--png', 'png', '--png-at', '4550'] });
  assert.equal(native.status, 0, native.stderr);  // stopped by --seconds, as asked
  const deviceRate = fs.readFileSync(path.join(native.dir, 'x.wav')).readUInt32LE(24);
  const menuPng = path.join(native.dir, 'png/frame-004550.png');

  const { page, errors } = await openPage(web.browser, `${web.server.url}index.html`);
  await page.click('#start');
  await page.waitForFunction('window.quavelStats.framesShown > 0', { timeout: 20000 });
  // The setup screen's device list (its left half above the figure's box), once it has faded
  // in and holds still; the figure below it runs all the time.
  const list = () => canvasRows(page, 45, 118, 0, 180);
  let before = await list();
  for (let i = 0; i < 40; ++i) {
    await sleep(250);
    const now = await list();
    if (now === before) break;
    before = now;
  }
  await sleep(250);
  assert.equal(await list(), before, 'the device list holds still before a key');
  // Held, not tapped: the key acts when it goes down (its make code), before it is let go.
  await page.keyboard.down('ArrowDown');
  await sleep(400);
  assert.notEqual(await list(), before, 'the setup screen answers Down while it is held');
  await page.keyboard.up('ArrowDown');
  for (const k of ['ArrowRight', 'ArrowRight', 'Enter']) {
    await page.keyboard.press(k);
    await sleep(300);
  }
  await sleep(1000);
  await page.keyboard.press('Escape');  // the animation will run one pass
  await sleep(2000);
  await page.keyboard.press('Digit5');

  // Sound from the device, not silence, reported by the worklet at the device's rate.
  await page.waitForFunction('window.quavelStats.peak > 0.05', { timeout: 20000 });
  const stats = await page.evaluate(() => ({ ...window.quavelStats }));
  assert.ok(Math.abs(stats.deviceRate - deviceRate) < 1, `device rate ${stats.deviceRate}, native ${deviceRate}`);
  assert.ok(stats.outputRate > 0);

  // The song menu: its station list is the native picture's, row for row.
  const reference = await pngRows(page, menuPng, 60, 170);
  const deadline = Date.now() + 120000;
  while ((await canvasRows(page, 60, 170)) !== reference) {
    assert.ok(Date.now() < deadline, 'the song menu never came');
    await sleep(500);
  }
  await page.keyboard.press('F2');
  await sleep(1500);
  fs.mkdirSync(ARTIFACT_DIR, { recursive: true });
  const canvas = await page.$('#screen');
  await canvas.screenshot({ path: path.join(ARTIFACT_DIR, 'live-song-menu.png') });
  const end = await page.evaluate(() => ({ ...window.quavelStats }));
  console.log(`live: ${end.virtualSeconds.toFixed(1)} s of show, worker busy ${end.busyMs.toFixed(0)} of ` +
              `${end.wallMs.toFixed(0)} ms, ${end.underruns} underruns, device ${end.deviceRate} Hz`);
  assert.deepEqual(errors, []);
});
