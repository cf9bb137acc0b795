// The page around the game: reads the query string into the game's options, keeps the saved
// progress in IndexedDB, starts sound at the first touch, and offers fullscreen.
//   index.html                          the game
//   index.html?script=URL&seed=N&data-dir=/twirl&verbose=1
//                                       plays a runner script; window.twirlResult = {status, output}
//   index.html?meshes=cpu               the game with its meshes drawn by the processor, as on the
//                                       desktop, instead of the GPU (to compare the two)
"use strict";
(function () {
  const SAVE_DIR = "/twirl";
  const params = new URLSearchParams(location.search);
  const notice = document.getElementById("notice");
  const started = performance.now();
  // This build's id: the page asks for its other files with it, so that a new page never gets
  // an old build's files from a cache.
  const build = (document.querySelector('meta[name="twirl-build"]') || {}).content || "";
  const versioned = (file) => (build ? file + "?v=" + encodeURIComponent(build) : file);

  function say(text) {
    loadingDone();
    notice.textContent = text;
    notice.hidden = false;
  }

  // A script comes from this site only, by a relative path ("tests/scenarios/core_throw.twirl").
  function scriptPath(value) {
    if (!/^[A-Za-z0-9._-]+(\/[A-Za-z0-9._-]+)*$/.test(value)) return null;
    if (value.split("/").some((part) => part === "." || part === "..")) return null;
    return value;
  }
  // Progress lives in the page's own folder (or a folder inside it); nothing else is persisted.
  function saveDir(value) {
    if (value === SAVE_DIR) return value;
    if (!value.startsWith(SAVE_DIR + "/")) return null;
    const rest = value.slice(SAVE_DIR.length + 1);
    return scriptPath(rest) ? value : null;
  }

  const script = params.get("script");
  const args = [];
  let badArgument = null;
  if (script !== null) {
    const path = scriptPath(script);
    // An unusable URL reads as a script that is not there: the runner's own error line.
    args.push("--script", path || script.replace(/[^\x20-\x7e]/g, "?"));
    if (params.has("seed")) args.push("--seed", params.get("seed"));
    if (params.get("verbose") === "1") args.push("--verbose");
  }
  let dataDir = script === null ? SAVE_DIR : null;
  // A player's page (no script) starts the game whatever else the address carries: what it
  // cannot use is left out, with one warning. A script run stops on a bad value, as the desktop.
  const ignored = [];
  const shown = (value) => value.replace(/[^\x20-\x7e]/g, "?").slice(0, 80);
  if (script === null) {
    for (const key of ["seed", "verbose"])
      if (params.has(key)) ignored.push(key + "=" + shown(params.get(key)) + " (only a script run takes it)");
  }
  if (params.has("data-dir")) {
    const asked = saveDir(params.get("data-dir"));
    if (asked) dataDir = asked;
    else if (script !== null) badArgument = "twirl: --data-dir must be " + SAVE_DIR + " or a folder inside it";
    else ignored.push("data-dir=" + shown(params.get("data-dir")) + " (it must be " + SAVE_DIR +
                      " or a folder inside it)");
  }
  if (ignored.length)
    console.warn("twirl: the game starts as usual, ignoring " + ignored.join(", "));
  if (dataDir) args.push("--data-dir", dataDir);
  if (script === null && window.devicePixelRatio >= 2) args.push("--supersample", "1");

  // ---- Output -------------------------------------------------------------------------------
  const output = [];
  window.twirlResult = undefined;
  window.twirlFrames = { first: null, count: 0, totalMs: 0, maxAfterFirst: 0, over50: 0, slow: [], heapBytes: 0 };
  // For the page's tests, read-only: the scene that is up, the game's frame and the headline of
  // the notice on screen ("" for none), after every frame.
  window.twirlState = { scene: "", frame: 0, notice: "" };

  // ---- Saved progress on IndexedDB ----------------------------------------------------------
  let storageOk = true;
  // What IndexedDB holds, as this page last wrote or read it: path -> modification time (ms).
  let known = null;
  // Copies sent and not yet done; what waits for them (a script's end); whether the page is kept
  // frozen in the back/forward cache, and a copy waits for it to come back.
  let copying = 0, whenCopied = [], frozen = false, waitsForThaw = false;
  // The game shows it on screen: at its start, or at once when it is running.
  function refused(why) {
    if (!storageOk) return;
    storageOk = false;
    console.warn("twirl: the browser refuses storage (" + why + "); progress will not be kept");
    Module.twirlStorageRefused = true;
    if (Module.calledRun && Module._twirl_storage_refused) Module._twirl_storage_refused();
  }
  function localTimes(mount) {
    const times = {};
    Module.FS.filesystems.IDBFS.getLocalSet(mount, (err, local) => {
      if (err) throw err;
      for (const p of Object.keys(local.entries)) times[p] = local.entries[p].timestamp.getTime();
    });
    return times;
  }
  function copied() {
    if (--copying > 0) return;
    const waiting = whenCopied;
    whenCopied = [];
    for (const fn of waiting) fn();
  }
  // After every commit of the game: the files that changed since the last copy go to IndexedDB in
  // one transaction (so the copy there is always one the game committed), made and sent while the
  // game's frame still runs. A tab that is reloaded or closed a moment later (just after COLLECT)
  // has already handed it to the browser; transactions apply in the order they were made.
  function flush() {
    if (!storageOk || !dataDir || !known) return;
    if (frozen) { waitsForThaw = true; return; }
    const FS = Module.FS, IDBFS = FS.filesystems.IDBFS;
    try {
      const mount = FS.lookupPath(SAVE_DIR).node.mount;
      const now = localTimes(mount);
      const put = Object.keys(now).filter((p) => known[p] !== now[p]).sort();
      const gone = Object.keys(known).filter((p) => !(p in now)).sort().reverse();
      if (!put.length && !gone.length) return;
      ++copying;
      IDBFS.getDB(mount.mountpoint, (err, db) => {
        let tx = null;
        try {
          if (err) throw err;
          tx = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
          tx.oncomplete = copied;
          tx.onabort = () => {
            copied();
            refused(String(tx.error && tx.error.message || "the copy was refused"));
          };
          const store = tx.objectStore(IDBFS.DB_STORE_NAME);
          for (const p of put) {
            IDBFS.loadLocalEntry(p, (e, entry) => {
              if (e) throw e;
              store.put(entry, p);
            });
          }
          for (const p of gone) store.delete(p);
          for (const p of put) known[p] = now[p];
          for (const p of gone) delete known[p];
          if (tx.commit) tx.commit();
        } catch (e) {
          if (tx) {
            try { tx.abort(); } catch (_) { /* already over: its own event says so */ }
          } else {
            copied();
          }
          refused(String(e && e.message || e));
        }
      });
    } catch (e) {
      refused(String(e && e.message || e));
    }
  }
  // Runs `fn` once every copy sent so far is in IndexedDB (or was refused).
  function afterFlush(fn) {
    if (copying > 0) whenCopied.push(fn);
    else fn();
  }

  function mountSaves() {
    if (!dataDir) return;
    const FS = Module.FS;
    FS.mkdir(SAVE_DIR);
    let idb = true;
    try {
      if (!window.indexedDB) throw new Error("no IndexedDB");
      FS.mount(FS.filesystems.IDBFS, {}, SAVE_DIR);
    } catch (e) {
      idb = false;
      refused(String(e && e.message || e));
    }
    if (!idb) return;
    Module.addRunDependency("saves");
    FS.syncfs(true, (err) => {
      if (err) refused(String(err && err.message || err));
      else known = localTimes(FS.lookupPath(SAVE_DIR).node.mount);  // just read: as IndexedDB holds them
      Module.removeRunDependency("saves");
    });
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
  }

  function fetchScript() {
    const path = scriptPath(script || "");
    if (!path) return;
    Module.addRunDependency("script");
    fetch(path, { cache: "no-store" })
      .then((r) => (r.ok ? r.arrayBuffer() : null))
      .catch(() => null)
      .then((body) => {
        if (body) {
          const dir = path.split("/").slice(0, -1);
          let at = "";
          for (const part of dir) {
            at += "/" + part;
            try { Module.FS.mkdir(at); } catch (e) { /* already there */ }
          }
          Module.FS.writeFile("/" + path, new Uint8Array(body));
        }
        Module.removeRunDependency("script");
      });
  }

  // ---- Sound starts with the first touch, click or key --------------------------------------
  const contexts = [];
  const NativeContext = window.AudioContext || window.webkitAudioContext;
  if (NativeContext) {
    const Tracked = function (...a) {
      const ctx = new NativeContext(...a);
      contexts.push(ctx);
      return ctx;
    };
    Tracked.prototype = NativeContext.prototype;
    window.AudioContext = Tracked;
    if (window.webkitAudioContext) window.webkitAudioContext = Tracked;
  }
  function resumeSound() {
    for (const ctx of contexts) if (ctx.state !== "running") ctx.resume().catch(() => {});
  }
  for (const type of ["pointerup", "touchend", "mousedown", "keydown"])
    window.addEventListener(type, resumeSound, { capture: true, passive: true });

  // ---- Feeling the spin ------------------------------------------------------------------------
  // The game paces its pulses; a browser without vibration, or one the player has not touched yet
  // (it would refuse and complain), gets none.
  function vibrate(pattern) {
    if (typeof navigator.vibrate !== "function") return;
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
    try { navigator.vibrate(pattern.split(",").map(Number)); } catch (e) { /* not here */ }
  }

  // ---- Sharing a card ------------------------------------------------------------------------
  // The game asks from its frame, just after the tap that pressed SHARE: the tap's user activation
  // is still live then, which the share sheet needs. With a sheet that takes files, the card and
  // the text go there; otherwise (or when the browser turns the sheet down) the card becomes a
  // download and the text goes onto the clipboard, which the browser may refuse. What really
  // happened goes back to the game, which says so: 1 the sheet shared, 2 downloaded, 3 the player
  // closed the sheet, 0 no card went anywhere; and whether the text was copied.
  let sharing = false;
  function settleShare(how, copied) {
    sharing = false;
    if (Module._twirl_share_settled) Module._twirl_share_settled(how, copied ? 1 : 0);
  }
  function downloadAndCopy(file, text) {
    let downloaded = false;
    if (file) {
      const url = URL.createObjectURL(file);
      const a = document.createElement("a");
      a.href = url;
      a.download = file.name;
      a.hidden = true;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
      downloaded = true;
    }
    const copy = text && navigator.clipboard && navigator.clipboard.writeText
      ? navigator.clipboard.writeText(text).then(() => true, (e) => {
          console.warn("twirl: the browser did not let the text onto the clipboard (" + (e && e.name || e) + ")");
          return false;
        })
      : Promise.resolve(false);
    copy.then((copied) => settleShare(downloaded ? 2 : 0, copied));
  }
  function share(path, text, fileName) {
    if (sharing) return false;
    let file = null;
    if (path) {
      try {
        file = new File([Module.FS.readFile(path)], fileName, { type: "image/png" });
      } catch (e) {
        console.warn("twirl: the card could not be read (" + e + ")");
      }
      try { Module.FS.unlink(path); } catch (e) { /* not there */ }
    }
    sharing = true;
    const data = file ? { files: [file], text: text } : { text: text };
    const activated = !navigator.userActivation || navigator.userActivation.isActive;
    let sheet = false;
    try { sheet = !!(file && navigator.share && navigator.canShare && navigator.canShare(data)); } catch (e) { /* no */ }
    if (sheet && activated) {
      navigator.share(data).then(() => settleShare(1, false), (e) => {
        if (e && e.name === "AbortError") settleShare(3, false);
        else {
          console.warn("twirl: the share sheet did not open (" + (e && e.name || e) + "); downloading instead");
          downloadAndCopy(file, text);
        }
      });
    } else {
      downloadAndCopy(file, text);
    }
    return true;
  }

  // ---- Fullscreen control -------------------------------------------------------------------
  const full = document.getElementById("fullscreen");
  const root = document.documentElement;
  const canFull = script === null && (root.requestFullscreen || root.webkitRequestFullscreen);
  function inFull() { return !!(document.fullscreenElement || document.webkitFullscreenElement); }
  function showFullControl() { full.hidden = !canFull || inFull(); }
  full.addEventListener("click", () => {
    const go = root.requestFullscreen || root.webkitRequestFullscreen;
    Promise.resolve(go.call(root, { navigationUI: "hide" })).catch(() => {});
    if (screen.orientation && screen.orientation.lock) screen.orientation.lock("portrait").catch(() => {});
  });
  document.addEventListener("fullscreenchange", showFullControl);
  document.addEventListener("webkitfullscreenchange", showFullControl);
  showFullControl();

  // ---- Install -------------------------------------------------------------------------------
  // Where the browser offers to install the page (beforeinstallprompt), the menu shows a control
  // that asks it; it goes once the game is installed, and is never there where the browser makes
  // no such offer (iOS Safari adds to the home screen from its own menu).
  const install = document.getElementById("install");
  let installOffer = null, scene = "";
  const installed = () => navigator.standalone === true ||
    matchMedia("(display-mode: fullscreen), (display-mode: standalone)").matches;
  function showInstall() {
    install.hidden = !(installOffer && scene === "Menu" && script === null && !installed());
  }
  window.addEventListener("beforeinstallprompt", (e) => {
    e.preventDefault();  // no mini bar of the browser's own: the menu has the control
    installOffer = e;
    showInstall();
  });
  window.addEventListener("appinstalled", () => {
    installOffer = null;
    showInstall();
  });
  install.addEventListener("click", () => {
    const offer = installOffer;
    if (!offer) return;
    installOffer = null;  // an offer answers once; the browser makes a new one if it is turned down
    showInstall();
    Promise.resolve().then(() => offer.prompt()).catch((e) => console.warn("twirl: the browser did not install (" + e + ")"));
  });

  // F11 and F12 stay the browser's (its fullscreen, its developer tools): the desktop's
  // fullscreen toggle and screenshot file mean nothing in a page.
  window.addEventListener("keydown", (e) => {
    if (e.key === "F11" || e.key === "F12") e.stopPropagation();
  }, true);
  window.addEventListener("keyup", (e) => {
    if (e.key === "F11" || e.key === "F12") e.stopPropagation();
  }, true);

  // No page scrolling, zooming or long-press menu over the game.
  for (const type of ["touchmove", "gesturestart", "dblclick"])
    document.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  document.addEventListener("contextmenu", (e) => e.preventDefault());

  // ---- The loading picture --------------------------------------------------------------------
  // index.html draws it from the first paint; its bar follows the bytes of twirl.wasm and
  // twirl.data received, against their sizes written into the page by the build (the Content-Length
  // a server sends is the compressed size, or none), and it gives way to the game's first frame.
  const loading = document.getElementById("loading");
  const loadingBar = document.getElementById("loading-bar");
  const sizes = ((loading && loading.dataset.sizes) || "").split(" ").map(Number);
  const expected = { wasm: sizes[0] > 0 ? sizes[0] : 0, data: sizes[1] > 0 ? sizes[1] : 0 };
  const received = { wasm: 0, data: 0 };
  function loadingProgress(part, fraction) {
    received[part] = Math.max(received[part], Math.min(1, Math.max(0, fraction)));
    if (!loading || loading.hidden) return;
    const weight = expected.wasm + expected.data;
    const done = weight ? (received.wasm * expected.wasm + received.data * expected.data) / weight
                        : (received.wasm + received.data) / 2;
    loadingBar.setAttribute("width", (400 * done).toFixed(1));
    loading.setAttribute("aria-valuenow", String(Math.floor(100 * done)));
  }
  // (Looked up again: say() may run before this part of the shell has.)
  function loadingDone() {
    const picture = document.getElementById("loading");
    if (picture) picture.hidden = true;
  }
  // The wasm, fetched here rather than by twirl.js so that its bytes can be counted on their way
  // into the streaming compiler.
  function counted(response) {
    const total = expected.wasm || Number(response.headers.get("Content-Length")) || 0;
    if (!response.body || !window.ReadableStream || !total) return response;
    const reader = response.body.getReader();
    let got = 0;
    const body = new ReadableStream({
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) {
          loadingProgress("wasm", 1);
          controller.close();
          return;
        }
        got += value.length;
        loadingProgress("wasm", got / total);
        controller.enqueue(value);
      },
      cancel(why) { return reader.cancel(why); },
    });
    return new Response(body, { headers: { "Content-Type": "application/wasm" } });
  }
  function instantiateWasm(imports, ready) {
    const url = versioned("twirl.wasm");
    const fetched = () => fetch(url, { credentials: "same-origin" }).then((r) => {
      if (!r.ok) throw new Error("twirl.wasm: HTTP " + r.status);
      return r;
    });
    const whole = () => fetched()
      .then((r) => r.arrayBuffer())
      .then((bytes) => { loadingProgress("wasm", 1); return WebAssembly.instantiate(bytes, imports); });
    const streamed = WebAssembly.instantiateStreaming
      ? fetched().then((r) => WebAssembly.instantiateStreaming(counted(r), imports)).catch((e) => {
          console.warn("twirl: the wasm did not compile as it came (" + e + "); once more as a whole");
          return whole();
        })
      : whole();
    streamed.then((got) => ready(got.instance, got.module), (e) => {
      console.error("twirl: the game could not be loaded: " + e);
      say("Twirl could not be loaded. Check the connection and reload the page.");
    });
    return {};  // the exports come through ready()
  }
  // twirl.js reports the data file's progress as a status line: "Downloading data... (3/7)".
  function setStatus(text) {
    const m = /\((\d+)\/(\d+)\)/.exec(text || "");
    if (m && Number(m[2]) > 0) loadingProgress("data", Number(m[1]) / Number(m[2]));
  }

  // ---- The module ---------------------------------------------------------------------------
  const canvas = document.getElementById("canvas");
  window.Module = {
    arguments: args,
    canvas: canvas,
    twirlMeshesOnCpu: params.get("meshes") === "cpu",
    locateFile: (file, prefix) => prefix + (/^twirl\.(wasm|data)$/.test(file) ? versioned(file) : file),
    preRun: [mountSaves, fetchScript],
    instantiateWasm: instantiateWasm,
    setStatus: setStatus,
    monitorRunDependencies: (left) => { if (left === 0) { loadingProgress("wasm", 1); loadingProgress("data", 1); } },
    print: (line) => {
      output.push(line + "\n");
      console.log(line);
    },
    printErr: (line) => {
      if (/^(error: |twirl: |.*\.twirl:\d+)/.test(line)) console.error(line);
      else console.warn(line);
    },
    twirlFlush: flush,
    twirlShare: share,
    twirlVibrate: vibrate,
    twirlScene: (name) => {
      scene = name;
      showInstall();
    },
    // For the page's tests, read-only: where the button of a runner name (menuPageHandler.guestClick)
    // is on the game's screen, whether a press at its centre reaches it, and whether it has come
    // to rest. null for a name the scene does not have.
    twirlButton: (name) => (Module._twirl_button
      ? JSON.parse(Module.ccall("twirl_button", "string", ["string"], [name])) : null),
    // A script's end is told once what it saved is in IndexedDB: a page opened next on the same
    // saves reads it there (WebKit holds that page's read behind a copy cut short by leaving).
    twirlScriptDone: (status, out, err) => {
      loadingDone();
      afterFlush(() => { window.twirlResult = { status: status, output: out, errors: err }; });
    },
    twirlFailed: (why) => say(why),
    onAbort: (what) => say("Twirl stopped: " + what),
    twirlFrame: (ms) => {
      const f = window.twirlFrames;
      if (f.first === null) {
        f.first = performance.now();
        loadingDone();
      }
      else {
        f.maxAfterFirst = Math.max(f.maxAfterFirst, ms);
        if (ms > 50) {
          f.over50++;
          if (f.slow.length < 20) f.slow.push({ at: Math.round(performance.now()), ms: Math.round(ms) });
        }
      }
      f.count++;
      f.totalMs += ms;
      f.heapBytes = Module.HEAP8 ? Module.HEAP8.length : 0;
    },
    onExit: (status) => {
      loadingDone();
      afterFlush(() => {
        if (window.twirlResult === undefined)
          window.twirlResult = { status: status, output: output.join(""), errors: "" };
      });
    },
  };
  if (badArgument) {
    console.error(badArgument);
    loadingDone();
    window.twirlResult = { status: 2, output: "", errors: badArgument + "\n" };
  } else if (dataDir && navigator.locks) {
    // One game on the saves at a time, as on the desktop: each tab has its own copy of the save
    // folder, and two of them would overwrite each other's progress in IndexedDB. The lock is
    // held until the tab goes.
    navigator.locks.request("twirl " + dataDir, { ifAvailable: true }, (lock) => {
      if (!lock) {
        const why = "Twirl is already running with the data folder " + dataDir;
        if (script === null) say("Twirl is already open in another tab or window.");
        else {
          console.error("twirl: " + why);
          window.twirlResult = { status: 2, output: "", errors: "twirl: " + why + "\n" };
        }
        return null;
      }
      load();
      return new Promise(() => {});
    });
  } else {
    load();
  }
  function load() {
    const s = document.createElement("script");
    s.src = versioned("twirl.js");
    document.body.appendChild(s);
  }

  // Closing or leaving the tab ends the game as closing the window does (what is still on its way
  // to the wallet is paid and saved); a page brought back from the browser's history starts anew.
  // A page kept in the back/forward cache is frozen with whatever IndexedDB copy it has open, and
  // WebKit then holds every later page's read of the saves behind it, for as long as the page is
  // kept: such a page copies nothing more, and what its end saved is copied if it comes back.
  window.addEventListener("pagehide", (e) => {
    if (e.persisted) frozen = true;
    if (script === null && Module._twirl_page_hidden) Module._twirl_page_hidden();
  });
  window.addEventListener("pageshow", (e) => {
    if (!e.persisted) return;
    frozen = false;
    if (waitsForThaw) {
      waitsForThaw = false;
      flush();
    }
    if (script === null) afterFlush(() => location.reload());
  });

  // ---- Offline after the first visit --------------------------------------------------------
  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    const hadWorker = !!navigator.serviceWorker.controller;
    // Looks for a new build's worker at every start, once the page has settled; never through
    // the browser's HTTP cache, which could hold the old worker. Registered once the game's files
    // are in, so that a new worker keeps the copies this visit fetched instead of fetching them
    // again.
    Module.postRun = [() => {
      navigator.serviceWorker.register("sw.js", { updateViaCache: "none" })
        .then((r) => { if (hadWorker) setTimeout(() => r.update().catch(() => {}), 1000); })
        .catch((e) => console.warn("twirl: no offline copy: " + e));
    }];
    // A new build took over while this page runs an older one (its copy is gone: the kept page
    // started because the network was too slow): while the splash still shows, start again on it.
    navigator.serviceWorker.addEventListener("controllerchange", () => {
      if (!hadWorker || script !== null || performance.now() - started >= 8000) return;
      caches.has("twirl-" + build).then((kept) => { if (!kept) location.reload(); }, () => {});
    });
  }
})();
