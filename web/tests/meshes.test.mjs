// The page draws the game's meshes on the GPU as the desktop draws them on the processor. The
// spinner at rest on the game's screen is shot twice: the page as it is (meshes on the GPU) and
// the page with meshes=cpu (the desktop's way: turned, lit and sorted on the processor). Inside
// the spinner (its hub, its bearing and the body round it) the two agree but for the smoothing of
// edges; a face turned the wrong way, a colour with red and blue swapped, a wrong light or depth
// would not. Then the WebGL context is lost and restored: the meshes are uploaded again and the
// spinner looks as before. Nothing on the console: an object of the lost context used on the new
// one would be a WebGL error there.
// Usage: node meshes.test.mjs BUILD_WEB_DIR   (TWIRL_CHROMIUM names the browser)
import fs from "node:fs";
import { fail, openPage, finger, waitScene, waitFrames, waitButton, tapButton, run, loseAndRestore, watchGl,
         differenceInside, spinnerMiddle, spinnersAgree, shownDifference } from "./browser.mjs";

const { origin, context, cleanup } = await openPage();

const difference = (a, b) => differenceInside(a, b, spinnerMiddle);

await run(240000, cleanup, async () => {
  const page = context.pages()[0] || (await context.newPage());
  const problems = watchGl(page);

  // The game's screen with the spinner at rest, the same time after PLAY.
  const restingSpinner = async (query, gpu) => {
    await page.goto(origin + "/index.html" + query);
    const { tap } = await finger(context, page);
    await waitScene(page, "Menu");
    const onGpu = await page.evaluate(() => Module.twirlMeshesOnGpu);
    if (onGpu !== gpu) fail(`index.html${query}: the meshes are ${onGpu ? "" : "not "}on the GPU`);
    await tapButton(page, tap, "menuPageHandler.guestClick");
    await waitScene(page, "InGame");
    await waitButton(page, "gamePlayHandler.button3DClick");
    await page.waitForTimeout(1500);
    return page.screenshot();
  };
  const cpu = await restingSpinner("?meshes=cpu", false);
  const gpu = await restingSpinner("", true);
  const d = difference(gpu, cpu);
  console.log(`the spinner on the GPU against the processor's: ${shownDifference(d)}`);
  if (!spinnersAgree(d)) {
    if (process.env.TWIRL_SCREENSHOT) {
      fs.writeFileSync(process.env.TWIRL_SCREENSHOT + "-gpu.png", gpu);
      fs.writeFileSync(process.env.TWIRL_SCREENSHOT + "-cpu.png", cpu);
    }
    fail(`the spinner drawn on the GPU does not look as the processor draws it (${shownDifference(d)})`);
  }

  const back = await loseAndRestore(page);
  if (!back.prevented) fail("nothing prevented the default of webglcontextlost");
  await waitFrames(page, 5, back.frame);
  const restored = difference(await page.screenshot(), gpu);
  console.log(`after a lost context: ${shownDifference(restored)}`);
  if (!spinnersAgree(restored)) fail(`after the context was lost and restored the spinner looks otherwise (${shownDifference(restored)})`);
  if (problems.length) fail("the page's console:\n  " + problems.join("\n  "));
});
