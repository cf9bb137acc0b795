// What the browser tests share: a plain static server, Debian's chromium started headless in a
// phone-sized touch viewport, and a finger on the game's screen.
import { chromium } from "playwright-core";
import { createServer } from "node:http";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

export const fail = (why) => {
  console.error("FAIL: " + why);
  process.exit(1);
};

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream", ".png": "image/png", ".twirl": "text/plain",
                ".webmanifest": "application/manifest+json" };

// Serves the files of `root`, and those of other folders under a prefix (`{"probe/": dir}`), with
// no-cache so that the browser asks again every time (as a host serving a new build should), and
// an ETag, so that asking again for a file the browser has is answered "not modified", as plain
// servers do. `onSent(path)` hears of every file sent whole (the path without the query).
export async function serve(root, mounts = {}, onSent = null) {
  const server = createServer((req, res) => {
    const url = new URL(req.url, "http://localhost");
    let rel = decodeURIComponent(url.pathname).replace(/^\/+/, "") || "index.html";
    const asked = rel;
    let base = root;
    for (const [prefix, dir] of Object.entries(mounts)) {
      if (rel.startsWith(prefix)) {
        base = dir;
        rel = rel.slice(prefix.length);
        break;
      }
    }
    const file = path.join(base, rel);
    if (!file.startsWith(base + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const stat = fs.statSync(file);
    const etag = `"${stat.size}-${stat.mtimeMs}"`;
    const headers = { "Content-Type": types[path.extname(file)] || "application/octet-stream",
                      "Cache-Control": "no-cache", ETag: etag };
    if (req.headers["if-none-match"] === etag) {
      res.writeHead(304, headers);
      res.end();
      return;
    }
    if (onSent) onSent(asked);
    res.writeHead(200, headers);
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

function findChromium() {
  if (process.env.TWIRL_CHROMIUM) return process.env.TWIRL_CHROMIUM;
  try {
    return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
  } catch {
    fail("no chromium on PATH (scripts/install-deps --web installs it); or set TWIRL_CHROMIUM");
  }
}

export const viewport = { width: 390, height: 844 };

// A fresh profile each time; `args` adds to chromium's command line; `device` changes the phone
// (`{ isMobile: false, hasTouch: false }`: a desktop window). close() also drops the profile.
export async function launch(args = [], device = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "twirl-chromium-"));
  process.on("exit", () => fs.rmSync(profile, { recursive: true, force: true }));  // also after fail()
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic", ...args],
    viewport, deviceScaleFactor: 2, isMobile: true, hasTouch: true, ...device,
  });
  const close = async () => {
    await context.close().catch(() => {});
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { context, close };
}

// The page's folder (the test's first argument, build/web by default) served, and chromium started
// on it (`args` adds to its command line); cleanup() closes both.
export async function openPage(args = []) {
  const root = path.resolve(process.argv[2] || "build/web");
  if (!fs.existsSync(path.join(root, "index.html"))) fail("no page in " + root);
  const { server, origin } = await serve(root);
  const { context, close } = await launch(args);
  const cleanup = async () => {
    await close();
    server.close();
  };
  return { origin, context, cleanup };
}

// Logical screen (720 x 1280, origin bottom-left) to the page's CSS pixels: 9:16, letterboxed.
const scale = Math.min(viewport.width / 720, viewport.height / 1280);
const left = (viewport.width - 720 * scale) / 2, top = (viewport.height - 1280 * scale) / 2;
export const at = (x, y) => ({ x: left + x * scale, y: top + (1280 - y) * scale });

// A finger on the page, as the phone's touch screen sends it. Each touch event after the first
// waits for the game's next frame, so that a slow or loaded machine cannot fold a whole swipe (or
// a tap's press and release) into one frame: the game would count it too, but as a flick far
// harder than the one meant, which coasts for many seconds.
export async function finger(context, page) {
  const cdp = await context.newCDPSession(page);
  const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", {
    type, touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 })) });
  const frame = () => page.evaluate(() => (window.twirlState ? window.twirlState.frame : 0));
  const nextFrame = async (after) => {
    await page.waitForFunction((n) => !window.twirlState || window.twirlState.frame > n, after,
                               { timeout: patience, polling: 10 });
  };
  return {
    touch,
    async tap(x, y) {
      await touch("touchStart", [at(x, y)]);
      await nextFrame(await frame());
      await touch("touchEnd", []);
    },
    async swipe(x1, y1, x2, y2, steps) {
      await touch("touchStart", [at(x1, y1)]);
      for (let i = 1; i <= steps; ++i) {
        await nextFrame(await frame());
        await touch("touchMove", [at(x1 + ((x2 - x1) * i) / steps, y1 + ((y2 - y1) * i) / steps)]);
      }
      await nextFrame(await frame());
      await touch("touchEnd", []);
    },
  };
}

// How long a test waits for the game to reach a state: generous, so that only a real fault (and
// never a slow or loaded machine) runs into it.
export const patience = 90000;

// The game is running: it has drawn a few frames.
export const started = (page, frames = 5) =>
  page.waitForFunction((n) => window.twirlFrames && window.twirlFrames.count > n, frames, { timeout: patience });

// Until the scene NAME is up ("Menu", "InGame"), and then for `frames` more of the game's frames.
export async function waitScene(page, name, frames = 0) {
  const at = await page.waitForFunction((n) => window.twirlState && window.twirlState.scene === n && window.twirlState.frame,
                                        name, { timeout: patience })
    .catch(async () => fail(`the scene ${name} did not come up (the scene is ` +
                            `${JSON.stringify(await page.evaluate(() => window.twirlState && window.twirlState.scene))})`));
  if (frames > 0) await waitFrames(page, frames, await at.jsonValue());
}

// Until the game has run `frames` frames after frame `from` (now, by default).
export async function waitFrames(page, frames, from) {
  const start = from ?? (await page.evaluate(() => window.twirlState.frame));
  await page.waitForFunction((n) => window.twirlState.frame >= n, start + frames, { timeout: patience });
}

// Until the button of a runner name (menuPageHandler.guestClick, ResultPage.collect) is shown, a
// press at its centre reaches it, and it has come to rest; returns where it is (logical screen).
export async function waitButton(page, name) {
  const spot = await page.waitForFunction((n) => {
    const b = window.Module && Module.twirlButton && Module.twirlButton(n);
    return b && b.shown && b.hit && b.resting ? b : null;
  }, name, { timeout: patience, polling: 50 })
    .catch(async () => fail(`the button ${name} did not come to rest where a finger reaches it ` +
                            `(${JSON.stringify(await page.evaluate((n) => window.Module && Module.twirlButton && Module.twirlButton(n), name))}, ` +
                            `scene ${JSON.stringify(await page.evaluate(() => window.twirlState && window.twirlState.scene))})`));
  return spot.jsonValue();
}

// Waits for the button, then taps its centre with the finger.
export async function tapButton(page, tap, name) {
  const b = await waitButton(page, name);
  await tap(b.x, b.y);
  return b;
}

// Runs a test: its body within `limitMs`, then PASS; a throw or the time running out fails it.
// `cleanup` closes what the test opened.
export async function run(limitMs, cleanup, body) {
  const end = async (code) => {
    await cleanup();
    process.exit(code);
  };
  const timer = setTimeout(() => { console.error("FAIL: timed out"); end(1); }, limitMs);
  try {
    await body();
  } catch (e) {
    console.error("FAIL: " + (e.stack || e));
    clearTimeout(timer);
    await end(1);
  }
  console.log("PASS");
  clearTimeout(timer);
  await end(0);
}

// The PNG of a screenshot as RGBA rows (8-bit, not interlaced: what Chromium writes).
export function decodePng(png) {
  let pos = 8, width = 0, height = 0, channels = 4;
  const idat = [];
  while (pos < png.length) {
    const len = png.readUInt32BE(pos), type = png.toString("latin1", pos + 4, pos + 8);
    const data = png.subarray(pos + 8, pos + 8 + len);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[data[9]];
      if (data[8] !== 8 || !channels || data[12] !== 0) throw new Error("an unexpected PNG");
    } else if (type === "IDAT") idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const add = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[i] = (line[i] + add) & 255;
    }
    for (let x = 0; x < width; ++x)
      for (let k = 0; k < 4; ++k) out[(y * width + x) * 4 + k] = k < channels ? line[x * channels + k] : 255;
    prev = line;
  }
  return { width, height, pixels: out };
}

// The mean brightness of a screenshot, 0 (black) to 1 (white).
export function meanBrightness(png) {
  const { pixels } = decodePng(png);
  let sum = 0;
  for (let i = 0; i < pixels.length; i += 4) sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
  return sum / ((pixels.length / 4) * 3 * 255);
}

// Loses the page's WebGL context and has the browser restore it; returns whether the page
// prevented the loss's default (else the browser will not restore it), and the game's frame when
// the context was back.
export const loseAndRestore = (page) => page.evaluate((patience) => new Promise((resolve, reject) => {
  const canvas = document.getElementById("canvas");
  const gl = canvas.getContext("webgl") || canvas.getContext("webgl2");
  const lose = gl && gl.getExtension("WEBGL_lose_context");
  if (!lose) return reject(new Error("the page's canvas has no WebGL context to lose"));
  canvas.addEventListener("webglcontextlost", (e) => {
    if (!e.defaultPrevented) return resolve({ prevented: false });
    setTimeout(() => lose.restoreContext(), 100);
    setTimeout(() => reject(new Error("the browser did not restore the context")), patience);
  }, { once: true });
  canvas.addEventListener("webglcontextrestored", () => {
    resolve({ prevented: true, frame: window.twirlState.frame, at: performance.now() });
  }, { once: true });
  lose.loseContext();
}), patience);

// The middle of the spinner at rest on the game's screen (logical pixels, origin bottom-left): its
// hub, its bearing and the body between the arms, with no background showing.
export const spinnerMiddle = { x0: 280, y0: 610, x1: 440, y1: 760 };

// How far two screenshots of the page (`view`: its CSS size) differ inside `box` of the game's
// screen: the mean of each pixel's largest channel difference (0 to 255), and the share of pixels
// that differ by more than 48.
export function differenceInside(pngA, pngB, box, view = viewport) {
  const a = decodePng(pngA), b = decodePng(pngB);
  if (a.width !== b.width || a.height !== b.height) throw new Error("screenshots of two sizes");
  const dpr = a.width / view.width;
  const s = Math.min(view.width / 720, view.height / 1280);
  const left = (view.width - 720 * s) / 2, top = (view.height - 1280 * s) / 2;
  const px = (x, y) => [Math.round((left + x * s) * dpr), Math.round((top + (1280 - y) * s) * dpr)];
  const [x0, y0] = px(box.x0, box.y1), [x1, y1] = px(box.x1, box.y0);
  let sum = 0, far = 0, n = 0;
  for (let y = y0; y < y1; ++y)
    for (let x = x0; x < x1; ++x) {
      const i = (y * a.width + x) * 4;
      let d = 0;
      for (let k = 0; k < 3; ++k) d = Math.max(d, Math.abs(a.pixels[i + k] - b.pixels[i + k]));
      sum += d;
      far += d > 48 ? 1 : 0;
      ++n;
    }
  return { mean: sum / n, far: far / n };
}

// Two shots of the spinner drawn two ways (differenceInside) agree but for the smoothing of edges.
export const spinnersAgree = (d) => d.mean < 5 && d.far < 0.05;
export const shownDifference = (d) => `mean ${d.mean.toFixed(2)}, ${(100 * d.far).toFixed(2)} % of pixels far off`;

// What the page's console says of WebGL, and its errors: the list fills as the page runs.
// Chromium's performance notes are no fault: the start reads back a pixel to check that the
// renderer draws right, which it calls a GPU stall when its GPU process is busy.
export function watchGl(page) {
  const problems = [];
  page.on("console", (m) => {
    if (/GL Driver Message \([^)]*\bPerformance\b/.test(m.text())) return;
    if (m.type() === "error" || /WebGL|GL_/.test(m.text())) problems.push(m.type() + ": " + m.text());
  });
  page.on("pageerror", (e) => problems.push(String(e)));
  return problems;
}
