// A lost WebGL context comes back. Phones drop the contexts of background tabs and under memory
// pressure; the page asks the browser to restore its context (Chromium refuses otherwise) and
// makes every texture and picture again once it is back. The context is lost and restored on the
// menu and while the spinner turns: the loss's default is prevented, the picture is back within
// a few of the game's frames, the throw goes on with its spins and the coins stay as they were,
// and WebGL reports nothing on the console (an object of the lost context used on the new one
// would be an INVALID_OPERATION there).
// Usage: node context.test.mjs BUILD_WEB_DIR   (TWIRL_CHROMIUM names the browser)
import { fail, openPage, finger, patience, waitScene, waitFrames, waitButton, tapButton, run, meanBrightness, loseAndRestore, watchGl } from "./browser.mjs";

const { origin, context, cleanup } = await openPage();

// The mean brightness of what the page shows, 0 (black) to 1, from a screenshot of it (read
// here, not by a canvas in the page, whose read-back the browser would report as a GL stall).
const brightness = async (page) => meanBrightness(await page.screenshot());

const label = (page, name) => page.evaluate((n) => Module.twirlButton(n).text, name);

await run(240000, cleanup, async () => {
  const page = context.pages()[0] || (await context.newPage());
  const problems = watchGl(page);
  const { tap, swipe } = await finger(context, page);

  // Lost and restored where the game is now: the picture is back within a few frames.
  const survives = async (where) => {
    const before = await brightness(page);
    if (before < 0.05) fail(`${where}: the page is black before its context is lost (${before.toFixed(3)})`);
    const back = await loseAndRestore(page);
    if (!back.prevented) fail(`${where}: nothing prevented the default of webglcontextlost, so the browser may not restore the context`);
    await waitFrames(page, 3, back.frame);
    const after = await brightness(page);
    const ms = (await page.evaluate(() => performance.now())) - back.at;
    console.log(`${where}: brightness ${before.toFixed(3)} before, ${after.toFixed(3)} ${ms.toFixed(0)} ms after the context was back`);
    if (after < before * 0.7) fail(`${where}: three frames after the context was back the page is dark (${after.toFixed(3)}, ${before.toFixed(3)} before)`);
  };

  await page.goto(origin + "/index.html");
  await waitScene(page, "Menu");
  await waitButton(page, "menuPageHandler.guestClick");
  await survives("on the menu");
  // The menu still answers: PLAY opens the game.
  await tapButton(page, tap, "menuPageHandler.guestClick");
  await waitScene(page, "InGame");
  await waitButton(page, "gamePlayHandler.button3DClick");  // the game's screen is in place
  const coins = await label(page, "gamePlayHandler.coinsTxt");
  await swipe(550, 1100, 550, 200, 3);  // a strong throw: it turns for several seconds
  await page.waitForFunction(() => Number(Module.twirlButton("gamePlayHandler.spinsTxt").text) >= 2, null, { timeout: patience });
  const spins = Number(await label(page, "gamePlayHandler.spinsTxt"));
  await survives("while the spinner turns");
  const spinsAfter = Number(await label(page, "gamePlayHandler.spinsTxt"));
  if (!(spinsAfter >= spins)) fail(`the throw started again: ${spinsAfter} spins after the restore, ${spins} before`);
  // The throw goes on turning and counting, and it ends as a throw ends: on the result page, with
  // the spins it had. (On a loaded machine the restore may take as long as the throw's last
  // turns: then it counts no more after it, but it must still end as a throw.)
  await page.waitForFunction((n) => Number(Module.twirlButton("gamePlayHandler.spinsTxt").text) > n ||
                                    Module.twirlButton("ResultPage.collect").shown, spinsAfter, { timeout: patience })
    .catch(() => fail("the spinner neither counted on nor ended its throw after the restore"));
  await waitButton(page, "ResultPage.collect");
  const result = Number(await label(page, "ResultPage.currentSpinsTxt"));
  if (!(result >= spinsAfter)) fail(`the throw's result is ${result} spins, ${spinsAfter} were counted after the restore`);
  const coinsAfter = await label(page, "gamePlayHandler.coinsTxt");
  if (coinsAfter !== coins) fail(`the coins were ${coins} before the context was lost and ${coinsAfter} after`);
  if (problems.length) fail("the console reported:\n  " + problems.join("\n  "));
});
