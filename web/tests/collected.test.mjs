// Coins collected just before the tab goes are kept: a throw, COLLECT, and the page reloaded 50 ms
// and 600 ms later (while the coins still fly), or while the gift popup holds them; after the
// reload the wallet has every collected coin (read by a runner script in the page), once. Each
// case starts on a fresh profile. The delays after COLLECT are what is tested, so they are the
// page's clock; everything before them waits on the game's state.
// Usage: node collected.test.mjs BUILD_WEB_DIR   (TWIRL_CHROMIUM names the browser)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fail, serve, launch, finger, run, patience, started, waitScene, waitButton, tapButton } from "./browser.mjs";

const root = path.resolve(process.argv[2] || "build/web");
if (!fs.existsSync(path.join(root, "index.html"))) fail("no page in " + root);

const probeDir = fs.mkdtempSync(path.join(os.tmpdir(), "twirl-probe-"));
fs.writeFileSync(path.join(probeDir, "coins.twirl"), "get STORECOINS\nget collectedCoins\n");
const { server, origin } = await serve(root, { "probe/": probeDir });
let browser = null;
async function cleanup() {
  if (browser) await browser.close();
  server.close();
  fs.rmSync(probeDir, { recursive: true, force: true });
}

// One throw from the game scene to COLLECT; returns the coins the result page promised.
async function throwAndCollect(page, tap, swipe) {
  await waitButton(page, "gamePlayHandler.button3DClick");
  await swipe(550, 900, 550, 400, 6);
  await waitButton(page, "ResultPage.shareClick");
  const promised = Number((await page.evaluate(() => Module.twirlButton("ResultPage.collectCoinsTxt"))).text);
  if (!(promised > 0)) fail("the throw counted " + promised + " spins");
  await tapButton(page, tap, "ResultPage.collect");
  return promised;
}

const coinsText = (page) => page.evaluate(() => Module.twirlButton("gamePlayHandler.coinsTxt").text);

const cases = [
  { name: "reloaded 50 ms after COLLECT", throws: 1, after: async (page) => page.waitForTimeout(50) },
  { name: "reloaded 600 ms after COLLECT", throws: 1, after: async (page) => page.waitForTimeout(600) },
  {
    // The second result opens the gift popup; its coins wait for it to close.
    name: "reloaded with the gift popup up", throws: 2,
    after: async (page) => waitButton(page, "BonusSpinnerPop.okClick"),
  },
];

await run(330000, cleanup, async () => {
  const lines = [];
  for (const c of cases) {
    browser = await launch();
    const { context } = browser;
    const page = context.pages()[0] || (await context.newPage());
    const errors = [];
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    page.on("pageerror", (e) => errors.push(String(e)));
    const { tap, swipe } = await finger(context, page);
    await page.goto(origin + "/index.html");
    // A tap in the first moments of the menu is sometimes not taken (about one in eight here,
    // also on main): the menu settles for two seconds of its frames first.
    await waitScene(page, "Menu", 120);
    await tapButton(page, tap, "menuPageHandler.guestClick");  // PLAY
    await waitScene(page, "InGame");
    let collected = 0;
    for (let t = 1; t <= c.throws; ++t) {
      const before = await coinsText(page);
      collected += await throwAndCollect(page, tap, swipe);
      if (t < c.throws) {  // this award lands before the next throw
        await page.waitForFunction((b) => Module.twirlButton("gamePlayHandler.coinsTxt").text !== b, before,
                                   { timeout: patience });
      }
    }
    const shownBefore = await coinsText(page);
    await c.after(page);
    await page.reload();
    await started(page);
    await page.goto(origin + "/index.html?script=probe/coins.twirl&data-dir=/twirl");
    await page.waitForFunction(() => window.twirlResult !== undefined, null, { timeout: patience });
    const result = await page.evaluate(() => window.twirlResult);
    if (result.status !== 0) fail(`${c.name}: the coin script ended with status ${result.status}: ${result.errors}`);
    const coins = Number((/STORECOINS = (-?\d+)/.exec(result.output) || [])[1] || 0);
    if (coins !== collected)
      fail(`${c.name}: ${collected} coins collected (the counter showed ${shownBefore}), ` +
           `the wallet holds ${coins} after the reload:\n${result.output}`);
    if (!/collectedCoins = 0\n/.test(result.output)) fail(`${c.name}: still waiting after the reload:\n${result.output}`);
    if (errors.length) fail(`${c.name}: console errors:\n  ` + errors.join("\n  "));
    lines.push(`${c.name}: ${coins} of ${collected} coins kept`);
    await browser.close();
    browser = null;
  }
  for (const l of lines) console.log(l);
});
