// The page: the canvas, the keys, the sound's AudioWorklet and the worker that runs the machine
// (worker.js). Two ways to run:
//   index.html                       the show, live, with sound, after a click or a tap
//   index.html?keys=SCRIPT&seconds=N&card=sb16
//                                    a key script in virtual time as fast as the browser allows;
//                                    the frame trace ends up in window.quavelFrameTrace (the lines
//                                    quavel-record --frame-trace gives), window.quavelDone = true
import { KEPT_FROM_BROWSER, PAD } from './keys.js';

const params = new URLSearchParams(location.search);
const scripted = params.has('keys');
const card = params.get('card') || 'sb16';

const tube = document.getElementById('tube');
const canvas = document.getElementById('screen');
const ctx2d = canvas.getContext('2d', { alpha: false });
const startButton = document.getElementById('start');
const statusLine = document.getElementById('status');
const failureLine = document.getElementById('failure');
const restartButton = document.getElementById('restart');
const downloadLink = document.getElementById('download');

window.quavelDone = false;
window.quavelStats = { underruns: 0, missingFrames: 0, busyMs: 0, wallMs: 0, virtualSeconds: 0,
                       deviceRate: 0, outputRate: 0, peak: 0, firstFrameMs: 0, framesShown: 0 };

let worker = null;
let audio = null;        // { context, node } while the show has sound
let heard = null;        // the worklet's last report, with the audio clock at that moment
let frames = [];         // frames waiting for their moment, oldest first
let running = false;

function show(frame) {
  if (canvas.width !== frame.w || canvas.height !== frame.h) {
    canvas.width = frame.w;
    canvas.height = frame.h;
  }
  ctx2d.putImageData(new ImageData(new Uint8ClampedArray(frame.buf), frame.w, frame.h), 0, 0);
  if (!window.quavelStats.framesShown++) window.quavelStats.firstFrameMs = performance.now();
  // The buffer goes back to the worker for a later frame.
  worker?.postMessage({ type: 'buffer', buf: frame.buf }, [frame.buf]);
}

// Where the listener is in the show's virtual time: the worklet's count of frames played, moved
// on by the audio clock since it said so, less what is still on its way to the speakers.
function heardSeconds() {
  if (!audio) return (performance.now() - startedAt) / 1000;
  if (!heard) return Infinity;  // nothing heard yet to keep the picture with: show it at once
  const since = audio.context.currentTime - heard.time;
  return heard.consumed / heard.rate + Math.max(0, since) - (audio.context.outputLatency || 0);
}
let startedAt = 0;

function present() {
  if (!running && frames.length === 0) return;
  const now = heardSeconds();
  let due = null;
  while (frames.length && frames[0].seconds <= now) {
    if (due) worker?.postMessage({ type: 'buffer', buf: due.buf }, [due.buf]);
    due = frames.shift();
  }
  if (due) show(due);
  requestAnimationFrame(present);
}

function fail(text) {
  failureLine.textContent = text;
  failureLine.hidden = false;
}

function finish(msg) {
  running = false;
  frames = [];
  const printed = (msg.printed || '').split(/\r?\n/).map((l) => l.trim()).filter(Boolean);
  if (msg.error) fail(msg.error);
  else if (msg.code !== 0 && msg.code !== -3 && printed.length) fail(printed[printed.length - 1]);
  statusLine.textContent = msg.code === 0 ? 'The show has ended.'
    : msg.code === -3 ? 'Stopped after the given seconds.' : 'The show stopped.';
  if (scripted) {
    window.quavelFrameTrace = msg.trace;
    window.quavelPcmDigest = msg.pcm;
    const blob = new Blob([msg.trace], { type: 'text/plain' });
    downloadLink.href = URL.createObjectURL(blob);
    downloadLink.hidden = false;
  }
  window.quavelExitCode = msg.code;
  window.quavelPrinted = msg.printed;
  window.quavelScreen = msg.screen;
  restartButton.hidden = false;
  if (audio) {
    audio.node.port.postMessage({ type: 'end' });
  }
  window.quavelDone = true;
}

function onWorker(e) {
  const msg = e.data;
  switch (msg.type) {
    case 'frame':
      if (msg.seconds < 0) {
        // To be shown at once (the screen the program left): the frames still waiting are past.
        for (const f of frames) worker?.postMessage({ type: 'buffer', buf: f.buf }, [f.buf]);
        frames = [];
      }
      if (msg.seconds < 0 || scripted) show(msg);
      else frames.push(msg);
      break;
    case 'stats':
      Object.assign(window.quavelStats, { busyMs: msg.busyMs, wallMs: msg.wallMs,
                                          virtualSeconds: msg.virtualSeconds });
      break;
    case 'loaded':
      window.quavelWorkerResources = msg.resources;
      break;
    case 'status':
      statusLine.textContent = msg.text;
      break;
    case 'done':
      finish(msg);
      break;
  }
}

// A worker loads the machine and the data files as soon as it exists; one runs one show.
let used = false;
function newWorker() {
  worker?.terminate();
  worker = new Worker('worker.js', { type: 'module' });
  worker.onmessage = onWorker;
  worker.onerror = (e) => fail(`The machine could not start: ${e.message || 'worker error'}`);
  worker.postMessage({ type: 'prepare' });
  used = false;
}

async function openAudio() {
  const context = new AudioContext({ latencyHint: 'interactive' });
  await context.audioWorklet.addModule('worklet.js');
  const node = new AudioWorkletNode(context, 'quavel-speaker',
                                    { numberOfInputs: 0, outputChannelCount: [2] });
  node.connect(context.destination);
  node.port.onmessage = (e) => {
    const r = e.data;
    if (r.type !== 'heard') return;
    heard = r;
    Object.assign(window.quavelStats, { underruns: r.underruns, underrunsAt: r.when, missingFrames: r.missing,
                                        deviceRate: r.deviceRate, peak: Math.max(window.quavelStats.peak, r.peak),
                                        outputRate: r.rate });
  };
  await context.resume();
  return { context, node };
}

async function start() {
  startButton.hidden = true;
  failureLine.hidden = true;
  restartButton.hidden = true;
  downloadLink.hidden = true;
  window.quavelDone = false;
  frames = [];
  heard = null;
  if (!worker || used) newWorker();
  used = true;
  const options = { type: 'start', card };
  const transfer = [];
  if (scripted) {
    Object.assign(options, { mode: 'scripted', keys: params.get('keys'),
                             seconds: Number(params.get('seconds') || 0) });
  } else {
    options.mode = 'live';
    if (!audio) {
      try {
        audio = await openAudio();
      } catch (err) {
        audio = null;
        statusLine.textContent = `No sound: ${err.message}`;
      }
    }
    if (audio) {
      // The worker and the worklet talk directly: sound one way, what has been played the other.
      const channel = new MessageChannel();
      audio.node.port.postMessage({ type: 'port', port: channel.port1 }, [channel.port1]);
      options.port = channel.port2;
      options.rate = audio.context.sampleRate;
      transfer.push(channel.port2);
    }
  }
  running = true;
  startedAt = performance.now();
  worker.postMessage(options, transfer);
  requestAnimationFrame(present);
  tube.focus();
}

// Keys: the disk takes them while it has the focus (the page's own buttons keep theirs).
function diskHasFocus() {
  const a = document.activeElement;
  return !a || a === document.body || a === tube || a === canvas;
}
function sendKey(code, down) {
  if (running) worker?.postMessage({ type: 'key', code, down });
}
for (const type of ['keydown', 'keyup']) {
  window.addEventListener(type, (e) => {
    if (!diskHasFocus() || e.ctrlKey || e.metaKey) return;
    if (e.code === 'KeyF') {
      if (type === 'keydown' && !e.repeat) toggleFullscreen();
      return;
    }
    if (KEPT_FROM_BROWSER.has(e.code)) e.preventDefault();
    sendKey(e.code, type === 'keydown');
  });
}

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else tube.requestFullscreen?.().catch(() => {});
}
// The page's buttons give the focus back to the disk, or the next Space would press them again.
document.getElementById('fullscreen').addEventListener('click', () => {
  toggleFullscreen();
  tube.focus();
});

// The on-screen keys: pressed while the finger or the button is down.
const pad = document.getElementById('pad');
for (const [legend, keys] of PAD) {
  const group = document.createElement('fieldset');
  group.innerHTML = `<legend>${legend}</legend>`;
  for (const [label, code] of keys) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.dataset.code = code;
    const up = () => {
      if (!b.classList.contains('down')) return;
      b.classList.remove('down');
      sendKey(code, false);
    };
    b.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      b.setPointerCapture?.(e.pointerId);
      b.classList.add('down');
      sendKey(code, true);
      tube.focus({ preventScroll: true });
    });
    b.addEventListener('pointerup', up);
    b.addEventListener('pointercancel', up);
    b.addEventListener('lostpointercapture', up);
    group.append(b);
  }
  pad.append(group);
}

newWorker();
startButton.addEventListener('click', start);
restartButton.addEventListener('click', start);
if (scripted) start();
else statusLine.textContent = 'Keys: cursor keys and Enter on the setup screen, 5 on the intro, F1 to F9, Space and Esc in the song menu.';
