// Keeps the page's files so the game starts with no network after the first visit. The cache's
// name carries a digest of this build's files, and the page asks for its other files with that
// build id in their URLs (shell.js?v=ID, twirl.js?v=ID, twirl.wasm?v=ID, twirl.data?v=ID). The page
// itself comes from the network when it can, so a visit that meets a new build runs it at once:
// its new URLs are in no old cache. A new build gives a new worker, which drops the old cache
// when it takes over.
const BUILD = "@BUILD@";
const CACHE = "twirl-" + BUILD;
const PAGES = ["./", "index.html"];
const VERSIONED = ["shell.js", "twirl.js", "twirl.wasm", "twirl.data"].map((f) => f + "?v=" + BUILD);
const FILES = [...PAGES, ...VERSIONED, "manifest.webmanifest", "icon-192.png", "icon-512.png",
               "icon-maskable-512.png"];
// How long a visit waits for the network's page before it starts on the kept one.
const PAGE_TIMEOUT_MS = 3000;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES.map((f) => new Request(f, { cache: "reload" })))).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("twirl-") && k !== CACHE)
                                    .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The page, and the same page with a query string (a script run), is asked of the network first
// and kept (under its address without the query); with no answer within a few seconds, or none
// at all, the kept page starts.
function page(event, url) {
  const scope = new URL(self.registration.scope);
  const rel = url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) : null;
  const ours = rel === "" || rel === "index.html";
  let kept;  // the fresh page goes into the cache even when it comes too late for this visit
  event.waitUntil(new Promise((resolve) => { kept = resolve; }));
  const fresh = fetch(event.request).then((r) => {
    if (ours && r.ok && r.type === "basic") {
      const copy = r.clone();
      caches.open(CACHE).then((c) => c.put(url.origin + url.pathname, copy)).catch(() => {}).then(kept);
    } else {
      kept();
    }
    return r;
  }, (e) => {
    kept();
    throw e;
  });
  const cached = () => caches.open(CACHE).then((c) => c.match(event.request, { ignoreSearch: true }));
  let timer;
  const late = new Promise((resolve) => { timer = setTimeout(resolve, PAGE_TIMEOUT_MS); })
    .then(() => cached()).then((hit) => hit || fresh);
  return Promise.race([fresh, late])
    .catch(() => cached().then((hit) => hit || Promise.reject(new Error("no network, and no page kept"))))
    .finally(() => clearTimeout(timer));
}

// A file with a build id in its URL never changes: from the cache, or from the network and then
// kept. The page's other files come from the cache, the network when they are not there.
function file(event, url) {
  return caches.open(CACHE).then((c) => c.match(event.request).then((hit) => {
    if (hit) return hit;
    return fetch(event.request).then((r) => {
      if (url.searchParams.has("v") && r.ok && r.type === "basic") {
        const copy = r.clone();
        event.waitUntil(c.put(event.request, copy).catch(() => {}));
      }
      return r;
    });
  }));
}

self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== self.location.origin) return;
  event.respondWith(event.request.mode === "navigate" ? page(event, url) : file(event, url));
});
