// On a slow phone connection the page shows something at once: the loading picture is painted
// within a second of the start, long before the game's files are in, its bar follows the bytes
// received, and the game's first frame (the splash) takes its place. The network is the usual
// "slow 4G" (1.6 Mbit/s down, 150 ms round trip) until the bar has moved, then fast, so that the
// test does not wait for the whole download at that speed.
// Usage: node loading.test.mjs BUILD_WEB_DIR   (TWIRL_CHROMIUM names the browser)
import fs from "node:fs";
import { fail, openPage, run, meanBrightness } from "./browser.mjs";

const { origin, context, cleanup } = await openPage();

// Inside the test's body a failure throws, so that run() closes the browser before it exits.
const failed = (why) => { throw new Error(why); };

await run(150000, cleanup, async () => {
  const errors = [];
  const page = context.pages()[0] || (await context.newPage());
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(String(e)));
  // A first visit without the offline copy: the service worker's own downloads would not go
  // through the page's slowed network.
  await page.addInitScript(() => { delete Navigator.prototype.serviceWorker; });
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
  const slow4g = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 };
  await cdp.send("Network.emulateNetworkConditions", slow4g);

  await page.goto(origin + "/index.html", { waitUntil: "commit" });
  const loading = () => page.evaluate(() => {
    const l = document.getElementById("loading");
    const paint = performance.getEntriesByName("first-contentful-paint")[0];
    return { shown: !l.hidden, percent: Number(l.getAttribute("aria-valuenow")),
             bar: Number(document.getElementById("loading-bar").getAttribute("width")),
             paintMs: paint ? paint.startTime : null, frames: window.twirlFrames ? window.twirlFrames.count : 0 };
  });
  await page.waitForFunction(() => performance.getEntriesByName("first-contentful-paint").length > 0,
                             null, { timeout: 20000 });
  const first = await loading();
  if (!(first.paintMs < 1000)) failed(`the first paint came ${first.paintMs.toFixed(0)} ms after the start (at most 1000 ms)`);
  if (!first.shown || first.frames) failed("the first paint is not the loading picture: " + JSON.stringify(first));
  const shot = await page.screenshot();
  if (process.env.TWIRL_SCREENSHOT) fs.writeFileSync(process.env.TWIRL_SCREENSHOT, shot);
  const bright = meanBrightness(shot);
  const still = await loading();
  if (!still.shown || still.frames) failed("the game started before the loading picture could be looked at: the test needs a slower network");
  if (!(bright > 0.04)) failed(`the loading picture is black (mean brightness ${bright.toFixed(3)})`);

  // The bar follows the bytes: it moves while the files come in, slowly at this speed.
  await page.waitForFunction(() => Number(document.getElementById("loading").getAttribute("aria-valuenow")) >= 8,
                             null, { timeout: 60000 })
    .catch(async () => failed("the bar did not move: " + JSON.stringify(await loading())));
  const moved = await loading();
  // Not all at once at the end: most of the bytes are still to come.
  if (!moved.shown || moved.frames || !(moved.bar > 0) || moved.percent >= 50)
    failed("while loading: " + JSON.stringify(moved));

  // The rest comes fast; the splash replaces the loading picture as the game draws its first frame.
  await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await page.waitForFunction(() => window.twirlFrames && window.twirlFrames.count > 5, null, { timeout: 60000 });
  const after = await loading();
  if (after.shown) failed("the loading picture still covers the game: " + JSON.stringify(after));
  if (after.percent !== 100) failed(`the bar stopped at ${after.percent} % when the game started`);
  const splash = meanBrightness(await page.screenshot());
  if (!(splash > 0.04)) failed(`the splash is black (mean brightness ${splash.toFixed(3)})`);
  if (errors.length) failed("console errors:\n  " + errors.join("\n  "));
  console.log(`first paint ${first.paintMs.toFixed(0)} ms (at most 1000 ms), loading picture brightness ${bright.toFixed(3)}, ` +
              `splash ${splash.toFixed(3)}`);
});
