// The page: the canvas, the keys, the sound's AudioWorklet and the worker that runs the machine
// (worker.js). Two ways to run:
//   index.html                       the show, live, with sound, after a click or a tap
//   index.html?play                  any module through the disk's player (pick or drop a file)
//   index.html?play=URL&device=N&level=L&seconds=S
//                                    the module at URL through device N at rate level L for S
//                                    seconds of virtual time as fast as the worker can;
//                                    window.quavelFramesSha256 is the SHA-256 of the frames that
//                                    quavel-play URL --device N --rate-level L --seconds S
//                                    --frames OUT writes, window.quavelError a refusal's reason
//   index.html?at=T&keys=SCRIPT      the show (with those keys) as fast as the worker can to the
//                                    first retrace at or after T seconds, then live from there;
//                                    window.quavelMoment is that retrace's frame trace line
//   index.html?keys=SCRIPT&seconds=N&card=sb16
//                                    a key script in virtual time as fast as the browser allows;
//                                    the frame trace ends up in window.quavelFrameTrace (the lines
//                                    quavel-record --frame-trace gives), window.quavelDone = true.
//                                    Without seconds= a run that the script does not end stops at
//                                    SCRIPT_CAP seconds of virtual time, as quavel-record does.
import { InsidePanel } from './inside.js';
import { ModuleView } from './module.js';
import { KEPT_FROM_BROWSER, PAD } from './keys.js';
import { heardSecondsAt } from './clock.js';

const params = new URLSearchParams(location.search);
// ?at=T: to the moment T (seconds of virtual time) as fast as the worker can, then live.
const at = params.has('at') ? Number(params.get('at')) : 0;
const moduleMode = params.has('play');
const scripted = (params.has('keys') && !params.has('at')) || (moduleMode && params.has('seconds'));
const card = params.get('card') || 'sb16';
// A scripted run that nothing ends stops here (seconds of virtual time), as quavel-record's does.
const SCRIPT_CAP = 3600;

const tube = document.getElementById('tube');
const canvas = document.getElementById('screen');
const ctx2d = canvas.getContext('2d', { alpha: false });
const startButton = document.getElementById('start');
const statusLine = document.getElementById('status');
const failureLine = document.getElementById('failure');
const restartButton = document.getElementById('restart');
const downloadLink = document.getElementById('download');

window.quavelDone = false;
const freshStats = () => ({ underruns: 0, missingFrames: 0, busyMs: 0, wallMs: 0, virtualSeconds: 0,
                            deviceRate: 0, outputRate: 0, peak: 0, firstFrameMs: 0, framesShown: 0 });
window.quavelStats = freshStats();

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
  if (!window.quavelStats.framesShown++) {
    window.quavelStats.firstFrameMs = performance.now();
    window.quavelFirstFrame ??= window.quavelStats.firstFrameMs;
    // The rest of the files now, and the page kept for use without a network.
    worker?.postMessage({ type: 'shown' });
    keepForOffline();
  }
  // The buffer goes back to the worker for a later frame.
  worker?.postMessage({ type: 'buffer', buf: frame.buf }, [frame.buf]);
}

// Where the listener is in the show's virtual time (clock.js).
function heardSeconds() {
  if (!audio) return (performance.now() - startedAt) / 1000;
  if (!heard) return Infinity;  // nothing heard yet to keep the picture with: show it at once
  return heardSecondsAt(heard, audio.context.currentTime, audio.context.outputLatency);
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
  if (msg.module) {
    if (msg.error) {
      window.quavelError = msg.error.split(msg.path).join(msg.name);
      fail(window.quavelError);
    }
    window.quavelFramesSha256 = msg.sha256 || undefined;
    window.quavelModuleSummary = msg.summary;
    window.quavelExitCode = msg.code;
    statusLine.textContent = msg.code === 0 ? (scripted ? `Played ${msg.summary.played.toFixed(1)} s: ` +
      `${msg.summary.framesDelivered} frames delivered, SHA-256 ${msg.sha256}` : 'The module has stopped.') : '';
    if (audio) audio.node.port.postMessage({ type: 'end' });
    window.quavelDone = true;
    return;
  }
  const printed = (msg.printed || '').split(/\r?\n/).map((l) => l.trim()).filter(Boolean);
  if (msg.error) fail(msg.error);
  else if (msg.code !== 0 && msg.code !== -3 && printed.length) fail(printed[printed.length - 1]);
  statusLine.textContent = msg.code === 0 ? 'The show has ended.'
    : msg.code === -3 && msg.seconds > 0 ? `Stopped after the given ${msg.seconds} s.`
    : msg.code === -3 ? `Stopped at ${SCRIPT_CAP} s, the limit of a scripted run that its keys do not end (give seconds= to stop sooner).`
    : 'The show stopped.';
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
      else if (document.hidden) {
        // Nothing is drawn while the page is hidden: only the newest frame is kept, and the
        // machine goes on as the sound's pacing lets it.
        for (const f of frames) worker?.postMessage({ type: 'buffer', buf: f.buf }, [f.buf]);
        frames = [msg];
      } else frames.push(msg);
      break;
    case 'stats':
      Object.assign(window.quavelStats, { busyMs: msg.busyMs, wallMs: msg.wallMs,
                                          virtualSeconds: msg.virtualSeconds });
      break;
    case 'loaded':
      window.quavelWorkerResources = msg.resources;
      window.quavelWorkerTimeOrigin = msg.timeOrigin;
      break;
    case 'moment':
      window.quavelMoment = msg.line;
      if (statusLine.textContent.startsWith('Going to')) statusLine.textContent = '';
      break;
    case 'inside': {
      const state = JSON.parse(msg.json);
      if (state.module) moduleView.update(state);
      else panel.update(state);
      break;
    }
    case 'link':
      shareLink(msg);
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
  if (!panelElement.hidden) worker.postMessage({ type: 'inside', on: true });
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
  window.quavelStats = freshStats();
  statusLine.textContent = '';
  failureLine.textContent = '';
  frames = [];
  heard = null;
  if (!worker || used) newWorker();
  used = true;
  const options = { type: 'start', card };
  const transfer = [];
  if (!moduleMode && (!(at >= 0) || !Number.isFinite(at))) {
    finish({ code: -2, error: `at=${params.get('at')} is not a number of seconds` });
    return;
  }
  if (moduleMode) {
    const seconds = Number(params.get('seconds') || 0);
    const choice = pending || { url: params.get('play'), name: params.get('play').split('/').pop(),
                                device: Number(params.get('device') ?? 0), level: Number(params.get('level') ?? 7) };
    if (!(seconds >= 0) || !Number.isFinite(seconds)) {
      finish({ module: true, code: -2, error: `seconds=${params.get('seconds')} is not a number of seconds` });
      return;
    }
    Object.assign(options, { mode: scripted ? 'module-scripted' : 'module-live', seconds, ...choice });
    if (choice.bytes) {
      options.bytes = choice.bytes.slice(0);  // the view keeps its own for Play again
      transfer.push(options.bytes);
    }
  }
  if (moduleMode && scripted) {
    // Nothing more: no sound, as fast as the worker can.
  } else if (scripted) {
    const seconds = Number(params.get('seconds') || 0);
    if (!(seconds >= 0) || !Number.isFinite(seconds)) {
      finish({ code: -2, error: `seconds=${params.get('seconds')} is not a number of seconds` });
      return;
    }
    Object.assign(options, { mode: 'scripted', keys: params.get('keys'), seconds });
  } else {
    if (!moduleMode) Object.assign(options, { mode: 'live', keys: params.get('keys') || '', at,
                                              paused: params.has('paused') });
    if (at > 0) statusLine.textContent = `Going to ${at} s…`;
    if (params.has('paused')) setPaused(true);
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
  window.quavelMoment = undefined;
  startedAt = performance.now();
  worker.postMessage(options, transfer);
  requestAnimationFrame(present);
  tube.focus();
}

// Keys: the disk takes every key while the page is in front, wherever the focus is, except
// Tab (it moves the focus over the page's buttons) and Enter or Space on a focused button or
// link (they press it). A page that goes behind another window loses its keys: the held ones
// are let go in the machine, and the status line says so until the page is in front again.
const held = new Set();
function pageControlHasFocus() {
  const a = document.activeElement;
  return a && a !== document.body && a !== tube && a !== canvas && a.matches('button, a, input, select');
}
function sendKey(code, down) {
  if (down) held.add(code);
  else if (!held.delete(code)) return;
  if (running) worker?.postMessage({ type: 'key', code, down });
}
function letGoOfKeys() {
  for (const code of [...held]) sendKey(code, false);
}
for (const type of ['keydown', 'keyup']) {
  window.addEventListener(type, (e) => {
    if (e.ctrlKey || e.metaKey || e.altKey || e.code === 'Tab') return;
    if (pageControlHasFocus() && (e.code === 'Enter' || e.code === 'Space' || e.code === 'NumpadEnter')) return;
    if ((e.code === 'KeyF' || e.code === 'KeyI') && !moduleMode) {
      if (type === 'keydown' && !e.repeat) (e.code === 'KeyF' ? toggleFullscreen : togglePanel)();
      return;
    }
    if (KEPT_FROM_BROWSER.has(e.code)) e.preventDefault();
    sendKey(e.code, type === 'keydown');
  });
}
const LOST_KEYS = 'The page is not in front: keys do not reach the disk until you click it again.';
let lostKeys = false;
function keysLost() {
  letGoOfKeys();
  if (!running || scripted) return;
  lostKeys = true;
  statusLine.textContent = LOST_KEYS;
}
window.addEventListener('blur', keysLost);
document.addEventListener('visibilitychange', () => { if (document.hidden) keysLost(); });
window.addEventListener('focus', () => {
  if (lostKeys && statusLine.textContent === LOST_KEYS) statusLine.textContent = '';
  lostKeys = false;
});

// Fullscreen holds the screen at 4:3 and the on-screen keys (the stage), not the bare canvas,
// which the browser would stretch to the display's shape.
const stage = document.getElementById('stage');
function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else stage.requestFullscreen?.().catch(() => {});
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

// The look inside the machine: the worker sends its state at each retrace while it is open.
const panelElement = document.getElementById('panel');
const insideButton = document.getElementById('inside');
let paused = false;
function setPaused(on) {
  paused = on;
  panel.setPaused(on);
  worker?.postMessage({ type: 'pause', on });
  // The sound waits with the machine (the worklet's clock stops, so nothing runs dry).
  if (audio) (on ? audio.context.suspend() : audio.context.resume()).catch(() => {});
}
const panel = new InsidePanel(panelElement, {
  onPause: (on) => setPaused(on),
  onStep: () => {
    if (!paused) setPaused(true);
    worker?.postMessage({ type: 'step' });
  },
  onClose: () => {
    togglePanel(false);
    tube.focus();
  },
});
function togglePanel(on = panelElement.hidden) {
  panelElement.hidden = !on;
  insideButton.setAttribute('aria-pressed', String(on));
  worker?.postMessage({ type: 'inside', on });
  if (on && panel.state) panel.update(panel.state);
}
insideButton.addEventListener('click', () => {
  togglePanel();
  tube.focus();
});

// A link to the moment being watched: the keys so far as a key script, and the time.
const shareButton = document.getElementById('share');
shareButton.addEventListener('click', () => {
  if (running && !scripted) worker?.postMessage({ type: 'link' });
  tube.focus();
});
async function shareLink({ seconds, keys }) {
  const q = new URLSearchParams();
  q.set('at', seconds.toFixed(3));
  if (keys) q.set('keys', keys.split('\n').join(';'));
  if (card !== 'sb16') q.set('card', card);
  const url = `${location.origin}${location.pathname}?${q}`;
  window.quavelLink = url;
  try {
    await navigator.clipboard.writeText(url);
    statusLine.textContent = `Copied a link to ${seconds.toFixed(1)} s.`;
  } catch {
    statusLine.textContent = `A link to ${seconds.toFixed(1)} s: ${url}`;
  }
}

// Offline: a service worker keeps the page and its files once seen (sw.js); registered after
// the first frame, so that it never competes with the show's first download.
function keepForOffline() {
  if ('serviceWorker' in navigator && location.protocol !== 'file:')
    navigator.serviceWorker.register('sw.js').catch(() => {});
}
// The module mode: the view takes the screen's place.
let pending = null;  // the module and the choices the view's Play gave
const moduleElement = document.getElementById('module');
const moduleView = new ModuleView(moduleElement, {
  device: Number(params.get('device') ?? 0), level: Number(params.get('level') ?? 7),
  onPlay: (choice) => {
    pending = choice;
    if (running) {
      worker?.postMessage({ type: 'quit' });
      worker?.terminate();
      worker = null;
      running = false;
    }
    start();
  },
});
if (moduleMode) {
  document.body.classList.add('module-mode');
  moduleElement.hidden = false;
  startButton.hidden = true;
  if (params.get('play')) moduleView.url = new URL(params.get('play'), location.href).href;
}

newWorker();
if (params.has('inside')) togglePanel(true);
startButton.addEventListener('click', start);
restartButton.addEventListener('click', start);
if (scripted) start();
else if (moduleMode) statusLine.textContent = 'Pick or drop a .mod file, choose a device and a rate level.';
else statusLine.textContent = 'Keys: cursor keys and Enter on the setup screen, 5 on the intro, F1 to F9, Space and Esc in the song menu.';

