// The page's figures (`make bench-web`): the main thread's time per frame in headless Chromium on
// the menu, while the spinner turns (also with the processor four times slower) and while a finger
// scrolls the shop, each against a one-quad WebGL page (clear, one full-screen textured quad a
// frame) measured in the same run; then the size of every file of the page, raw and
// gzip-compressed, and how often a first visit downloaded each of them. Other builds of the page
// (`--against DIR`, an older build say) are measured in the same run, each on its own origin, the
// builds' turns alternating between two rounds so that the machine's load falls on all alike.
// Usage: node web/bench/page-bench.mjs BUILD_WEB_DIR [SECONDS_PER_WINDOW] [--against DIR]...
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { fail, serve, launch, finger, at, waitScene, waitButton, tapButton } from "../tests/browser.mjs";

const args = process.argv.slice(2);
const builds = [];
for (let i = 0; i < args.length; ++i)
  if (args[i] === "--against") builds.push(path.resolve(args[++i] || ""));
const plain = args.filter((a, i) => a !== "--against" && args[i - 1] !== "--against");
const root = path.resolve(plain[0] || "build/web");
const windowMs = 1000 * Number(plain[1] || 4);
builds.unshift(root);
for (const dir of builds)
  if (!fs.existsSync(path.join(dir, "index.html"))) fail("no page in " + dir);

// ---- The one-quad page: as little as a WebGL page can draw a frame with ----------------------
const quadDir = fs.mkdtempSync(path.join(os.tmpdir(), "twirl-quad-"));
process.on("exit", () => fs.rmSync(quadDir, { recursive: true, force: true }));
fs.writeFileSync(path.join(quadDir, "index.html"), `<!doctype html>
<meta name="viewport" content="width=device-width, initial-scale=1"><link rel="icon" href="data:,">
<style>html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
canvas { position: fixed; left: 0; top: 0; width: 100vw; height: 100vh; display: block; }</style>
<canvas id="c"></canvas>
<script>
const c = document.getElementById("c");
c.width = Math.round(innerWidth * devicePixelRatio);
c.height = Math.round(innerHeight * devicePixelRatio);
const gl = c.getContext("webgl", { alpha: false, antialias: false });
const shader = (type, src) => { const s = gl.createShader(type); gl.shaderSource(s, src); gl.compileShader(s); return s; };
const p = gl.createProgram();
gl.attachShader(p, shader(gl.VERTEX_SHADER,
  "attribute vec2 a; varying vec2 t; void main() { t = a * 0.5 + 0.5; gl_Position = vec4(a, 0.0, 1.0); }"));
gl.attachShader(p, shader(gl.FRAGMENT_SHADER,
  "precision mediump float; varying vec2 t; uniform sampler2D s; void main() { gl_FragColor = texture2D(s, t); }"));
gl.linkProgram(p);
gl.useProgram(p);
gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
gl.enableVertexAttribArray(0);
gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
const n = 256, texels = new Uint8Array(n * n * 4);
for (let i = 0; i < n * n; ++i) texels.set([i % n, (i / n) | 0, 128, 255], i * 4);
gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, n, n, 0, gl.RGBA, gl.UNSIGNED_BYTE, texels);
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
(function frame() {
  gl.clearColor(0.1, 0.1, 0.2, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  requestAnimationFrame(frame);
})();
</script>
`);
// Every file the server sends whole, by path: a first visit is to download each once.
const fetched = new Map();
const servers = [];
// Each visit of a build gets a server of its own, so a fresh origin: no saves, no service worker
// and no cache of an earlier visit. Only the first build's first visit counts what it fetched.
async function origin(dir, counted) {
  const { server, origin } = await serve(dir, { "quad/": quadDir },
                                         counted ? (rel) => fetched.set(rel, (fetched.get(rel) || 0) + 1) : null);
  servers.push(server);
  return origin;
}
const { context, close } = await launch();
// The same frame counter on both pages: one animation-frame callback a frame.
await context.addInitScript(() => {
  window.benchFrames = 0;
  const count = () => { window.benchFrames++; requestAnimationFrame(count); };
  requestAnimationFrame(count);
});

let finished = false;
async function finish(code) {
  if (finished) return;
  finished = true;
  await close();
  for (const s of servers) s.close();
  process.exit(code);
}
setTimeout(() => { console.error("FAIL: timed out"); finish(1); }, 300000 * builds.length);

// The main thread's busy time (CDP TaskDuration, wall time) per displayed frame over `ms`, while
// `during` runs (it is to keep going until its stop() is true); with the processor time the main
// thread had in it (ThreadTime: a main thread that waits on the GPU process has less of it than
// busy time) and the game's own frame as the page times it (its code and the WebGL calls it makes).
async function measure(page, cdp, ms, during) {
  const sample = async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    const task = metrics.find((m) => m.name === "TaskDuration").value;
    const cpu = metrics.find((m) => m.name === "ThreadTime").value;
    const [frames, game] = await page.evaluate(() =>
      [window.benchFrames, window.twirlFrames ? [window.twirlFrames.count, window.twirlFrames.totalMs] : null]);
    return { task, cpu, frames, game };
  };
  let stop = false;
  const a = await sample();
  const busy = during ? during(() => stop) : Promise.resolve();
  await new Promise((r) => setTimeout(r, ms));
  stop = true;
  const b = await sample();
  await busy;
  const frames = b.frames - a.frames;
  const game = a.game && b.game && b.game[0] > a.game[0] ? (b.game[1] - a.game[1]) / (b.game[0] - a.game[0]) : NaN;
  return { ms: frames > 0 ? ((b.task - a.task) * 1000) / frames : NaN,
           cpu: frames > 0 ? ((b.cpu - a.cpu) * 1000) / frames : NaN, fps: (frames * 1000) / ms, game };
}

// The phases of a visit of the game, in their order; the one-quad page's two, by the finger.
const phases = ["menu", "spinning", "spinning, the processor 4x slower", "the shop, its previews turning",
                "scrolling the shop by finger"];
const slowed = new Set(["spinning, the processor 4x slower"]);
const underFinger = new Set(["scrolling the shop by finger"]);
// Figures by build (its index; -1 the one-quad page) and phase, one per round.
const figures = new Map();
const note = (build, what, m) => {
  const key = build + "|" + what;
  if (!figures.has(key)) figures.set(key, []);
  figures.get(key).push(m);
};

try {
  const page = context.pages()[0] || (await context.newPage());
  const cdp = await context.newCDPSession(page);
  // Wall time of the main thread's tasks: a task that waits for the GPU process counts whole.
  await cdp.send("Performance.enable", { timeDomain: "timeTicks" });
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });

  const { touch } = await finger(context, page);
  // A finger dragging up and down the middle of the screen, 60 moves a second, until stopped.
  const drag = async (stopped) => {
    let y = 450, dy = 12;
    await touch("touchStart", [at(360, y)]);
    while (!stopped()) {
      if (y + dy > 950 || y + dy < 450) dy = -dy;
      y += dy;
      await touch("touchMove", [at(360, y)]);
      await page.waitForTimeout(16);
    }
    await touch("touchEnd", []);
  };
  // The one-quad page, alone and under the same finger as the shop (its touches cost the page's
  // main thread too).
  const quadOrigin = await origin(quadDir, false);
  const quad = async () => {
    await page.goto(quadOrigin + "/quad/index.html");
    await page.waitForFunction(() => window.benchFrames > 30, null, { timeout: 30000 });
    note(-1, "one-quad WebGL page", await measure(page, cdp, windowMs, null));
    note(-1, "one-quad WebGL page, a finger dragging", await measure(page, cdp, windowMs, drag));
  };

  // A visit of the game from an empty profile: the menu, a throw, the shop.
  let firstVisit = null;
  const visit = async (build) => {
    const counted = firstVisit === null && build === 0;
    if (counted) fetched.clear();
    await page.goto((await origin(builds[build], counted)) + "/index.html");
    const { tap, swipe } = await finger(context, page);
    await waitScene(page, "Menu");
    await page.waitForTimeout(1500);  // the menu's entrance settles
    note(build, "menu", await measure(page, cdp, windowMs));

    await tapButton(page, tap, "menuPageHandler.guestClick");
    await waitScene(page, "InGame");
    await page.waitForTimeout(1500);
    await swipe(550, 900, 550, 400, 6);  // a strong clockwise throw: it turns for many seconds
    await page.waitForTimeout(500);
    note(build, "spinning", await measure(page, cdp, windowMs));
    // A slow phone: the page's processor four times slower (its frames a second are the figure).
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
    note(build, "spinning, the processor 4x slower", await measure(page, cdp, windowMs));
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    // The throw coasts out and the result opens; collect, then open the shop.
    await waitButton(page, "ResultPage.collect");
    await tapButton(page, tap, "ResultPage.collect");
    await page.waitForTimeout(3000);
    await tapButton(page, tap, "upgradePage.open");
    await page.waitForTimeout(1500);
    note(build, "the shop, its previews turning", await measure(page, cdp, windowMs));
    // A finger drags the list up and down the whole time.
    note(build, "scrolling the shop by finger", await measure(page, cdp, windowMs, drag));
    if (errors.length) fail("console errors on the page:\n  " + errors.join("\n  "));
    if (counted) {
      // The service worker has kept its copy by now: a first visit is done.
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null ||
        navigator.serviceWorker.ready.then(() => true), null, { timeout: 30000 }).catch(() => {});
      await page.waitForTimeout(2000);
      firstVisit = new Map(fetched);
    }
  };

  // One build: the one-quad page before and after it. More: two rounds, the second in the
  // opposite order, the one-quad page before, between and after them.
  const order = builds.map((_, i) => i);
  await quad();
  for (const b of order) await visit(b);
  await quad();
  if (builds.length > 1) {
    for (const b of order.reverse()) await visit(b);
    await quad();
  }

  // ---- The table: each of the game's figures against the mean of the one-quad page's alike ---
  const mean = (ms) => ms.reduce((s, m) => s + m, 0) / ms.length;
  const range = (values, digits) => {
    const lo = Math.min(...values).toFixed(digits), hi = Math.max(...values).toFixed(digits);
    return lo === hi ? lo : `${lo} to ${hi}`;
  };
  const ref = (withFinger) =>
    mean(figures.get("-1|one-quad WebGL page" + (withFinger ? ", a finger dragging" : "")).map((m) => m.ms));
  const cells = (build, what) => {
    const runs = figures.get(build + "|" + what);
    const ms = runs.map((m) => m.ms), fps = runs.map((m) => m.fps);
    const ratio = build < 0 || slowed.has(what) ? "" : (mean(ms) / ref(underFinger.has(what))).toFixed(1) + "x";
    const game = runs.map((m) => m.game).filter((g) => !Number.isNaN(g));
    return [range(ms, 2), range(runs.map((m) => m.cpu), 2), game.length ? range(game, 2) : "", range(fps, 0), ratio];
  };
  const name = (b) => (builds.length > 1 ? ` (${path.relative(process.cwd(), builds[b]) || "."})` : "");
  console.log(`\nMain-thread time per frame (CDP TaskDuration / animation frames, ${windowMs / 1000} s each` +
              (builds.length > 1 ? `; two rounds of each build, the ratio of their mean` : "") +
              `; the ratio against the mean of the one-quad page's figures alike)\n`);
  console.log("| what |" + builds.map((_, b) => ` ms a frame${name(b)} | of it on the processor | the game's code | frames a second | against the one-quad page |`).join(""));
  console.log("|---|" + builds.map(() => "---|---|---|---|---|").join(""));
  for (const what of ["one-quad WebGL page", "one-quad WebGL page, a finger dragging"])
    console.log(`| ${what} | ${cells(-1, what).join(" | ")} |` + " | | | | |".repeat(builds.length - 1));
  for (const what of phases)
    console.log(`| ${what} |` + builds.map((_, b) => ` ${cells(b, what).join(" | ")} |`).join(""));

  // ---- The page's files ---------------------------------------------------------------------
  console.log(`\nThe page's files${name(0)} (gzip: level 9)\n`);
  console.log("| file | raw bytes | gzip bytes | downloaded on a first visit |");
  console.log("|---|---|---|---|");
  let raw = 0, packed = 0;
  const files = fs.readdirSync(root).filter((f) => fs.statSync(path.join(root, f)).isFile()).sort();
  for (const f of files) {
    const bytes = fs.readFileSync(path.join(root, f));
    const gz = zlib.gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    packed += gz;
    const times = firstVisit.get(f) || 0;
    console.log(`| ${f} | ${bytes.length.toLocaleString("en")} | ${gz.toLocaleString("en")} | ${times} |`);
  }
  console.log(`| all | ${raw.toLocaleString("en")} | ${packed.toLocaleString("en")} | |`);
  const twice = [...firstVisit].filter(([, n]) => n > 1);
  if (twice.length) console.log("\ndownloaded more than once: " + twice.map(([f, n]) => `${f} (${n})`).join(", "));
  await finish(0);
} catch (e) {
  console.error("FAIL: " + (e.stack || e));
  await finish(1);
}
