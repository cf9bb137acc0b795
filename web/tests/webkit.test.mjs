// The page in WebKit (WebKitGTK's MiniBrowser, the engine of every iPhone browser): every scenario
// of tests/scenarios played in the page answers as its .expected file (the desktop's), and a
// short play: the splash, the menu, PLAY, the spinner at rest drawn on the GPU as the processor
// draws it (meshes=cpu), a swiped throw, the result, COLLECT, the coins kept.
// Usage: node webkit.test.mjs BUILD_WEB_DIR [SCENARIO_DIR]   (TWIRL_MINIBROWSER names the browser)
// To hunt a rare fault: TWIRL_WEBKIT_ONLY=name,name plays only those scenarios (and no short play),
// TWIRL_WEBKIT_REPEAT=N plays them N times, each time on saves of its own.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fail, serve, patience, meanBrightness, differenceInside, spinnerMiddle, spinnersAgree, shownDifference } from "./browser.mjs";
import { launchWebKit } from "./webkit.mjs";

const root = path.resolve(process.argv[2] || "build/web");
const scenarios = path.resolve(process.argv[3] || new URL("../../tests/scenarios", import.meta.url).pathname);
if (!fs.existsSync(path.join(root, "index.html"))) fail("no page in " + root);

// Each scenario's runs (split at "#run" lines, as tests/run-scenario does) as files of their own.
const parts = fs.mkdtempSync(path.join(os.tmpdir(), "twirl-webkit-"));
const only = (process.env.TWIRL_WEBKIT_ONLY || "").split(",").filter(Boolean);
const repeat = Math.max(1, Number(process.env.TWIRL_WEBKIT_REPEAT) || 1);
const names = fs.readdirSync(scenarios).filter((f) => f.endsWith(".twirl")).map((f) => f.slice(0, -6))
  .filter((n) => !only.length || only.includes(n)).sort();
if (!names.length) fail("no scenario named " + only.join(", ") + " in " + scenarios);
const runsOf = {};
for (const name of names) {
  const runs = [[]];
  for (const line of fs.readFileSync(path.join(scenarios, name + ".twirl"), "utf8").split("\n")) {
    if (line.startsWith("#run")) runs.push([]);
    else runs[runs.length - 1].push(line);
  }
  fs.mkdirSync(path.join(parts, name));
  runs.forEach((lines, i) => fs.writeFileSync(path.join(parts, name, `part${i + 1}.twirl`), lines.join("\n")));
  runsOf[name] = runs.length;
}
fs.writeFileSync(path.join(parts, "coins.twirl"), "get STORECOINS\n");

const { server, origin } = await serve(root, { "s/": parts });
let browser = null;
let finished = false;
async function end(code) {
  if (finished) return;
  finished = true;
  if (browser) await browser.close();
  server.close();
  fs.rmSync(parts, { recursive: true, force: true });
  process.exit(code);
}
const timer = setTimeout(() => { console.error("FAIL: timed out"); end(1); }, 330000 * repeat);

const startBrowser = async () => {
  browser = await launchWebKit();
  await browser.setWindow(390, 844);
};
// WebKit's web process has crashed in JavaScriptCore, rarely, on a loaded machine; the driver then
// ends the session. The browser is started once more for such a crash, and what it was doing is
// done again from its start, on saves of its own (a new browser starts with no saves). A second
// crash fails the test.
let relaunches = 1;
async function inBrowser(what, step) {
  for (let attempt = 1; ; ++attempt) {
    try {
      return await step(attempt);
    } catch (e) {
      if (!e.lost || relaunches-- <= 0) throw e;
      console.warn(`NOTE: WebKit lost its session during ${what} (${e.message}); starting it again`);
      await browser.close();
      browser = null;
      await startBrowser();
    }
  }
}

try {
  await startBrowser();
  const began = Date.now();

  // ---- The scenarios, each run a new start of the page on the same saves --------------------
  const stamp = Date.now().toString(36);
  const differ = [];
  const told = new Set();
  for (let round = 1; round <= repeat; ++round) for (const name of names) await inBrowser(`the scenario ${name}`, async (attempt) => {
    let output = "";
    const saves = `/twirl/${name}-${stamp}` + (repeat > 1 ? `-${round}` : "") + (attempt > 1 ? `-${attempt}` : "");
    for (let i = 1; i <= runsOf[name]; ++i) {
      await browser.go(`${origin}/index.html?script=s/${name}/part${i}.twirl&seed=1&data-dir=${saves}`);
      const r = await browser.until(() => window.twirlResult, 60000).catch(async (e) => {
        if (e.lost) throw e;
        throw new Error(`${name} run ${i}: ${e.message}; the page: ` + JSON.stringify(await browser.run(() => ({
          url: location.href, module: typeof Module, started: !!(window.Module && Module.asm), calledRun: !!(window.Module && Module.calledRun),
          notice: document.getElementById("notice").textContent,
          loaded: performance.getEntriesByType("resource").map((e) => e.name.replace(/.*\//, "") + " " + Math.round(e.responseEnd)) }))));
      });
      // What the store logged of its troubles (a start tried twice, a save that failed) is shown
      // also where the scenario's answers do not print the log.
      const troubles = await browser.run((dir) => {
        try {
          return Module.FS.readFile(dir + "/twirl.log", { encoding: "utf8" }).split("\n")
            .filter((l) => / (warning|error): progress store /.test(l));
        } catch (e) { return []; }
      }, saves);
      for (const line of troubles) {
        if (told.has(line)) continue;
        told.add(line);
        console.warn(`NOTE: ${name} run ${i}: ${line}`);
      }
      if (r.status !== 0) { differ.push(`${name}: run ${i} ended with status ${r.status}: ${r.errors}`); break; }
      output += r.output;
    }
    // A start the store had to try twice (once seen in WebKit, cause unknown) came out right: its
    // warning was shown above, and the answers are compared without it.
    output = output.split("\n").filter((l) => !/^log warning: progress store .*; trying once more$/.test(l)).join("\n");
    const expected = fs.readFileSync(path.join(scenarios, name + ".expected"), "utf8");
    if (output !== expected) {
      const a = expected.split("\n"), b = output.split("\n");
      let at = 0;
      while (at < a.length && a[at] === b[at]) ++at;
      differ.push(`${name}` + (repeat > 1 ? ` (round ${round})` : "") +
                  `: line ${at + 1} is ${JSON.stringify(b[at])}, expected ${JSON.stringify(a[at])}`);
    }
  });
  if (differ.length) throw new Error("in WebKit the scenarios answer otherwise:\n  " + differ.join("\n  "));
  console.log(`${names.length} scenarios` + (repeat > 1 ? ` ${repeat} times` : "") +
              ` as on the desktop in WebKit ${browser.version} (${((Date.now() - began) / 1000).toFixed(0)} s)`);
  if (only.length) await end(0);

  // ---- A short play with the mouse: the splash, the menu, PLAY, a throw, COLLECT --------------
  const waitScene = (name) => browser.until((n) => window.twirlState && window.twirlState.scene === n, patience, name)
    .catch(async () => { throw new Error(`the scene ${name} did not come up (${JSON.stringify(await browser.run(() => window.twirlState))})`); });
  const waitButton = (name) => browser.until((n) => {
    const b = window.Module && Module.twirlButton && Module.twirlButton(n);
    return b && b.shown && b.hit && b.resting ? b : null;
  }, patience, name).catch(async () => {
    throw new Error(`the button ${name} did not come to rest where the pointer reaches it ` +
                    JSON.stringify(await browser.run((n) => window.Module && Module.twirlButton && Module.twirlButton(n), name)));
  });
  // The game's screen (720 x 1280, origin bottom-left) letterboxed in the window's CSS pixels.
  const toCss = (x, y) => browser.run((x, y) => {
    const s = Math.min(innerWidth / 720, innerHeight / 1280);
    return { x: Math.round((innerWidth - 720 * s) / 2 + x * s), y: Math.round((innerHeight - 1280 * s) / 2 + (1280 - y) * s) };
  }, x, y);
  const mouse = (steps) => browser.actions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: steps }]);
  const move = (p, duration = 0) => ({ type: "pointerMove", duration, origin: "viewport", x: p.x, y: p.y });
  async function click(name) {
    const b = await waitButton(name);
    const p = await toCss(b.x, b.y);
    await mouse([move(p), { type: "pointerDown", button: 0 }, { type: "pause", duration: 50 }, { type: "pointerUp", button: 0 }]);
  }
  async function swipe(x1, y1, x2, y2, steps) {
    const path = [];
    for (let i = 0; i <= steps; ++i) path.push(await toCss(x1 + ((x2 - x1) * i) / steps, y1 + ((y2 - y1) * i) / steps));
    await mouse([move(path[0]), { type: "pointerDown", button: 0 }, ...path.slice(1).map((p) => move(p, 16)),
                 { type: "pointerUp", button: 0 }]);
  }
  const label = (name) => browser.run((n) => Module.twirlButton(n).text, name);

  // The spinner at rest with its meshes drawn by the processor (the desktop's way), to hold the
  // GPU's against below.
  const view = await browser.run(() => ({ width: innerWidth, height: innerHeight }));
  const restingSpinner = async () => {
    await waitButton("gamePlayHandler.button3DClick");  // the game's screen is in place
    await new Promise((resolve) => setTimeout(resolve, 1500));
    return browser.screenshot();
  };
  await inBrowser("the short play", async () => {
    await browser.go(origin + "/index.html?meshes=cpu");
    await waitScene("Menu");
    await click("menuPageHandler.guestClick");
    await waitScene("InGame");
    const onCpu = await restingSpinner();

    await browser.go(origin + "/index.html");
    await browser.until(() => window.twirlFrames && window.twirlFrames.count > 5, patience);
    if (!(await browser.run(() => Module.twirlMeshesOnGpu))) throw new Error("WebKit's page draws its meshes on the processor");
    if (await browser.run(() => !document.getElementById("loading").hidden)) throw new Error("the loading picture covers the splash");
    const splash = meanBrightness(await browser.screenshot());
    if (!(splash > 0.04)) throw new Error(`the splash is black in WebKit (mean brightness ${splash.toFixed(3)})`);
    await waitScene("Menu");
    await click("menuPageHandler.guestClick");  // PLAY
    await waitScene("InGame");
    const d = differenceInside(await restingSpinner(), onCpu, spinnerMiddle, view);
    if (!spinnersAgree(d))
      throw new Error(`in WebKit the spinner drawn on the GPU does not look as the processor draws it (${shownDifference(d)})`);
    await swipe(550, 900, 550, 400, 6);  // a clockwise throw down the right half
    await waitButton("ResultPage.collect");
    const spins = Number(await label("ResultPage.currentSpinsTxt"));
    if (!(spins > 0)) throw new Error("the throw counted " + spins + " spins");
    await click("ResultPage.collect");
    await browser.until((n) => Number(Module.twirlButton("gamePlayHandler.coinsTxt").text) === n, patience, spins)
      .catch(async () => { throw new Error(`after COLLECT of ${spins} spins the counter shows ${await label("gamePlayHandler.coinsTxt")}`); });
    const ingame = meanBrightness(await browser.screenshot());
    if (!(ingame > 0.04)) throw new Error(`the game scene is black in WebKit (mean brightness ${ingame.toFixed(3)})`);
    // The coins are kept: the next page on the same saves reads them.
    await browser.go(origin + "/index.html?script=s/coins.twirl&data-dir=/twirl");
    const kept = await browser.until(() => window.twirlResult, patience);
    if (kept.status !== 0 || kept.output !== `STORECOINS = ${spins}\n`)
      throw new Error(`after a throw of ${spins} spins the saves hold: ${JSON.stringify(kept)}`);
    console.log(`a throw of ${spins} spins played, collected and kept (splash brightness ${splash.toFixed(3)}, game ${ingame.toFixed(3)}; ` +
                `the spinner on the GPU against the processor's: ${shownDifference(d)})`);
  });
  await end(0);
} catch (e) {
  console.error("FAIL: " + (e.stack || e));
  await end(1);
}
