// The page around the show: what it downloads before its first frame, its layout on a desktop
// and on a phone on its side (with the panel open, kept as a picture), fullscreen at 4:3 with
// the on-screen keys, what it says for a run it cannot take or an address it cannot work from,
// and that after one visit it loads and plays with the server stopped.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { ARTIFACT_DIR, SITE_DIR, launch, nativeRecord, openPage, serve, useBrowser } from './harness.mjs';

const web = useBrowser();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const SONGS = Array.from({ length: 12 }, (_, i) => `quavel.${String(i + 4).padStart(3, '0')}`);

// Every file fetched up to the page's first frame, the worker's included (on the page's clock).
const fetchedBeforeFirstFrame = (page) => page.evaluate(() => {
  const first = window.quavelFirstFrame;
  const shift = window.quavelWorkerTimeOrigin - performance.timeOrigin;
  const own = performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
    .map((e) => ({ name: e.name, transferSize: e.transferSize, end: e.responseEnd }));
  const worker = window.quavelWorkerResources.map((e) => ({ ...e, end: e.responseEnd + shift }));
  return own.concat(worker).filter((e) => e.end <= first);
});

test('the first frame comes after less than 700 KB, with no song but the intro\'s', async () => {
  const { page, errors } = await openPage(web.browser, `${web.server.url}index.html`);
  await page.click('#start');
  await page.waitForFunction('window.quavelFirstFrame && window.quavelWorkerResources', { timeout: 20000 });
  const before = await fetchedBeforeFirstFrame(page);
  const bytes = before.reduce((n, e) => n + e.transferSize, 0);
  const names = before.map((e) => e.name.split('/').pop());
  console.log(`before the first frame: ${names.length} files, ${bytes} bytes`);
  assert.ok(bytes > 100000 && bytes < 700000, `${bytes} bytes before the first frame`);
  assert.ok(names.includes('quavel.wasm') && names.includes('quavel.016'));
  assert.deepEqual(SONGS.filter((s) => names.includes(s)), ['quavel.014']);
  assert.deepEqual(errors, []);
  await page.close();
});

test('desktop and phone layouts: the whole screen and every key in view; fullscreen at 4:3', async () => {
  const inView = (page) => page.evaluate(() => {
    const r = (e) => e.getBoundingClientRect();
    const vw = innerWidth, vh = innerHeight;
    const tube = r(document.getElementById('tube'));
    const keys = [...document.querySelectorAll('#pad button')].map(r);
    const inside = (b) => b.left >= 0 && b.top >= 0 && b.right <= vw + 0.5 && b.bottom <= vh + 0.5;
    return { tube: [tube.width, tube.height], tubeIn: inside(tube), keysIn: keys.every(inside) };
  });
  const views = [['desktop', { width: 1280, height: 800 }, ''],
                 ['phone-landscape', { width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 2 }, '?inside']];
  for (const [name, viewport, query] of views) {
    const { page, errors } = await openPage(web.browser);
    await page.setViewport(viewport);
    await page.goto(`${web.server.url}index.html${query}`, { waitUntil: 'load' });
    await page.click('#start');
    await page.waitForFunction('window.quavelStats.framesShown > 0 && (!window.quavelInside === document.getElementById("panel").hidden)', { timeout: 20000 });
    await sleep(1500);
    const v = await inView(page);
    assert.ok(v.tubeIn, `${name}: the screen is in view`);
    if (!query) assert.ok(v.keysIn, `${name}: every on-screen key is in view`);
    assert.ok(Math.abs(v.tube[0] / v.tube[1] - 4 / 3) < 0.01, `${name}: 4:3, ${v.tube}`);
    assert.ok(v.tube[1] >= viewport.height * 0.9 || v.tube[0] >= 640, `${name}: a large screen, ${v.tube}`);
    fs.mkdirSync(ARTIFACT_DIR, { recursive: true });
    await page.screenshot({ path: path.join(ARTIFACT_DIR, `layout-${name}.png`) });
    if (!query) {
      await page.click('#fullscreen');
      await page.waitForFunction('document.fullscreenElement', { timeout: 5000 });
      await sleep(300);
      const f = await page.evaluate(() => {
        const t = document.getElementById('tube').getBoundingClientRect();
        return { id: document.fullscreenElement.id, w: t.width, h: t.height,
                 keys: !!document.fullscreenElement.querySelector('#pad button') };
      });
      assert.equal(f.id, 'stage');
      assert.ok(f.keys, 'the on-screen keys are in fullscreen too');
      assert.ok(Math.abs(f.w / f.h - 4 / 3) < 0.01, `fullscreen at 4:3: ${f.w}x${f.h}`);
    }
    assert.deepEqual(errors, []);
    await page.close();
  }
});

test('what the page says: a bad seconds=, a key lost to another window, Start again, file://', async () => {
  let { page } = await openPage(web.browser, `${web.server.url}index.html?keys=${encodeURIComponent('1s Enter')}&seconds=abc`);
  await page.waitForFunction('window.quavelDone === true', { timeout: 20000 });
  assert.match(await page.$eval('#failure', (e) => e.textContent), /seconds=abc is not a number/);
  await page.close();

  ({ page } = await openPage(web.browser, `${web.server.url}index.html?keys=${encodeURIComponent('1s Enter')}&seconds=2`));
  await page.waitForFunction('window.quavelDone === true', { timeout: 30000 });
  assert.equal(await page.$eval('#status', (e) => e.textContent), 'Stopped after the given 2 s.');
  // Start again: the old status line and figures go at once.
  const fresh = await page.evaluate(() => {
    document.getElementById('restart').click();
    return { status: document.getElementById('status').textContent, shown: window.quavelStats.framesShown,
             done: window.quavelDone };
  });
  assert.deepEqual(fresh, { status: '', shown: 0, done: false });
  await page.close();

  ({ page } = await openPage(web.browser, `${web.server.url}index.html`));
  await page.click('#start');
  await page.waitForFunction('window.quavelStats.framesShown > 0', { timeout: 20000 });
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  assert.match(await page.$eval('#status', (e) => e.textContent), /keys do not reach the disk/);
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  assert.equal(await page.$eval('#status', (e) => e.textContent), '');
  await page.close();

  ({ page } = await openPage(web.browser, `file://${SITE_DIR}/index.html`));
  const f = await page.$eval('#failure', (e) => (e.hidden ? '' : e.textContent));
  assert.match(f, /must be served.*\.\/run web/);
  assert.ok(await page.$eval('#start', (b) => b.hidden));
  await page.close();
});

test('after one visit the page loads and plays with the server stopped', { timeout: 120000 }, async () => {
  const server = await serve();
  const browser = await launch();
  try {
    let { page } = await openPage(browser, `${server.url}index.html`);
    await page.click('#start');
    await page.waitForFunction('window.quavelStats.framesShown > 0', { timeout: 20000 });
    // The service worker has kept every file.
    await page.waitForFunction(async () => {
      const c = await caches.open('quavel');
      return (await c.keys()).length >= 43 && !!navigator.serviceWorker.controller;
    }, { timeout: 30000, polling: 250 });
    await page.close();
    server.close();
    await sleep(300);
    // A key script through the intro into the animation: songs and pictures come from the cache.
    const keys = '1s Enter;+1s Escape;+2s 5;60s F2';
    ({ page } = await openPage(browser, `${server.url}index.html?keys=${encodeURIComponent(keys)}&seconds=64`));
    await page.waitForFunction('window.quavelDone === true', { timeout: 60000 });
    const r = await page.evaluate(() => ({ code: window.quavelExitCode, trace: window.quavelFrameTrace,
                                            failure: document.getElementById('failure').textContent }));
    assert.equal(r.code, -3, r.failure);
    const native = nativeRecord(keys, { seconds: 64 });
    assert.ok(r.trace === native.trace, 'the native frame trace, every file read from the cache');
    assert.match(r.trace, /open quavel\.019/);
    await page.close();
  } finally {
    await browser.close();
    server.close();
  }
});
