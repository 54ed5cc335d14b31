// The page's service worker: keeps the whole build (page, scripts, program, content bundle,
// manifest and icons) in a cache of its own, named from the build's content hash, and serves
// the game from it, with the network or without.
//
// A new build is a new worker (the build writes its hash and file list below), found by the
// page's update check on a visit. It downloads every file into a fresh cache, each checked
// against the hash the build recorded, and only a complete, checked cache lets it take over:
// an update cut off half way, or a server that holds half of a new build, leaves the installed
// game as it was, to be tried again on the next visit. It takes over once no page of the old
// build is open (a running game never gets files of another build), and then deletes the
// caches of older builds. It touches no other storage: the progress in the page's storage
// outlives every update.
'use strict';

const BUILD = {"version": "unbuilt", "files": {}};
const PREFIX = 'arena-';
const CACHE = PREFIX + BUILD.version;

self.addEventListener('install', (event) => {
  event.waitUntil(fill());
});

async function fill() {
  // Whatever an earlier, interrupted try left is thrown away.
  await caches.delete(CACHE);
  const cache = await caches.open(CACHE);
  try {
    await Promise.all(Object.entries(BUILD.files).map(async ([name, integrity]) => {
      // Past any copy the browser keeps, and refused unless it is the file the build made.
      const response = await fetch(name, { cache: 'no-cache', integrity });
      if (!response.ok)
        throw new Error(`${name}: ${response.status}`);
      await cache.put(name, response);
    }));
  } catch (e) {
    await caches.delete(CACHE);
    throw e;
  }
}

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE)
        await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin)
    return;
  event.respondWith(answer(request, url));
});

async function answer(request, url) {
  const scope = new URL(self.registration.scope);
  // The page under any address it is opened with (the folder, index.html, a query).
  const page = request.mode === 'navigate' &&
    (url.pathname === scope.pathname || url.pathname === scope.pathname + 'index.html');
  const kept = await caches.match(page ? new URL('index.html', scope).href : request,
    { cacheName: CACHE, ignoreSearch: true });
  return kept ?? fetch(request);
}
