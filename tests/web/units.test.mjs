// The page's own pieces on their own, without a browser: the speaker worklet puts the stream's
// left and right samples on its left and right outputs, every key the show reads in the song
// menu and the setup screen is kept from the browser, and the picture waits for its sound by the
// output latency (it is taken off where the listener is, not added).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

import { heardSecondsAt } from '../../web/clock.js';
import { KEPT_FROM_BROWSER, PAD } from '../../web/keys.js';

const WEB = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../web');

// The worklet's processor class, loaded into a context that stands in for the AudioWorklet
// global scope.
function loadSpeaker() {
  const registered = {};
  const context = {
    sampleRate: 48000,
    currentTime: 0,
    AudioWorkletProcessor: class { constructor() { this.port = { postMessage() {}, onmessage: null }; } },
    registerProcessor: (name, cls) => { registered[name] = cls; },
  };
  vm.runInNewContext(fs.readFileSync(path.join(WEB, 'worklet.js'), 'utf8'), context);
  return Object.values(registered)[0];
}

test('the speaker plays the left samples on the left and the right ones on the right', () => {
  const Speaker = loadSpeaker();
  const speaker = new Speaker();
  // Four frames, each side with values of its own: left 0.1 0.2 0.3 0.4, right -0.1 ... -0.4.
  const data = new Float32Array([0.1, -0.1, 0.2, -0.2, 0.3, -0.3, 0.4, -0.4]);
  speaker.take({ type: 'sound', data, deviceRate: 31250 });
  const left = new Float32Array(6), right = new Float32Array(6);
  speaker.process([], [[left, right]]);
  assert.deepEqual(Array.from(left, (v) => +v.toFixed(3)), [0.1, 0.2, 0.3, 0.4, 0, 0]);
  assert.deepEqual(Array.from(right, (v) => +v.toFixed(3)), [-0.1, -0.2, -0.3, -0.4, 0, 0]);
  assert.equal(speaker.underruns, 1, 'the two frames it did not have are an underrun');
});

test('every key the song menu and the setup screen read is kept from the browser', () => {
  // The digits of the intro screen are the only keys the browser does nothing with.
  for (const [legend, keys] of PAD) {
    if (legend === 'Intro') continue;
    for (const [label, code] of keys) assert.ok(KEPT_FROM_BROWSER.has(code), `${legend} ${label}`);
  }
  assert.ok(!KEPT_FROM_BROWSER.has('Tab'), 'Tab still leaves the disk for the page');
});

test('the output latency is taken off where the listener is', () => {
  const heard = { consumed: 48000 * 10, rate: 48000, time: 2.0 };
  // Reported 0.25 s ago: 10.25 s played, of which 64 ms is still on its way.
  assert.equal(+heardSecondsAt(heard, 2.25, 0.064).toFixed(6), 10.186);
  assert.equal(+heardSecondsAt(heard, 2.25, undefined).toFixed(6), 10.25);
  // An audio clock that has not moved since the report adds nothing.
  assert.equal(+heardSecondsAt(heard, 1.5, 0).toFixed(6), 10);
});
