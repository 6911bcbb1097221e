// A data file missing from the page's folder: the program's failure path, its one line in the
// page, and no machine left running.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { SITE_DIR, openPage, useBrowser } from './harness.mjs';

// A copy of the folder without the intro's picture: read after the setup screen, so the show
// has started when it fails.
const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'quavel-site-'));
fs.cpSync(SITE_DIR, copy, { recursive: true });
fs.rmSync(path.join(copy, 'data/quavel.017'));
fs.rmSync(path.join(copy, 'data/quavel.017.gz'));
const web = useBrowser(copy);
after(() => fs.rmSync(copy, { recursive: true, force: true }));

test('a missing data file ends the show with its one line in the page', async () => {
  const { page, errors } = await openPage(web.browser, `${web.server.url}index.html?keys=${encodeURIComponent('1s Enter')}`);
  await page.waitForFunction('window.quavelDone === true', { timeout: 60000 });
  const r = await page.evaluate(() => ({ code: window.quavelExitCode, printed: window.quavelPrinted,
                                          failure: document.getElementById('failure').textContent,
                                          shown: !document.getElementById('failure').hidden }));
  assert.equal(r.code, 1);
  assert.ok(r.shown, 'the failure line is shown');
  // The reason, and the folder as the page knows it (not the worker's in-memory one).
  assert.match(r.failure, /^quavel\.017: file not found \(in data\/\)/);
  assert.ok(r.printed.includes(r.failure), `the page shows what DOS printed: ${r.printed}`);
  // The page's own 404 for the file is the only console error.
  assert.ok(errors.every((e) => /404/.test(e)), errors.join('\n'));
  assert.ok(await page.$eval('#restart', (b) => !b.hidden), 'a button to start again');
});
