// The machine's worker: loads the data files and the WebAssembly build of the machine and the
// program (quavel.js, quavel.wasm), and runs the show in it. The program's pacer sleeps here
// (Asyncify) whenever the machine is far enough ahead of the listener; while it sleeps this
// worker's event loop takes the page's keys and the worklet's reports of what it has played.
import createQuavel from './quavel.js';
import { callLive, callScripted } from './scripted_call.js';

const DATA_FILES = Array.from({ length: 30 }, (_, i) => `quavel.${String(i + 1).padStart(3, '0')}`);
// What the setup screen and the intro open (the figure, the setup screen, the intro's picture,
// its song and the caption font): fetched with the machine, before the first frame. Every other
// file is fetched when the program first opens it (a synchronous fetch: it holds up the machine,
// never its virtual time, so the show is the same); once the first frame is up, the pictures,
// fonts and the animation come in the background, and the songs (quavel.004 to .015) only when
// the program opens one.
const UP_FRONT = new Set(['quavel.002', 'quavel.016', 'quavel.017', 'quavel.014', 'quavel.025']);
const isSong = (name) => Number(name.slice(7)) >= 4 && Number(name.slice(7)) <= 15;

let keys = [];           // key edges from the page, oldest first
let quit = false;
let speaker = null;      // the MessagePort to the worklet (live, with sound)
let outputRate = 0;
let played = null;       // the worklet's last report: frames played at the output rate
const buffers = [];      // frame buffers the page has given back
let insideWanted = false;
let pause = 0;           // 0 running, 1 paused, 2 one retrace asked for

function onFrame(view, w, h, retrace, seconds) {
  let buf = null;
  while (buffers.length && !buf) {
    const b = buffers.pop();
    if (b.byteLength === view.length) buf = b;
  }
  buf = buf || new ArrayBuffer(view.length);
  new Uint8Array(buf).set(view);
  postMessage({ type: 'frame', buf, w, h, retrace, seconds }, [buf]);
}

function onSound(view, deviceRate) {
  if (!speaker) return;
  const data = new Float32Array(view);  // out of the wasm heap, then handed over whole
  speaker.postMessage({ type: 'sound', data, deviceRate }, [data.buffer]);
}

// Where the VGA finds its text-mode glyphs, as in a Debian host (src/platform/video_font.cpp).
const TEXT_FONT = '/usr/share/unifont/unifont.hex';

async function fetchBytes(url) {
  const r = await fetch(url);
  return r.ok ? new Uint8Array(await r.arrayBuffer()) : null;
}

// The same, synchronously: only a worker may, and it blocks nothing but the machine.
function fetchBytesNow(url) {
  const x = new XMLHttpRequest();
  x.open('GET', url, false);
  x.responseType = 'arraybuffer';
  try {
    x.send();
  } catch {
    return null;
  }
  return x.status === 200 ? new Uint8Array(x.response) : null;
}

// What the worker fetched so far, for the page's figures (bench/web_page.mjs), with this
// worker's time origin so that the page can place the entries on its own clock.
function postResources() {
  postMessage({ type: 'loaded', timeOrigin: performance.timeOrigin,
                resources: performance.getEntriesByType('resource').map((e) => ({
                  name: e.name, transferSize: e.transferSize, encodedBodySize: e.encodedBodySize,
                  decodedBodySize: e.decodedBodySize, responseEnd: e.responseEnd })) });
}

const early = new Map();  // files fetched in the background before the program opened them
const opened = new Set(); // files the program has had (no background fetch for them)
let background = null;

// A file of the data folder whose bytes come on the first look at it (its size or its bytes):
// an open by the program finds it, and the fstat that follows fetches it. A file the server
// does not have then fails that fstat as missing, and the program's own failure path names it.
function lazyFile(FS, name) {
  FS.writeFile(`/data/${name}`, new Uint8Array(0));
  const node = FS.lookupPath(`/data/${name}`).node;
  let bytes = null;
  const load = () => {
    if (bytes) return bytes;
    opened.add(name);
    bytes = early.get(name) || fetchBytesNow(`data/${name}`);
    postResources();
    if (!bytes) {
      bytes = null;
      throw new FS.ErrnoError(44);  // ENOENT
    }
    return bytes;
  };
  Object.defineProperties(node, {
    contents: { get: load, set: (v) => { bytes = v; }, configurable: true },
    usedBytes: { get: () => load().length, set: () => {}, configurable: true },
  });
}

async function loadUpFront() {
  const loaded = await Promise.all([...UP_FRONT].map(async (name) => {
    const bytes = await fetchBytes(`data/${name}`);
    return bytes ? [`/data/${name}`, bytes] : null;
  }));
  const font = await fetchBytes('text-font.hex');
  if (font) loaded.push([TEXT_FONT, font]);
  return loaded.filter(Boolean);
}

// The machine and the files the first scenes need, fetched as soon as the worker starts (before
// the click that starts the show), so the show's first frame follows the click at once.
let machine = null;
async function prepare() {
  const [files, Module] = await Promise.all([loadUpFront(), createQuavel({
    onFrame,
    onSound,
    heardSeconds: () => (speaker ? (played ? played.consumed / played.rate : 0) : -1),
    outputRate: () => outputRate,
    underruns: () => (played ? played.underruns : 0),
    takeKey: () => keys.shift() || null,
    quitRequested: () => quit,
    onStats: (busyMs, wallMs, virtualSeconds) =>
      postMessage({ type: 'stats', busyMs, wallMs, virtualSeconds }),
    onMoment: (line) => postMessage({ type: 'moment', line }),
    insideWanted: () => insideWanted,
    onInside: (json) => postMessage({ type: 'inside', json }),
    pauseState: () => pause,
    stepped: () => {
      pause = 1;
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  })]);
  postResources();
  for (const dir of ['/data', '/usr', '/usr/share', '/usr/share/unifont']) Module.FS.mkdir(dir);
  for (const [file, bytes] of files) Module.FS.writeFile(file, bytes);
  for (const name of DATA_FILES) if (!UP_FRONT.has(name)) lazyFile(Module.FS, name);
  return Module;
}

// After the first frame: the files that are not songs, so that the later scenes open theirs
// without a wait.
function fetchInBackground() {
  const wanted = (n) => !UP_FRONT.has(n) && !isSong(n) && !opened.has(n);
  background ||= Promise.all(DATA_FILES.filter(wanted).map(async (name) => {
    const bytes = await fetchBytes(`data/${name}`).catch(() => null);
    if (bytes) early.set(name, bytes);
  })).then(postResources);
}

// The module mode: the module written where the program's DOS serves it from (quavel-play
// reads any path), played through the program's player, the frames hashed as quavel-play
// --frames writes them.
async function playModule(Module, options) {
  let bytes = options.bytes ? new Uint8Array(options.bytes) : null;
  const name = (options.name || 'module.mod').replace(/[^\w.\-]/g, '_');
  if (!bytes) {
    const r = await fetch(options.url);
    if (!r.ok) {
      postMessage({ type: 'done', module: true, code: -2, error: `${options.url}: ${r.status} ${r.statusText}` });
      return;
    }
    bytes = new Uint8Array(await r.arrayBuffer());
  }
  try { Module.FS.mkdir('/modules'); } catch {}
  const path = `/modules/${name}`;
  Module.FS.writeFile(path, bytes);
  const code = options.mode === 'module-live'
    ? await Module.ccall('quavel_play_live', 'number', ['string', 'number', 'number', 'string'],
                         [path, options.device, options.level, options.card], { async: true })
    : await Module.ccall('quavel_play_scripted', 'number', ['string', 'number', 'number', 'number', 'string'],
                         [path, options.device, options.level, options.seconds, options.card], { async: true });
  const error = Module.UTF8ToString(Module._quavel_play_result(0));
  const summary = Module.UTF8ToString(Module._quavel_play_result(1));
  let sha256 = '';
  if (code === 0 && options.mode !== 'module-live') {
    const at = Module._quavel_play_frames(), size = Module._quavel_play_frames_size();
    const digest = await crypto.subtle.digest('SHA-256', Module.HEAPU8.slice(at, at + size));
    sha256 = [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
  }
  Module.FS.unlink(path);
  postMessage({ type: 'done', module: true, code, error, summary: summary ? JSON.parse(summary) : null, sha256,
                name, path });
}

// A script too long for the machine ends the run with its message before it starts.
async function withScript(Module, options, call) {
  const r = await call();
  if (r.error === undefined) return r.code;
  postMessage({ type: 'done', code: r.code, error: r.error });
  return null;
}

async function run(options) {
  const Module = await (machine ||= prepare());
  if (options.mode.startsWith('module')) return playModule(Module, options);
  const code = options.mode === 'live'
    ? await withScript(Module, options, () => callLive(Module, options.card, options.keys || '', options.at || 0))
    : await withScript(Module, options, () => callScripted(Module, options.keys || '', options.seconds || 0, options.card));
  if (code === null) return;
  const result = (i) => Module.UTF8ToString(Module._quavel_result(i));
  postResources();
  postMessage({ type: 'done', code, seconds: options.seconds || 0, error: result(0),
                printed: result(1), screen: result(2),
                trace: options.mode === 'live' ? '' : result(3), pcm: result(4) });
}

onmessage = (e) => {
  const msg = e.data;
  switch (msg.type) {
    case 'prepare':
      machine ||= prepare();
      machine.catch((err) => postMessage({ type: 'done', code: -1, error: `The machine could not load: ${err.message || err}` }));
      break;
    case 'start':
      if (msg.port) {
        speaker = msg.port;
        outputRate = msg.rate;
        speaker.onmessage = (m) => {
          if (m.data.type === 'heard') played = m.data;
        };
      }
      pause = msg.paused ? 1 : 0;
      run(msg).catch((err) => postMessage({ type: 'done', code: -1, error: `The machine stopped: ${err.message || err}` }));
      break;
    case 'key':
      keys.push({ code: msg.code, down: msg.down });
      break;
    case 'buffer':
      if (buffers.length < 8) buffers.push(msg.buf);
      break;
    case 'shown':
      fetchInBackground();
      break;
    case 'inside':
      insideWanted = msg.on;
      break;
    case 'pause':
      pause = msg.on ? 1 : 0;
      break;
    case 'step':
      pause = 2;
      break;
    case 'link':
      machine?.then((Module) => {
        const [seconds, ...script] = Module.UTF8ToString(Module._quavel_link()).split('\n');
        postMessage({ type: 'link', seconds: Number(seconds), keys: script.join('\n') });
      });
      break;
    case 'quit':
      quit = true;
      break;
  }
};
