// The page in Debian's headless Chromium, as a player on a phone meets it: the splash, PLAY, a
// throw swiped with a finger, the result, COLLECT; then a reload keeps the coins (read by a
// runner script in the page), and with the network cut off the page still starts (its service
// worker). SHARE on the result page downloads the card or hands it to a share sheet. Any error on the page's console fails the test. Prints the page's budgets.
// Usage: node page.test.mjs BUILD_WEB_DIR   (TWIRL_CHROMIUM names the browser; default: chromium
// on PATH; TWIRL_SCREENSHOT=FILE also saves the menu as a PNG)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { fail, serve, launch, viewport, finger, patience, waitScene, waitFrames, waitButton, tapButton } from "./browser.mjs";

const root = path.resolve(process.argv[2] || "build/web");
if (!fs.existsSync(path.join(root, "index.html"))) fail("no page in " + root);

// ---- A plain static server: the page's folder, and the test's scripts under probe/ -----------
const probeDir = fs.mkdtempSync(path.join(os.tmpdir(), "twirl-probe-"));
fs.writeFileSync(path.join(probeDir, "coins.twirl"), "get STORECOINS\nget TotalSpins\n");
fs.writeFileSync(path.join(probeDir, "bad.twirl"), "start InGame\nfly 3\n");
const { server, origin } = await serve(root, { "probe/": probeDir });

// ---- The browser -----------------------------------------------------------------------------
const { context, close } = await launch();
const errors = [];
let done = false;
async function finish(code) {
  if (done) return;
  done = true;
  await close();
  server.close();
  fs.rmSync(probeDir, { recursive: true, force: true });
  process.exit(code);
}
const timer = setTimeout(() => { console.error("FAIL: timed out"); finish(1); }, 600000);
const page = context.pages()[0] || (await context.newPage());
page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
page.on("pageerror", (e) => errors.push(String(e)));
const check = (what) => { if (errors.length) { console.error("FAIL: " + what + ": console errors:\n  " + errors.join("\n  ")); finish(1); throw new Error("stop"); } };

const { tap, swipe } = await finger(context, page);
const frames = () => page.evaluate(() => window.twirlFrames);
const marks = [];  // when each step of the play began, on the page's clock
const mark = async (what) => marks.push(what + " " + Math.round(await page.evaluate(() => performance.now())));
async function started() {
  await page.waitForFunction(() => window.twirlFrames && window.twirlFrames.count > 5, null, { timeout: patience });
}
const press = (name) => tapButton(page, tap, name);

try {
  // ---- First visit: splash, menu, PLAY, a throw, the result, COLLECT -------------------------
  await page.goto(origin + "/index.html");
  await started();
  const firstFrameMs = (await frames()).first;
  // The canvas has the screen's device pixels, and follows a turn of the phone.
  const canvasSize = () => page.evaluate(() => {
    const c = document.getElementById("canvas");
    return [c.width, c.height, Math.round(innerWidth * devicePixelRatio), Math.round(innerHeight * devicePixelRatio)];
  });
  // The canvas follows within a few frames of the page's.
  const sharp = async (when) => {
    await page.waitForFunction(() => {
      const c = document.getElementById("canvas");
      return c.width === Math.round(innerWidth * devicePixelRatio) && c.height === Math.round(innerHeight * devicePixelRatio);
    }, null, { timeout: patience }).catch(async () => {
      const [w, h, dw, dh] = await canvasSize();
      fail(`${when}: the canvas is ${w} x ${h}, the screen ${dw} x ${dh} device pixels`);
    });
  };
  await sharp("portrait");
  await page.setViewportSize({ width: viewport.height, height: viewport.width });
  await sharp("landscape");
  await page.setViewportSize(viewport);
  await sharp("portrait again");
  // The splash gives way to the menu, whose buttons spring into place.
  await waitScene(page, "Menu");
  for (const b of ["guestClick", "RateClick", "FShareClick", "TwitterClick"]) await waitButton(page, "menuPageHandler." + b);
  if (process.env.TWIRL_SCREENSHOT) await page.screenshot({ path: process.env.TWIRL_SCREENSHOT });
  // RATE opens the store's page in a new tab (never fetched here).
  let opened = "";
  await context.route("https://store.invalid/**", (route) => {
    opened = route.request().url();
    route.abort();
  });
  const [tab] = await Promise.all([context.waitForEvent("page", { timeout: patience }), press("menuPageHandler.RateClick")]);
  await tab.waitForLoadState().catch(() => {});
  if (!opened.startsWith("https://store.invalid/store/apps/details?id=")) fail("RATE opened " + (opened || tab.url()));
  await tab.close();
  // The desktop's keys change nothing a player would miss here: Esc (on the menu the desktop
  // quits; the page stays), F11 (fullscreen), F12 (a screenshot); PLAY still works after them.
  for (const key of ["Escape", "F11", "F12"]) await page.keyboard.press(key);
  await waitFrames(page, 10);  // the game has had them
  if ((await page.evaluate(() => window.twirlState.scene)) !== "Menu") fail("a key took the page off the menu");
  await mark("play");
  await press("menuPageHandler.guestClick");  // PLAY
  await waitScene(page, "InGame");
  await waitButton(page, "gamePlayHandler.button3DClick");  // the game's screen is in place
  await mark("throw");
  await swipe(550, 900, 550, 400, 6);  // a clockwise throw down the right half
  // It coasts to a stop and the result page opens.
  await waitButton(page, "ResultPage.shareClick");
  const spins = (await page.evaluate(() => Module.twirlButton("ResultPage.currentSpinsTxt"))).text;
  if (!(Number(spins) > 0)) fail("the swiped throw counted " + JSON.stringify(spins) + " spins");

  // ---- SHARE on the result page: what the browser really did, and the game's notice saying so --
  const shareText = /^I spun my spinner \d+ times? in one throw in Twirl! My best is \d+\.$/;
  const sharedNotice = async (headline) => {
    await page.waitForFunction((h) => Module.twirlNotice === h, headline, { timeout: patience })
      .catch(async () => fail(`after SHARE the game says ${JSON.stringify(await page.evaluate(() => Module.twirlNotice))}, not ${JSON.stringify(headline)}`));
    return page.evaluate(() => Module.twirlNoticeDetail);
  };
  const isPng = (bytes) => bytes.length > 24 && bytes.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10])) &&
    bytes.readUInt32BE(16) > 0 && bytes.readUInt32BE(20) > 0;
  const tapShare = async () => {
    await page.evaluate(() => { Module.twirlNotice = ""; });
    await press("ResultPage.shareClick");
  };
  // This Chromium has no share sheet for files: the card is downloaded, the text copied.
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin });
  const [download] = await Promise.all([page.waitForEvent("download", { timeout: patience }), tapShare()]);
  if (!/^twirl-card-\d{8}-\d{6}Z\.png$/.test(download.suggestedFilename()))
    fail("the card downloads as " + download.suggestedFilename());
  const card = fs.readFileSync(await download.path());
  if (!isPng(card)) fail("the downloaded card is not a PNG (" + card.length + " bytes)");
  let detail = await sharedNotice("Card downloaded");
  if (detail !== "Text copied.") fail("after the download the game says " + JSON.stringify(detail));
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  if (!shareText.test(copied)) fail("the clipboard holds " + JSON.stringify(copied));
  // A clipboard the browser refuses: the game does not claim the text was copied.
  await page.evaluate(() => {
    navigator.clipboard.writeText = () => Promise.reject(new DOMException("refused", "NotAllowedError"));
  });
  await Promise.all([page.waitForEvent("download", { timeout: patience }), tapShare()]);
  detail = await sharedNotice("Card downloaded");
  if (detail !== "The text could not be copied.") fail("with the clipboard refused the game says " + JSON.stringify(detail));
  // A browser with a share sheet that takes files (a phone's): the card and the text go there,
  // from within the tap's user activation, and nothing is downloaded.
  await page.evaluate(() => {
    window.sheetGot = null;
    navigator.canShare = (data) => !!data && Array.isArray(data.files);
    navigator.share = async (data) => {
      if (!navigator.userActivation.isActive) throw new DOMException("no user gesture", "NotAllowedError");
      const f = data.files[0];
      window.sheetGot = { name: f.name, type: f.type, bytes: Array.from(new Uint8Array(await f.arrayBuffer())), text: data.text };
    };
  });
  let downloads = 0;
  const countDownload = () => downloads++;
  page.on("download", countDownload);
  await tapShare();
  await sharedNotice("Shared");
  const got = await page.evaluate(() => window.sheetGot);
  if (!got || got.type !== "image/png" || !isPng(Buffer.from(got.bytes)) || !shareText.test(got.text))
    fail("the share sheet got " + JSON.stringify(got && { name: got.name, type: got.type, size: got.bytes.length, text: got.text }));
  if (downloads) fail("sharing through the sheet also downloaded the card");
  // The player closes the sheet: nothing was shared, and the game claims nothing (once the
  // last notice has gone).
  await page.waitForFunction(() => window.twirlState.notice === "", null, { timeout: patience });
  await page.evaluate(() => { navigator.share = async () => { throw new DOMException("closed", "AbortError"); }; });
  const told = await page.evaluate(() => Module.twirlNoticeTold || 0);
  await tapShare();
  await page.waitForFunction((n) => (Module.twirlNoticeTold || 0) > n, told, { timeout: patience });  // the game has the outcome
  await waitFrames(page, 10);
  const afterClose = await page.evaluate(() => Module.twirlNotice + window.twirlState.notice);
  if (afterClose !== "" || downloads) fail(`after the sheet was closed: notice ${JSON.stringify(afterClose)}, ${downloads} downloads`);
  // The browser turns the sheet down: the card is downloaded instead, and the game says so.
  await page.evaluate(() => { navigator.share = async () => { throw new DOMException("refused", "NotAllowedError"); }; });
  await Promise.all([page.waitForEvent("download", { timeout: patience }), tapShare()]);
  await sharedNotice("Card downloaded");
  page.off("download", countDownload);
  await page.evaluate(() => { delete navigator.share; delete navigator.canShare; });
  check("sharing");
  await mark("collect");
  const coinsShown = async () => (await page.evaluate(() => Module.twirlButton("gamePlayHandler.coinsTxt"))).text;
  const coinsBefore = await coinsShown();
  const collectedAt = Date.now();
  await press("ResultPage.collect");
  // The coins fly and are paid: the counter moves.
  await page.waitForFunction((c) => Module.twirlButton("gamePlayHandler.coinsTxt").text !== c, coinsBefore, { timeout: patience })
    .catch(async () => fail("the coins counter stayed at " + coinsBefore + " after COLLECT: " + JSON.stringify(await page.evaluate(() => ({
      state: window.twirlState, spins: Module.twirlButton("ResultPage.currentSpinsTxt"), collect: Module.twirlButton("ResultPage.collect") })))));
  check("playing");
  const played = await frames();

  // The collected coins reach IndexedDB while the game still runs (the tab has not been left).
  const peek = await context.newPage();
  await peek.goto(origin + "/probe/coins.twirl");  // any page of the site: same storage
  const savedTimes = () => peek.evaluate(() => new Promise((resolve) => {
    const req = indexedDB.open("/twirl");
    req.onerror = () => resolve([]);
    req.onsuccess = () => {
      const db = req.result;
      if (!db.objectStoreNames.contains("FILE_DATA")) return resolve([]);
      const all = db.transaction("FILE_DATA").objectStore("FILE_DATA").getAll();
      all.onsuccess = () => resolve(all.result.filter((e) => e.contents)
                                        .map((e) => [e.timestamp instanceof Date ? +e.timestamp : +new Date(e.timestamp)]));
      all.onerror = () => resolve([]);
    };
  }));
  let written = [];
  for (const end = Date.now() + patience; Date.now() < end && !written.some(([t]) => t >= collectedAt);) {
    written = await savedTimes();
    await peek.waitForTimeout(100);
  }
  await peek.close();
  if (!written.some(([t]) => t >= collectedAt))
    fail("no save reached IndexedDB after the coins were collected (while the game ran)");

  // ---- A second tab on the same saves does not start (the two would overwrite each other) -----
  const second = await context.newPage();
  await second.goto(origin + "/index.html");
  await second.waitForFunction(() => !document.getElementById("notice").hidden, null, { timeout: patience })
    .catch(() => fail("a second tab started a second game on the same saves"));
  if (await second.evaluate(() => window.twirlFrames.count > 0)) fail("the second tab runs a game");
  await second.close();

  // ---- The coins are kept: reload, then read them with a script in the page ------------------
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await page.reload();
  await started();
  await page.goto(origin + "/index.html?script=probe/coins.twirl&data-dir=/twirl");
  await page.waitForFunction(() => window.twirlResult !== undefined, null, { timeout: patience });
  const result = await page.evaluate(() => window.twirlResult);
  const coins = Number((/STORECOINS = (\d+)/.exec(result.output) || [])[1] || 0);
  if (result.status !== 0) fail("the coin script ended with status " + result.status + ": " + result.errors);
  if (!(coins > 0)) fail("no coins kept after a collected throw and a reload:\n" + result.output);

  // ---- No network: the page starts from its service worker's copy ----------------------------
  await context.setOffline(true);
  await page.goto(origin + "/index.html");
  await started();
  await context.setOffline(false);
  check("offline start");

  // ---- Scripts in the page answer as the desktop's runner does ---------------------------------
  const scripts = [
    // query, status, what the output holds, what the error line says
    ["script=probe/coins.twirl", 0, /^STORECOINS absent\nTotalSpins absent\n$/, /^$/],  // memory store
    ["script=probe/missing.twirl", 2, /^$/, /^twirl: cannot read the script probe\/missing\.twirl\n$/],
    ["script=https://example.invalid/x.twirl", 2, /^$/, /^twirl: cannot read the script /],
    ["script=probe/bad.twirl", 2, /^$/, /^probe\/bad\.twirl:2: .+\n$/],
    ["script=probe/coins.twirl&data-dir=/home/web_user", 2, /^$/, /--data-dir must be \/twirl/],
  ];
  const expectedErrors = errors.length;
  for (const [query, status, out, err] of scripts) {
    await page.goto(origin + "/index.html?" + query);
    await page.waitForFunction(() => window.twirlResult !== undefined, null, { timeout: patience });
    const r = await page.evaluate(() => window.twirlResult);
    if (r.status !== status || !out.test(r.output) || !err.test(r.errors))
      fail(`?${query}: status ${r.status}, output ${JSON.stringify(r.output)}, errors ${JSON.stringify(r.errors)}`);
  }
  errors.length = expectedErrors;  // those scripts' error lines are meant

  // ---- Storage refused: the game plays on and says so ------------------------------------------
  const refusing = await context.newPage();
  refusing.on("pageerror", (e) => errors.push(String(e)));
  await refusing.addInitScript(() => {
    indexedDB.open = function () {
      const req = { error: new DOMException("storage refused", "InvalidStateError") };
      setTimeout(() => req.onerror && req.onerror.call(req, { preventDefault() {} }), 0);
      return req;
    };
  });
  await refusing.goto(origin + "/index.html");
  await refusing.waitForFunction(() => window.twirlFrames && window.twirlFrames.count > 30, null, { timeout: patience });
  const notice = await refusing.evaluate(() => Module.twirlNotice);
  if (notice !== "Progress will not be kept")
    fail("the game shows no notice when the browser refuses storage: " + JSON.stringify(notice));
  await refusing.close();
  check("storage refused");

  // ---- Budgets (reported, not asserted) ------------------------------------------------------
  let gz = 0;
  for (const f of fs.readdirSync(root)) gz += zlib.gzipSync(fs.readFileSync(path.join(root, f)), { level: 9 }).length;
  console.log(`coins kept after reload: ${coins} (${result.output.trim().replace(/\n/g, ", ")})`);
  console.log(`download, gzip-compressed: ${(gz / 1048576).toFixed(2)} MB (budget 3 MB)`);
  console.log(`splash's first frame: ${firstFrameMs.toFixed(0)} ms after the page began loading (budget 1000 ms)`);
  console.log(`frames after the first: ${played.count - 1}, slowest ${played.maxAfterFirst.toFixed(1)} ms, ` +
              `${played.over50} over 50 ms (budget: none over 50 ms)` +
              (played.slow.length ? ": " + played.slow.map((f) => `${f.ms} ms at ${f.at}`).join(", ") +
               " (steps began: " + marks.join(", ") + ")" : ""));
  console.log(`wasm heap: ${(played.heapBytes / 1048576).toFixed(0)} MB (budget 64 MB)`);
  console.log("PASS");
  clearTimeout(timer);
  await finish(0);
} catch (e) {
  if (e.message !== "stop") { console.error("FAIL: " + (e.stack || e)); await finish(1); }
}
