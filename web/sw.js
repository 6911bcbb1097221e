// The page kept for use without a network: the page's files, the machine and the thirty data
// files, cached when the page is first seen. The network comes first (a rebuilt page is seen at
// once, as scripts/web-serve wants), the cache when the network does not answer.
const CACHE = 'quavel';
const DATA = Array.from({ length: 30 }, (_, i) => `data/quavel.${String(i + 1).padStart(3, '0')}`);
const FILES = ['./', 'index.html', 'main.js', 'inside.js', 'module.js', 'keys.js', 'clock.js',
               'style.css', 'worker.js', 'scripted_call.js',
               'worklet.js', 'quavel.js', 'quavel.wasm', 'text-font.hex', 'manifest.webmanifest',
               'icon.svg', ...DATA];

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== location.origin) return;
  e.respondWith((async () => {
    try {
      const r = await fetch(e.request);
      if (r.ok && r.status === 200) {
        const copy = r.clone();
        // The page's address with its query (?keys=...) is kept as the page itself.
        const key = e.request.mode === 'navigate' ? new Request(url.pathname) : e.request;
        caches.open(CACHE).then((c) => c.put(key, copy)).catch(() => {});
      }
      return r;
    } catch (err) {
      const c = await caches.open(CACHE);
      const hit = await c.match(e.request, { ignoreSearch: e.request.mode === 'navigate' });
      if (hit) return hit;
      throw err;
    }
  })());
});
