// Keeps the page's files so the game starts with no network after the first visit. The cache's
// name carries a digest of this build's files: a new build installs a new cache, and the old
// one is dropped once the new worker takes over (on the next visit).
const CACHE = "twirl-@BUILD@";
const FILES = ["./", "index.html", "shell.js", "twirl.js", "twirl.wasm", "twirl.data",
               "manifest.webmanifest", "icon-192.png", "icon-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES.map((f) => new Request(f, { cache: "reload" })))).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("twirl-") && k !== CACHE)
                                    .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The page's own files come from the cache, the network when they are not there; a request
// with a query string (a script run) is answered with the page it names.
self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((c) =>
    c.match(event.request, { ignoreSearch: event.request.mode === "navigate" })
      .then((hit) => hit || fetch(event.request))));
});
