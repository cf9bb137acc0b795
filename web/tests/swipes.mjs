// Throws the spinner in the page again and again with the tests' finger and says what each throw
// counted, and what reached the page on its way: a tool for chasing swipes the page does not
// count, not a test.
// Usage: node swipes.mjs [BUILD_WEB_DIR] [--throws N] [--throttle RATE] [--steps N]
//   --throttle: CDP's CPU throttling (4 is a phone four times slower than this machine).
import { openPage, finger, started, waitScene, waitButton, tapButton } from "./browser.mjs";

const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const throws = option("--throws", 20), throttle = option("--throttle", 1), steps = option("--steps", 6);
if (process.argv[2] && process.argv[2].startsWith("--")) process.argv.splice(2, 0, "build/web");

const { origin, context, cleanup } = await openPage();
const page = context.pages()[0] || (await context.newPage());
page.on("console", (m) => { if (m.type() === "error") console.log("  page: " + m.text()); });
const cdp = await context.newCDPSession(page);
if (throttle > 1) await cdp.send("Emulation.setCPUThrottlingRate", { rate: throttle });
const { tap, swipe } = await finger(context, page);

// What the page's own listeners saw of each touch, with the game's frame at that moment.
await page.addInitScript(() => {
  window.touchLog = [];
  for (const type of ["touchstart", "touchmove", "touchend"])
    window.addEventListener(type, (e) => {
      const t = e.changedTouches[0];
      window.touchLog.push([type.slice(5), Math.round(performance.now()), window.twirlState ? window.twirlState.frame : -1,
                            t ? Math.round(t.clientY) : null]);
    }, { capture: true, passive: true });
});
await page.goto(origin + "/index.html");
await started(page);
await waitScene(page, "Menu", 120);

const button = (name) => page.evaluate((n) => Module.twirlButton(n), name);
// On the game scene, past any popup the schedule opens, until a throw can start.
async function ready() {
  for (;;) {
    for (const name of ["BonusSpinnerPop.okClick", "upgradePage.close"]) {
      const b = await button(name);
      if (b && b.shown && b.hit && b.resting) await tap(b.x, b.y);
    }
    const b = await button("gamePlayHandler.button3DClick");
    if (b && b.shown && b.hit && b.resting) return;
    await page.waitForTimeout(50);
  }
}

const counts = [];
let missed = 0;
for (let n = 1; n <= throws; ++n) {
  await tapButton(page, tap, "menuPageHandler.guestClick");
  await waitScene(page, "InGame");
  await ready();
  await page.evaluate(() => { window.touchLog = []; });
  const began = Date.now();
  await swipe(550, 900, 550, 400, steps);
  const took = Date.now() - began;
  await waitButton(page, "ResultPage.homeClick");
  const spins = Number((await button("ResultPage.currentSpinsTxt")).text);
  const log = await page.evaluate(() => window.touchLog);
  counts.push(spins);
  if (!(spins > 0)) ++missed;
  console.log(`throw ${n}: ${spins} spins, the swipe took ${took} ms: ` +
              log.map(([k, t, f, y]) => `${k}@${t}(f${f},y${y})`).join(" "));
  await tapButton(page, tap, "ResultPage.homeClick");
  await waitScene(page, "Menu", 30);
}
console.log(`${throws} throws, ${missed} counted no spin; spins: ${counts.join(" ")}`);
await cleanup();
process.exit(0);
