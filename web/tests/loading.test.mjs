// On a slow phone connection the page shows something at once: the loading picture is painted
// within a second of the start, long before the game's files are in, its bar follows the bytes
// received, and the game's first frame (the splash) takes its place. The network is the usual
// "slow 4G" (1.6 Mbit/s down, 150 ms round trip) until the bar has moved, then fast, so that the
// test does not wait for the whole download at that speed.
// Usage: node loading.test.mjs BUILD_WEB_DIR   (TWIRL_CHROMIUM names the browser)
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fail, serve, launch, run } from "./browser.mjs";

const root = path.resolve(process.argv[2] || "build/web");
if (!fs.existsSync(path.join(root, "index.html"))) fail("no page in " + root);

// The mean brightness (0 to 1) of a PNG screenshot: 8 bits a channel, RGB or RGBA, not interlaced.
function meanBrightness(png) {
  const width = png.readUInt32BE(16), height = png.readUInt32BE(20);
  const depth = png[24], type = png[25], interlaced = png[28];
  if (depth !== 8 || (type !== 2 && type !== 6) || interlaced) throw new Error("an unexpected PNG");
  const chunks = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at), kind = png.toString("latin1", at + 4, at + 8);
    if (kind === "IDAT") chunks.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const bpp = type === 6 ? 4 : 3, stride = width * bpp;
  let prev = Buffer.alloc(stride), sum = 0;
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? line[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[i] = (line[i] + predictor) & 255;
    }
    for (let x = 0; x < width; ++x) sum += (line[x * bpp] + line[x * bpp + 1] + line[x * bpp + 2]) / 3;
    prev = line;
  }
  return sum / (width * height * 255);
}

const { server, origin } = await serve(root);
const { context, close } = await launch();
async function cleanup() {
  await close();
  server.close();
}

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
