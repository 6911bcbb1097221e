// A link to a moment and the look inside the machine: ?at=T reaches the retrace that
// quavel-record's frame trace names for the same keys, the panel's values there and one
// retrace step after another are the frame trace's and the player's voice records as the
// native recorder reads them, and the link the page copies brings back the same moment.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { ARTIFACT_DIR, nativeRecord, openPage, useBrowser } from './harness.mjs';

const web = useBrowser();

// Through the setup screen, past the animation, into the song menu with a song on.
const KEYS = '1s Enter;+1s Escape;+2s 5;60s F2';
const AT = 70;

function crc32(bytes) {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return (~c >>> 0).toString(16).padStart(8, '0');
}
const field = (line, name) => line.match(new RegExp(`\\b${name} (\\S+)`))[1];
const hexBytes = (h) => Array.from({ length: h.length / 2 }, (_, i) => parseInt(h.substr(i * 2, 2), 16));

// The native lines: the frame trace and the voice records, by retrace.
function native(keys, seconds) {
  const r = nativeRecord(keys, { seconds, extra: ['--voices', 'voices.txt'] });
  assert.equal(r.status, 0, r.stderr);  // stopped by --seconds, as asked
  const byRetrace = (text) => new Map(text.trim().split('\n').map((l) => [Number(l.split(' ')[1]), l]));
  return { trace: byRetrace(r.trace),
           voices: byRetrace(fs.readFileSync(path.join(r.dir, 'voices.txt'), 'utf8')) };
}
const firstAtOrAfter = (trace, t) => [...trace.values()].find((l) => Number(field(l, 'time')) >= t);

// The panel's voices written as the native record writes them.
const voicesLine = (s) => `retrace ${s.retrace}` + s.voices.map((v, i) =>
  ` voice ${i + 1} sample ${v.sample} period ${v.period} volume ${v.volume} offset ${v.offset}`).join('');

async function openMoment(query) {
  const { page, errors } = await openPage(web.browser, `${web.server.url}index.html?${query}&inside&paused`);
  await page.click('#start');
  await page.waitForFunction('window.quavelMoment && window.quavelInside', { timeout: 120000 });
  return { page, errors };
}

test('?at= reaches the native frame; the panel there and step by step is the native state', { timeout: 300000 }, async () => {
  const ref = native(KEYS, AT + 2);
  const { page, errors } = await openMoment(`at=${AT}&keys=${encodeURIComponent(KEYS)}`);
  const moment = await page.evaluate(() => window.quavelMoment);
  assert.equal(moment, firstAtOrAfter(ref.trace, AT));

  const retrace0 = Number(field(moment, 'retrace'));
  for (let step = 0; step < 3; ++step) {
    if (step) {
      await page.click('#panel [data-act="step"]');
      await page.waitForFunction((r) => window.quavelInside.retrace === r, { timeout: 10000 }, retrace0 + step);
    }
    const s = await page.evaluate(() => window.quavelInside);
    const line = ref.trace.get(retrace0 + step);
    assert.equal(s.line, line, `retrace ${retrace0 + step}`);
    assert.equal(crc32(hexBytes(s.dac)), field(line, 'dac'), 'the panel\'s DAC is the traced one');
    assert.equal(String(s.start), field(line, 'start'));
    assert.equal(String(s.pan), field(line, 'pan'));
    assert.equal(voicesLine(s), ref.voices.get(retrace0 + step));
    assert.ok(s.song.running, 'a song plays in the song menu');
    assert.ok(s.voices.some((v) => v.volume > 0 && v.period > 0), 'a voice sounds');
    assert.ok(s.blocks.length > 1 && s.opened.includes('quavel.019'), 'memory blocks and files');
  }
  // The panel open over the song menu, as the viewer sees it.
  const shown = await page.$eval('#panel', (p) => !p.hidden && p.textContent);
  assert.match(shown, new RegExp(`retrace ${retrace0 + 2}`));
  fs.mkdirSync(ARTIFACT_DIR, { recursive: true });
  await page.screenshot({ path: path.join(ARTIFACT_DIR, 'inside-song-menu.png') });

  // A key typed at the moment, then the link: the keys so far and the time.
  await page.click('#panel [data-act="pause"]');  // go on
  await page.keyboard.press('F4');
  await new Promise((r) => setTimeout(r, 1500));
  await page.click('#share');
  await page.waitForFunction('window.quavelLink', { timeout: 10000 });
  const link = new URL(await page.evaluate(() => window.quavelLink));
  assert.deepEqual(errors, []);
  await page.close();
  const at = Number(link.searchParams.get('at'));
  const keys = link.searchParams.get('keys');
  assert.ok(at > AT, `the link's moment ${at} is after ${AT}`);
  assert.ok(keys.startsWith(`${KEYS};`) && /F4 hold/i.test(keys), keys);

  const again = native(keys, at + 1);
  const back = await openMoment(link.search.slice(1));
  assert.equal(await back.page.evaluate(() => window.quavelMoment), firstAtOrAfter(again.trace, at));
  const s = await back.page.evaluate(() => window.quavelInside);
  assert.equal(voicesLine(s), again.voices.get(s.retrace));
  assert.deepEqual(back.errors, []);
  await back.page.close();
});
