// The machine's worker: loads the data files and the WebAssembly build of the machine and the
// program (quavel.js, quavel.wasm), and runs the show in it. The program's pacer sleeps here
// (Asyncify) whenever the machine is far enough ahead of the listener; while it sleeps this
// worker's event loop takes the page's keys and the worklet's reports of what it has played.
import createQuavel from './quavel.js';

const DATA_FILES = Array.from({ length: 30 }, (_, i) => `quavel.${String(i + 1).padStart(3, '0')}`);

let keys = [];           // key edges from the page, oldest first
let quit = false;
let speaker = null;      // the MessagePort to the worklet (live, with sound)
let outputRate = 0;
let played = null;       // the worklet's last report: frames played at the output rate
const buffers = [];      // frame buffers the page has given back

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

async function loadData() {
  // A file the server does not have is simply not there: the program's own failure path names it.
  const loaded = await Promise.all(DATA_FILES.map(async (name) => {
    const bytes = await fetchBytes(`data/${name}`);
    return bytes ? [`/data/${name}`, bytes] : null;
  }));
  const font = await fetchBytes('text-font.hex');
  if (font) loaded.push([TEXT_FONT, font]);
  return loaded.filter(Boolean);
}

// The data files and the compiled module, fetched as soon as the worker starts (before the
// click that starts the show), so the show's first frame follows the click at once.
let machine = null;
async function prepare() {
  const [files, Module] = await Promise.all([loadData(), createQuavel({
    onFrame,
    onSound,
    heardSeconds: () => (speaker ? (played ? played.consumed / played.rate : 0) : -1),
    outputRate: () => outputRate,
    underruns: () => (played ? played.underruns : 0),
    takeKey: () => keys.shift() || null,
    quitRequested: () => quit,
    onStats: (busyMs, wallMs, virtualSeconds) =>
      postMessage({ type: 'stats', busyMs, wallMs, virtualSeconds }),
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  })]);
  // What the worker fetched, for the page's figures (bench/web_page.mjs).
  postMessage({ type: 'loaded', resources: performance.getEntriesByType('resource').map((e) => ({
    name: e.name, transferSize: e.transferSize, encodedBodySize: e.encodedBodySize,
    decodedBodySize: e.decodedBodySize })) });
  for (const dir of ['/data', '/usr', '/usr/share', '/usr/share/unifont']) Module.FS.mkdir(dir);
  for (const [file, bytes] of files) Module.FS.writeFile(file, bytes);
  return Module;
}

async function run(options) {
  const Module = await (machine ||= prepare());
  const code = options.mode === 'live'
    ? await Module.ccall('quavel_live', 'number', ['string'], [options.card], { async: true })
    : await Module.ccall('quavel_scripted', 'number', ['string', 'number', 'string'],
                         [options.keys, options.seconds || 0, options.card], { async: true });
  const result = (i) => Module.UTF8ToString(Module._quavel_result(i));
  postMessage({ type: 'done', code, error: result(0), printed: result(1), screen: result(2),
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
      run(msg).catch((err) => postMessage({ type: 'done', code: -1, error: `The machine stopped: ${err.message || err}` }));
      break;
    case 'key':
      keys.push({ code: msg.code, down: msg.down });
      break;
    case 'buffer':
      if (buffers.length < 8) buffers.push(msg.buf);
      break;
    case 'quit':
      quit = true;
      break;
  }
};
