// Sound starts with the first tap, as on a phone: the browser keeps audio off until the player
// touches the page (chromium is started with a phone's autoplay rule), so before the first tap
// every audio context of the page is suspended and nothing is heard; the tap resumes them and the
// menu music is heard from then on. What reaches the speakers is measured by an analyser hung on
// every connection to an audio output, set up before the page's own scripts run. Without the
// focus the music fades out, and it comes back with the focus.
// Usage: node sound.test.mjs BUILD_WEB_DIR   (TWIRL_CHROMIUM names the browser)
import { fail, openPage, finger, run, patience } from "./browser.mjs";

const { origin, context, cleanup } = await openPage(["--autoplay-policy=document-user-activation-required"]);
const errors = [];

await run(300000, cleanup, async () => {
  const page = context.pages()[0] || (await context.newPage());
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.addInitScript(() => {
    const contexts = [], taps = [];
    const Native = window.AudioContext;
    window.AudioContext = function (...a) {
      const ctx = new Native(...a);
      contexts.push(ctx);
      return ctx;
    };
    window.AudioContext.prototype = Native.prototype;
    const connect = AudioNode.prototype.connect;
    AudioNode.prototype.connect = function (to, ...rest) {
      const r = connect.call(this, to, ...rest);
      if (to instanceof AudioDestinationNode) {
        const a = this.context.createAnalyser();
        a.fftSize = 2048;
        connect.call(this, a);
        taps.push(a);
      }
      return r;
    };
    window.heard = () => {
      let peak = 0;
      const buf = new Float32Array(2048);
      for (const a of taps) {
        a.getFloatTimeDomainData(buf);
        for (const v of buf) peak = Math.max(peak, Math.abs(v));
      }
      return { active: navigator.userActivation.hasBeenActive, states: contexts.map((c) => c.state), times: contexts.map((c) => c.currentTime), peak };
    };
  });
  // Playwright's own evaluate counts as a gesture; the page is read through the DevTools protocol
  // instead, which does not.
  const cdp = await context.newCDPSession(page);
  const read = async (expression) => {
    const r = await cdp.send("Runtime.evaluate", { expression, returnByValue: true });
    if (r.exceptionDetails) throw new Error(expression + ": " + r.exceptionDetails.text);
    return r.result.value;
  };
  // Waits until `expression` is true in the page, polling through the protocol.
  const until = async (expression, what) => {
    for (const end = Date.now() + patience; !(await read(expression));) {
      if (Date.now() > end) fail(what);
      await page.waitForTimeout(50);
    }
  };
  // Until the game has run `n` more frames.
  const frames = async (n) => {
    const from = await read("window.twirlState.frame");
    await until(`window.twirlState.frame >= ${from + n}`, `the game stopped before ${n} more frames`);
  };
  await page.goto(origin + "/index.html");
  await until("window.twirlFrames && window.twirlFrames.count > 5", "the game did not start");
  // The splash gives way to the menu, whose music plays (for nobody yet) from its first frame.
  await until("window.twirlState.scene === 'Menu'", "the menu did not come up");
  await frames(30);
  const before = await read("window.heard()");
  if (before.active) fail("the page counts as touched before any tap; the test cannot tell");
  if (!before.states.length) fail("the page made no audio context");
  if (before.states.some((st) => st !== "suspended") || before.peak > 0)
    fail("sound before the first tap: " + JSON.stringify(before));
  const { tap } = await finger(context, page);
  await tap(100, 1180);  // an empty corner of the menu, above the title: the tap itself makes no sound
  // The music is heard after the tap, and still in the second after it is first heard. `ms`: how
  // long to listen; with `heard`, only until something that loud is heard.
  const listen = async (ms, heard = Infinity) => {
    let loudest = { peak: -1 };
    for (const end = Date.now() + ms; Date.now() < end && loudest.peak <= heard;) {
      await page.waitForTimeout(50);
      const now = await read("window.heard()");
      if (now.peak > loudest.peak) loudest = now;
    }
    return loudest;
  };
  const first = await listen(patience, 0.01), second = await listen(1000, 0.01);
  if (first.states.some((st) => st !== "running"))
    fail("the first tap did not start sound: the audio contexts are " + first.states.join(", "));
  if (!(first.peak > 0.01 && second.peak > 0.01))
    fail(`no menu music after the first tap (loudest ${first.peak.toFixed(3)}, then ${second.peak.toFixed(3)})`);
  // The page loses the focus (the player turns to another window): the music fades out within
  // 0.4 s and comes back with the focus.
  await read("window.dispatchEvent(new FocusEvent('blur')), true");
  await frames(48);  // 0.8 s of the game's time
  const away = await listen(600);
  if (away.peak > 0.001) fail(`the music plays on without the focus (loudest ${away.peak.toFixed(3)})`);
  await read("window.dispatchEvent(new FocusEvent('focus')), true");
  const back = await listen(patience, 0.01);
  if (!(back.peak > 0.01)) fail(`no music once the focus is back (loudest ${back.peak.toFixed(3)})`);
  if (errors.length) fail("console errors:\n  " + errors.join("\n  "));
  console.log(`menu music after the first tap: loudest ${first.peak.toFixed(2)}, then ${second.peak.toFixed(2)}; ` +
              `without the focus ${away.peak.toFixed(3)}, with it again ${back.peak.toFixed(2)}`);
});
