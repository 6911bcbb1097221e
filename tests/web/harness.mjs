// What the browser tests and the benchmark share: the page's folder served by scripts/web-serve
// on a free port of 127.0.0.1, and a headless Chromium driven by puppeteer-core.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import puppeteer from 'puppeteer-core';

export const SOURCE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// The folders the build puts things in (CMake passes them; these are the presets' own).
export const SITE_DIR = process.env.QUAVEL_SITE || path.join(SOURCE_DIR, 'build-web/site');
export const NATIVE_DIR = process.env.QUAVEL_BUILD || path.join(SOURCE_DIR, 'build');
export const ARTIFACT_DIR = process.env.QUAVEL_ARTIFACTS || path.join(NATIVE_DIR, 'web-artifacts');

// Chromium from QUAVEL_CHROMIUM, or the first of the usual names on PATH.
export function findChromium() {
  if (process.env.QUAVEL_CHROMIUM) return process.env.QUAVEL_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {}
    }
  }
  throw new Error('no chromium on PATH (apt-get install chromium, or set QUAVEL_CHROMIUM)');
}

// Serves dir; gives { url, close }.
export async function serve(dir = SITE_DIR) {
  const child = spawn('python3', [path.join(SOURCE_DIR, 'scripts/web-serve'), dir, '--port', '0'],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/serving (http:\/\/\S+)/);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error(`web-serve ended with ${code}`)));
  });
  return { url, close: () => child.kill() };
}

export async function launch() {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'quavel-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${userDataDir}`, '--autoplay-policy=user-gesture-required',
                '--mute-audio'];
  // Chromium's sandbox refuses to start as root; a normal user keeps it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args,
                                           protocolTimeout: 600000 });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  };
  return browser;
}

// For a test file: the folder served and a browser, from before its first test to after its
// last; the object's server and browser are there once the tests run.
export function useBrowser(dir = SITE_DIR) {
  const ctx = { server: null, browser: null };
  before(async () => {
    ctx.server = await serve(dir);
    ctx.browser = await launch();
  });
  after(async () => {
    await ctx.browser?.close();
    ctx.server?.close();
  });
  return ctx;
}

// A page that collects its console errors and uncaught exceptions (the worker's too).
export async function openPage(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('workercreated', (w) => w.on?.('console', (m) => { if (m.type() === 'error') errors.push(m.text()); }));
  await page.setViewport({ width: 1100, height: 900 });
  if (url) await page.goto(url, { waitUntil: 'load' });
  return { page, errors };
}

// quavel-record's frame trace and sound digest for a key script, as the page's scripted mode
// runs it: the program started from C:\QUAVEL, the data files of the page's folder. It runs in
// a folder of its own (out.dir), where relative paths in `extra` land.
export function nativeRecord(keys, { seconds, card = 'sb16', extra = [] } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quavel-native-'));
  const trace = path.join(dir, 'frames.txt');
  const args = ['--key', keys, '--card', card, '--exe-dir', '/QUAVEL', '--data',
                path.join(SITE_DIR, 'data'), '--frame-trace', trace, '--pcm-digest', ...extra];
  if (seconds) args.push('--seconds', String(seconds));
  const r = spawnSync(path.join(NATIVE_DIR, 'tools/quavel-record/quavel-record'), args,
                      { encoding: 'utf8', cwd: dir });
  const out = { status: r.status, stderr: r.stderr, stdout: r.stdout, dir,
                trace: fs.existsSync(trace) ? fs.readFileSync(trace, 'utf8') : '',
                pcm: (r.stdout.match(/^pcm .*$/m) || [''])[0] };
  return out;
}
