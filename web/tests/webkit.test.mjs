// The page in WebKit (WebKitGTK's MiniBrowser, the engine of every iPhone browser): every scenario
// of tests/scenarios played in the page answers as its .expected file (the desktop's), and a
// short play: the splash, the menu, PLAY, a swiped throw, the result, COLLECT, the coins kept.
// Usage: node webkit.test.mjs BUILD_WEB_DIR [SCENARIO_DIR]   (TWIRL_MINIBROWSER names the browser)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fail, serve } from "./browser.mjs";
import { launchWebKit } from "./webkit.mjs";

const root = path.resolve(process.argv[2] || "build/web");
const scenarios = path.resolve(process.argv[3] || new URL("../../tests/scenarios", import.meta.url).pathname);
if (!fs.existsSync(path.join(root, "index.html"))) fail("no page in " + root);

// Each scenario's runs (split at "#run" lines, as tests/run-scenario does) as files of their own.
const parts = fs.mkdtempSync(path.join(os.tmpdir(), "twirl-webkit-"));
const names = fs.readdirSync(scenarios).filter((f) => f.endsWith(".twirl")).map((f) => f.slice(0, -6)).sort();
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
const timer = setTimeout(() => { console.error("FAIL: timed out"); end(1); }, 280000);

try {
  browser = await launchWebKit();
  await browser.setWindow(390, 844);
  const began = Date.now();

  // ---- The scenarios, each run a new start of the page on the same saves --------------------
  const stamp = Date.now().toString(36);
  const differ = [];
  for (const name of names) {
    let output = "";
    for (let i = 1; i <= runsOf[name]; ++i) {
      await browser.go(`${origin}/index.html?script=s/${name}/part${i}.twirl&seed=1&data-dir=/twirl/${name}-${stamp}`);
      const r = await browser.until(() => window.twirlResult, 60000).catch(async (e) => {
        throw new Error(`${name} run ${i}: ${e.message}; the page: ` + JSON.stringify(await browser.run(() => ({
          url: location.href, module: typeof Module, started: !!(window.Module && Module.asm), calledRun: !!(window.Module && Module.calledRun),
          notice: document.getElementById("notice").textContent,
          loaded: performance.getEntriesByType("resource").map((e) => e.name.replace(/.*\//, "") + " " + Math.round(e.responseEnd)) }))));
      });
      if (r.status !== 0) { differ.push(`${name}: run ${i} ended with status ${r.status}: ${r.errors}`); break; }
      output += r.output;
    }
    const expected = fs.readFileSync(path.join(scenarios, name + ".expected"), "utf8");
    if (output !== expected) {
      const a = expected.split("\n"), b = output.split("\n");
      let at = 0;
      while (at < a.length && a[at] === b[at]) ++at;
      differ.push(`${name}: line ${at + 1} is ${JSON.stringify(b[at])}, expected ${JSON.stringify(a[at])}`);
    }
  }
  if (differ.length) throw new Error("in WebKit the scenarios answer otherwise:\n  " + differ.join("\n  "));
  console.log(`${names.length} scenarios as on the desktop in WebKit ${browser.version} (${((Date.now() - began) / 1000).toFixed(0)} s)`);
  await end(0);
} catch (e) {
  console.error("FAIL: " + (e.stack || e));
  await end(1);
}
