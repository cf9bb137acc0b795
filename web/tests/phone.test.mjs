// The page as a phone player expects it, in Debian's headless Chromium: a tap leaves no button
// highlighted (the mouse keeps its hover), a phone turned sideways is asked to turn back while a
// desktop window of any shape keeps the game, the page's own controls are a fingertip wide, the
// menu offers installation only where the browser does, counted spins vibrate with the sound on
// and not with it off, and the address's values: a player's page starts whatever it carries, a
// script run with a bad value ends with the desktop's one error line and status 2.
// Usage: node phone.test.mjs BUILD_WEB_DIR   (TWIRL_CHROMIUM names the browser)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fail, serve, launch, viewport, finger, run, patience, at, waitScene, waitFrames, waitButton, tapButton,
         decodePng } from "./browser.mjs";

const root = path.resolve(process.argv[2] || "build/web");
if (!fs.existsSync(path.join(root, "index.html"))) fail("no page in " + root);

const probeDir = fs.mkdtempSync(path.join(os.tmpdir(), "twirl-phone-"));
fs.writeFileSync(path.join(probeDir, "coins.twirl"), "get STORECOINS\n");
const { server, origin } = await serve(root, { "probe/": probeDir });
const phone = await launch();
const desktop = await launch([], { isMobile: false, hasTouch: false, deviceScaleFactor: 1 });
async function cleanup() {
  await phone.close();
  await desktop.close();
  server.close();
  fs.rmSync(probeDir, { recursive: true, force: true });
}

// How blue the middle of a button looks (mean blue minus red): its hover picture is blue, its
// resting one grey. `toCss` maps the game's screen to the page's CSS pixels.
async function blueness(page, name, toCss = at, scale = viewport.width / 720) {
  const b = await waitButton(page, name);
  const c = toCss(b.x, b.y);
  const clip = { x: c.x - b.w * scale * 0.3, y: c.y - b.h * scale * 0.2, width: b.w * scale * 0.6, height: b.h * scale * 0.4 };
  const { pixels } = decodePng(await page.screenshot({ clip }));
  let sum = 0;
  for (let i = 0; i < pixels.length; i += 4) sum += pixels[i + 2] - pixels[i];
  return sum / (pixels.length / 4);
}

// One console: every error and warning of a page, by kind.
function listen(page) {
  const heard = { error: [], warning: [] };
  page.on("console", (m) => { if (heard[m.type()]) heard[m.type()].push(m.text()); });
  page.on("pageerror", (e) => heard.error.push(String(e)));
  return heard;
}

const turnShown = (page) => page.evaluate(() => {
  const t = document.getElementById("turn");
  const r = t.getBoundingClientRect();
  const top = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
  return getComputedStyle(t).display !== "none" && r.width >= innerWidth && r.height >= innerHeight &&
         t.contains(top);
});

const box = (page, id) => page.evaluate((i) => {
  const e = document.getElementById(i);
  const r = e.getBoundingClientRect();
  return { shown: !e.hidden && r.width > 0, x: r.x + r.width / 2, y: r.y + r.height / 2, w: r.width, h: r.height };
}, id);

await run(340000, cleanup, async () => {
  // ---- A player's page ignores what it cannot use, with one warning, and starts -------------
  const page = phone.context.pages()[0] || (await phone.context.newPage());
  await page.addInitScript(() => {
    window.vibrations = [];
    navigator.vibrate = (pattern) => { window.vibrations.push(pattern); return true; };
    // The browser's own offers to install are kept from the page: the test makes its own.
    window.addEventListener("beforeinstallprompt", (e) => {
      if (!e.fromTest) {
        window.realOffers = (window.realOffers || 0) + 1;
        e.stopImmediatePropagation();
      }
    }, true);
  });
  const heard = listen(page);
  await page.goto(origin + "/index.html?data-dir=/etc&seed=-1");
  await waitScene(page, "Menu", 30);
  const ignoring = heard.warning.filter((w) => w.startsWith("twirl:"));
  if (ignoring.length !== 1 || !/ignoring .*data-dir=\/etc/.test(ignoring[0]) || !/seed=-1/.test(ignoring[0]))
    fail("a player's page with values it cannot use warns " + JSON.stringify(ignoring));
  if (heard.error.length) fail("a player's page with values it cannot use: errors " + JSON.stringify(heard.error));

  // ---- The page's own controls are a fingertip wide; install only when the browser offers -----
  const { tap, swipe, touch } = await finger(phone.context, page);
  const full = await box(page, "fullscreen");
  if (!full.shown || full.w < 44 || full.h < 44) fail("the fullscreen button is " + JSON.stringify(full));
  if ((await box(page, "install")).shown) fail("an install control with no offer from the browser");
  const offer = () => page.evaluate(() => {
    const e = new Event("beforeinstallprompt", { cancelable: true });
    e.fromTest = true;
    e.prompt = () => { window.prompted = (window.prompted || 0) + 1; return Promise.resolve(); };
    e.userChoice = Promise.resolve({ outcome: "accepted", platform: "web" });
    window.dispatchEvent(e);
    return e.defaultPrevented;
  });
  if (!(await offer())) fail("the browser's own install bar was not held back for the menu's control");
  const install = await box(page, "install");
  if (!install.shown || install.w < 44 || install.h < 44) fail("the install control is " + JSON.stringify(install));
  await touch("touchStart", [{ x: install.x, y: install.y }]);
  await waitFrames(page, 1);
  await touch("touchEnd", []);
  await page.waitForFunction(() => window.prompted === 1, null, { timeout: patience });
  if ((await box(page, "install")).shown) fail("the install control stays after it was used");
  await offer();
  if (!(await box(page, "install")).shown) fail("a new offer shows no install control");
  await page.evaluate(() => window.dispatchEvent(new Event("appinstalled")));
  if ((await box(page, "install")).shown) fail("the install control stays once the game is installed");

  // ---- A tap leaves no hover behind ----------------------------------------------------------
  const resting = await blueness(page, "menuPageHandler.soundToggleClick");
  for (let i = 0; i < 2; ++i) {  // twice: back to SOUND ON
    await tapButton(page, tap, "menuPageHandler.soundToggleClick");
    await waitFrames(page, 10);
  }
  const afterTaps = await blueness(page, "menuPageHandler.soundToggleClick");
  const hoverGap = 30;  // the hover picture is far bluer than this
  if (Math.abs(afterTaps - resting) > hoverGap / 2) fail(`SOUND looks hovered after the taps (${resting} at rest, ${afterTaps} after)`);

  // ---- Sideways: the phone is asked to turn back ----------------------------------------------
  if (await turnShown(page)) fail("the turn-your-phone picture shows upright");
  await page.setViewportSize({ width: viewport.height, height: viewport.width });
  await page.waitForFunction(() => matchMedia("(orientation: landscape)").matches, null, { timeout: patience });
  if (!(await turnShown(page))) fail("a phone in landscape shows no turn-your-phone picture over the page");
  await page.setViewportSize(viewport);
  await page.waitForFunction(() => matchMedia("(orientation: portrait)").matches, null, { timeout: patience });
  if (await turnShown(page)) fail("the turn-your-phone picture stays once the phone is upright");

  // ---- Counted spins vibrate with SOUND ON, not with SOUND OFF -------------------------------
  const throwAndCount = async () => {
    await tapButton(page, tap, "menuPageHandler.guestClick");
    await waitScene(page, "InGame", 60);
    await page.evaluate(() => { window.vibrations = []; });
    await swipe(550, 900, 550, 400, 6);
    await waitButton(page, "ResultPage.homeClick");
    const spins = Number((await page.evaluate(() => Module.twirlButton("gamePlayHandler.spinsTxt"))).text);
    const calls = await page.evaluate(() => window.vibrations);
    await tapButton(page, tap, "ResultPage.homeClick");
    await waitScene(page, "Menu", 30);
    return { spins, calls };
  };
  await offer();  // the menu's control comes and goes with the menu
  const on = await throwAndCount();
  if (!(on.spins > 0)) fail("the throw counted no spins");
  if (on.calls.length === 0 || on.calls.length > on.spins ||
      !on.calls.every((p) => Array.isArray(p) && p.length > 0 && p.every((ms) => ms > 0 && ms <= 50)))
    fail(`${on.spins} spins with SOUND ON vibrated ${JSON.stringify(on.calls)}`);
  if (!(await box(page, "install")).shown) fail("the install control does not come back with the menu");
  await tapButton(page, tap, "menuPageHandler.soundToggleClick");
  const off = await throwAndCount();
  if (!(off.spins > 0) || off.calls.length) fail(`${off.spins} spins with SOUND OFF vibrated ${JSON.stringify(off.calls)}`);
  await tapButton(page, tap, "menuPageHandler.soundToggleClick");
  // A browser without vibration: nothing to call, and no error.
  await page.evaluate(() => { delete navigator.vibrate; Object.getPrototypeOf(navigator).vibrate = undefined; Module.twirlVibrate("12"); });
  if (heard.error.length) fail("errors on the phone's page: " + JSON.stringify(heard.error));

  // During a game the install control is away.
  await tapButton(page, tap, "menuPageHandler.guestClick");
  await waitScene(page, "InGame", 5);
  if ((await box(page, "install")).shown) fail("the install control shows during a game");

  // ---- A script run with a bad value: the desktop's one line and status 2 ------------------
  heard.error.length = 0;
  heard.warning.length = 0;
  await page.goto(origin + "/index.html?script=probe/coins.twirl&seed=-1");
  await page.waitForFunction(() => window.twirlResult !== undefined, null, { timeout: patience })
    .catch(() => fail("a script run with seed=-1 never ends"));
  const r = await page.evaluate(() => window.twirlResult);
  const line = "twirl: --seed takes a whole number from 0 to 18446744073709551615, not '-1' (twirl --help lists the options)";
  if (r.status !== 2 || r.output !== "" || r.errors !== line + "\n")
    fail("seed=-1 ends with " + JSON.stringify(r));
  if (heard.error.length !== 1 || heard.error[0] !== line || heard.warning.some((m) => /twirl|usage|--/.test(m)))
    fail("seed=-1 prints " + JSON.stringify(heard));

  // ---- A desktop window of any shape keeps the game --------------------------------------------
  const wide = desktop.context.pages()[0] || (await desktop.context.newPage());
  await wide.setViewportSize({ width: viewport.height, height: viewport.width });
  await wide.goto(origin + "/index.html");
  await waitScene(wide, "Menu", 30);
  if (await turnShown(wide)) fail("a wide desktop window is asked to turn like a phone");
  // The mouse keeps its hover after a click (and the finger's rule leaves it alone).
  const w = viewport.height, h = viewport.width, k = Math.min(w / 720, h / 1280);
  const wideAt = (x, y) => ({ x: (w - 720 * k) / 2 + x * k, y: (h - 1280 * k) / 2 + (1280 - y) * k });
  const name = "menuPageHandler.musicToggleClick";
  const before = await blueness(wide, name, wideAt, k);
  const music = await waitButton(wide, name);
  const spot = wideAt(music.x, music.y);
  await wide.mouse.move(spot.x, spot.y);
  await waitFrames(wide, 5);
  await wide.mouse.down();
  await waitFrames(wide, 2);
  await wide.mouse.up();
  await waitFrames(wide, 10);
  const hovered = await blueness(wide, name, wideAt, k);
  if (!(hovered > before + hoverGap)) fail(`MUSIC under the mouse after its click does not look hovered (${hovered}, ${before} before)`);
  console.log(`blueness of SOUND at rest ${resting.toFixed(1)}, after two taps ${afterTaps.toFixed(1)}; ` +
              `MUSIC before the mouse ${before.toFixed(1)}, under it ${hovered.toFixed(1)}; ` +
              `${on.spins} spins vibrated ${on.calls.length} times with SOUND ON`);
});
