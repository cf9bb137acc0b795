// Keeps the page's files so the game starts with no network after the first visit. The cache's
// name carries a digest of this build's files, and the page asks for its other files with that
// build id in their URLs (shell.js?v=ID, twirl.js?v=ID, twirl.wasm?v=ID, twirl.data?v=ID, the
// manifest and the icons). The page
// itself comes from the network when it can, so a visit that meets a new build runs it at once:
// its new URLs are in no old cache. A new build gives a new worker, which drops the old cache
// when it takes over.
const BUILD = "@BUILD@";
const CACHE = "twirl-" + BUILD;
const PAGES = ["./", "index.html"];
const VERSIONED = ["shell.js", "twirl.js", "twirl.wasm", "twirl.data", "manifest.webmanifest", "icon-192.png",
                   "icon-512.png", "icon-maskable-512.png"].map((f) => f + "?v=" + BUILD);
// How long a visit waits for the network's page before it starts on the kept one.
const PAGE_TIMEOUT_MS = 3000;

// Each file is fetched once a visit: the page that registers the worker has just fetched its own
// files, and what the worker keeps is taken from the browser's HTTP cache where it can be.
const got = (r) => {
  if (!r.ok) throw new Error(r.url + ": " + r.status);
  return r;
};
// A file with the build id in its URL never changes: any copy of it is this build's.
const versioned = (f) => fetch(new Request(f, { cache: "force-cache" })).then(got);
// The page, once for both of its addresses: the copy the player's visit fetched when it is of
// this build (the page a tab shows, with or without a query), else a fresh one.
async function thisBuildsPage() {
  const scope = new URL(self.registration.scope);
  const tabs = await self.clients.matchAll({ type: "window", includeUncontrolled: true }).catch(() => []);
  const seen = tabs.map((t) => new URL(t.url))
    .filter((u) => u.origin === scope.origin && (u.pathname === scope.pathname || u.pathname === scope.pathname + "index.html"))
    .map((u) => u.href);
  for (const url of seen) {
    const r = await fetch(new Request(url, { cache: "only-if-cached", mode: "same-origin" })).catch(() => null);
    if (r && r.ok && (await r.clone().text()).includes(`content="${BUILD}"`)) return r;
  }
  return got(await fetch(new Request("index.html", { cache: "reload" })));
}

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then(async (c) => {
    const page = await thisBuildsPage();
    await Promise.all([
      ...PAGES.map((p) => c.put(p, page.clone())),
      ...VERSIONED.map((f) => versioned(f).then((r) => c.put(f, r))),
    ]);
  }).then(() => self.skipWaiting()));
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
