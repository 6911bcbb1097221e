#!/usr/bin/env node
// The web page's figures in headless Chromium, on the folder ./run web --build-only prints:
//   - the bytes it transfers before its first frame (what the server sent, Brotli or gzip where
//     the browser takes it), and over a whole show (the songs come when the program opens them),
//   - the time from navigation to the first frame on the canvas (live after a click at once,
//     and scripted),
//   - over a show played live with the README's key script at its real moments: the worker's
//     busy time per second of show and the worklet's underruns.
//
//   node bench/web_page.mjs [--seconds N]    (default: the whole show, about 192 s)
//
// Needs what the browser tests need (./run test installs it: chromium, node_modules).
import { launch, openPage, serve } from '../tests/web/harness.mjs';

const args = process.argv.slice(2);
const seconds = args.includes('--seconds') ? Number(args[args.indexOf('--seconds') + 1]) : 0;
const SCRIPT = [[1, 'Enter'], [6, 'Digit5'], [90, 'F2'], [110, 'Escape'], [190, 'Escape']];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// In the page: what it and its worker fetched (up to the first frame, or all), on the page's clock.
function totals(all = false) {
  const shift = window.quavelWorkerTimeOrigin - performance.timeOrigin;
  const own = performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'));
  const entries = own.concat(window.quavelWorkerResources.map((e) => ({ ...e, responseEnd: e.responseEnd + shift })))
    .filter((e) => all || e.responseEnd <= window.quavelFirstFrame);
  const sum = (k) => entries.reduce((n, e) => n + (e[k] || 0), 0);
  return { files: entries.length, transfer: sum('transferSize'), encoded: sum('encodedBodySize'),
           decoded: sum('decodedBodySize'), firstFrameMs: window.quavelStats.firstFrameMs };
}

const server = await serve();
const browser = await launch();
// The page's own fetches, not its service worker's answers from the cache (the worker keeps a
// copy of every file after the first visit's first frame: a one-time download of its own).
const freshPage = async () => {
  const p = await openPage(browser);
  await p.page.setBypassServiceWorker(true);
  return p;
};
try {
  // 1. Transfer and first frame, live.
  let { page } = await freshPage();
  await page.goto(`${server.url}index.html`, { waitUntil: 'load' });
  await page.click('#start');
  await page.waitForFunction('window.quavelWorkerResources && window.quavelFirstFrame', { polling: 'raf' });
  const live = await page.evaluate(totals);
  await page.close();
  ({ page } = await freshPage());
  await page.goto(`${server.url}index.html?keys=${encodeURIComponent('1s Enter')}&seconds=3`);
  await page.waitForFunction('window.quavelStats.framesShown > 0', { polling: 'raf' });
  const scriptedFirst = await page.evaluate(() => window.quavelStats.firstFrameMs);
  await page.close();
  console.log(`before the first frame: ${live.files} files, ${(live.transfer / 1e6).toFixed(3)} MB over the wire ` +
              `(${(live.encoded / 1e6).toFixed(3)} MB of bodies as sent, ${(live.decoded / 1e6).toFixed(3)} MB unpacked)`);
  console.log(`first frame: ${live.firstFrameMs.toFixed(0)} ms after navigation (live, clicked at load), ` +
              `${scriptedFirst.toFixed(0)} ms (scripted)`);

  // 2. A show played live, keys at their moments on the wall clock.
  ({ page } = await freshPage());
  await page.goto(`${server.url}index.html`, { waitUntil: 'load' });
  await page.click('#start');
  const t0 = Date.now();
  const until = seconds || 1e9;
  for (const [at, key] of SCRIPT) {
    if (at > until) break;
    await sleep(Math.max(0, t0 + at * 1000 - Date.now()));
    await page.keyboard.press(key);
  }
  if (seconds) await sleep(Math.max(0, t0 + seconds * 1000 - Date.now()));
  else await page.waitForFunction('window.quavelDone === true', { timeout: 400000, polling: 1000 });
  await sleep(500);
  const s = await page.evaluate(() => ({ ...window.quavelStats, code: window.quavelExitCode }));
  const whole = await page.evaluate(totals, true);
  console.log(`whole show: ${whole.files} files, ${(whole.transfer / 1e6).toFixed(3)} MB over the wire ` +
              `(${(whole.decoded / 1e6).toFixed(3)} MB unpacked)`);
  const perSecond = s.busyMs / s.virtualSeconds;
  console.log(`show: ${s.virtualSeconds.toFixed(1)} s${seconds ? '' : `, exit code ${s.code}`}; ` +
              `worker busy ${s.busyMs.toFixed(0)} ms = ${perSecond.toFixed(1)} ms per second of show ` +
              `(${(perSecond / 10).toFixed(2)}% of a core); underruns ${s.underruns} ` +
              `(${s.missingFrames} frames at ${s.outputRate} Hz${s.underruns ? `; the first at ${s.underrunsAt.join(', ')} s` : ''})`);
} finally {
  await browser.close();
  server.close();
}
