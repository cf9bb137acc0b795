// A new build replaces the one the service worker keeps, on the very next visit. A copy of the
// page is served from a folder of the test's own and visited once (the worker caches it); then the
// folder gets a new build (a new build id in the worker and the page, and marks at the end of
// shell.js and twirl.js). The next visit runs all of the new build at once, without reloading
// itself; once the player has left it, the new worker has taken over and dropped the old copy, and
// the new build starts with the network cut off.
// Usage: node update.test.mjs BUILD_WEB_DIR   (TWIRL_CHROMIUM names the browser)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fail, serve, launch, started, run, patience, waitFrames } from "./browser.mjs";

const source = path.resolve(process.argv[2] || "build/web");
if (!fs.existsSync(path.join(source, "index.html"))) fail("no page in " + source);
const root = fs.mkdtempSync(path.join(os.tmpdir(), "twirl-site-"));
process.on("exit", () => fs.rmSync(root, { recursive: true, force: true }));  // also after fail()
fs.cpSync(source, root, { recursive: true });
fs.writeFileSync(path.join(root, "elsewhere.html"), "<!doctype html><link rel=\"icon\" href=\"data:,\"><title>elsewhere</title>\n");

const buildOf = (html) => (/<meta name="twirl-build" content="([^"]*)">/.exec(html) || [])[1];
const oldBuild = buildOf(fs.readFileSync(path.join(root, "index.html"), "utf8"));
if (!oldBuild || !fs.readFileSync(path.join(root, "sw.js"), "utf8").includes(`"${oldBuild}"`))
  fail("the page and its worker do not carry the same build id");

const { server, origin } = await serve(root);
const { context, close } = await launch();
const errors = [];
async function cleanup() {
  await close();
  server.close();
}

// What the page in the tab runs: its build id, whether shell.js and twirl.js are the new ones,
// and the worker's caches.
const running = (page) => page.evaluate(async () => ({
  build: document.querySelector('meta[name="twirl-build"]').content,
  shell: window.newShell === true,
  engine: window.newEngine === true,
  caches: await caches.keys(),
}));

await run(300000, cleanup, async () => {
  const page = context.pages()[0] || (await context.newPage());
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(String(e)));
  let loads = 0;
  page.on("load", () => ++loads);

  // ---- The first visit: the worker installs and keeps the page -------------------------------
  await page.goto(origin + "/index.html");
  await started(page);
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: patience });
  const first = await running(page);
  if (first.build !== oldBuild) fail("the first visit runs build " + first.build);

  // ---- A new build is served --------------------------------------------------------------
  const newBuild = oldBuild + "n";
  for (const file of ["index.html", "sw.js"]) {
    const f = path.join(root, file);
    fs.writeFileSync(f, fs.readFileSync(f, "utf8").replaceAll(oldBuild, newBuild));
  }
  fs.appendFileSync(path.join(root, "shell.js"), "\nwindow.newShell = true;\n");
  fs.appendFileSync(path.join(root, "twirl.js"), "\nwindow.newEngine = true;\n");

  // ---- The next visit runs the new build, all of it ----------------------------------------
  loads = 0;
  await page.goto(origin + "/index.html");
  loads = 0;  // this visit's own load was counted before goto returned
  await started(page);
  await waitFrames(page, 90);  // a second and a half of play: it does not reload itself
  let now = await running(page);
  if (now.build !== newBuild || !now.shell || !now.engine)
    fail("the visit that meets a new build runs old files: " + JSON.stringify(now));
  if (loads > 0) fail(`the page on the new build reloaded itself ${loads} time(s)`);

  // ---- Once it is left, the new worker keeps only the new build ------------------------------
  // Chromium looks for a new worker when a page of the site opens, but while the game runs it
  // often gets to it only 15 to 60 s later; the player leaving lets it finish.
  await page.goto(origin + "/elsewhere.html");  // the player leaves for another page of the site
  const left = Date.now();
  let copies = [];
  for (const end = Date.now() + 30000; Date.now() < end;) {
    copies = await page.evaluate(() => caches.keys()).catch(() => []);
    if (copies.length === 1 && copies[0] === "twirl-" + newBuild) break;
    await page.waitForTimeout(200);
  }
  if (copies.length !== 1 || copies[0] !== "twirl-" + newBuild)
    fail("30 s after a visit that met a new build, the worker keeps: " + copies.join(", "));
  console.log(`the new worker had taken over ${((Date.now() - left) / 1000).toFixed(1)} s after the page was left`);

  // ---- Offline, the new build starts --------------------------------------------------------
  await context.setOffline(true);
  await page.goto(origin + "/index.html");
  await started(page);
  now = await running(page);
  if (now.build !== newBuild || !now.shell || !now.engine)
    fail("offline, the page starts another build: " + JSON.stringify(now));
  // A script run is the same page with a query: offline, it starts from the kept page too (and
  // says that its script cannot be read).
  const before = errors.length;
  await page.goto(origin + "/index.html?script=offline.twirl").catch((e) => fail("offline, a script run does not open: " + e));
  await page.waitForFunction(() => window.twirlResult !== undefined, null, { timeout: patience });
  const offlineRun = await page.evaluate(() => window.twirlResult);
  now = await running(page);
  await context.setOffline(false);
  if (now.build !== newBuild || offlineRun.status !== 2 || !/cannot read the script offline\.twirl/.test(offlineRun.errors))
    fail("offline, a script run ends otherwise: " + JSON.stringify({ now, offlineRun }));
  errors.length = before;  // the script's failed fetch and the runner's line about it

  if (errors.length) fail("console errors:\n  " + errors.join("\n  "));
});
