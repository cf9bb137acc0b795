// WebKit, the engine of every browser on an iPhone: Debian's WebKitGTK MiniBrowser on an Xvfb
// display of its own, driven through WebKitWebDriver with a small WebDriver client (plain HTTP and
// JSON, as the W3C protocol is).
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";

export const miniBrowser = process.env.TWIRL_MINIBROWSER ||
  ["/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", "/usr/libexec/webkit2gtk-4.1/MiniBrowser"]
    .find((f) => fs.existsSync(f));

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Xvfb picks a free display number itself and writes it to the pipe (-displayfd).
function startXvfb() {
  const x = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                  { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  return new Promise((resolve, reject) => {
    let got = "";
    x.on("error", reject);
    x.on("exit", (code) => reject(new Error("Xvfb ended with status " + code)));
    x.stdio[3].on("data", (d) => {
      got += d;
      if (got.includes("\n")) resolve({ x, display: ":" + got.trim() });
    });
  });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on("error", reject);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// A session on a new MiniBrowser; close() ends it, the driver and the display.
export async function launchWebKit() {
  if (!miniBrowser) throw new Error("no MiniBrowser (scripts/install-deps --web installs webkit2gtk-driver)");
  const { x, display } = await startXvfb();
  let driver = null, base = null;
  for (let attempt = 0; attempt < 5 && !base; ++attempt) {
    const port = await freePort();
    driver = spawn("WebKitWebDriver", ["--port=" + port], { stdio: "ignore", env: { ...process.env, DISPLAY: display } });
    const url = `http://127.0.0.1:${port}`;
    for (let i = 0; i < 100 && driver.exitCode === null; ++i) {
      const ready = await fetch(url + "/status").then((r) => r.ok, () => false);
      if (ready) { base = url; break; }
      await sleep(100);
    }
    if (!base) driver.kill();  // the port was taken meanwhile: another one
  }
  const stop = () => {
    if (driver) driver.kill();
    x.kill();
  };
  // The display, the driver and its browser go with this process, also when it is stopped.
  process.on("exit", stop);
  for (const signal of ["SIGTERM", "SIGINT"]) process.on(signal, () => { stop(); process.exit(128 + (signal === "SIGINT" ? 2 : 15)); });
  if (!base) {
    stop();
    throw new Error("WebKitWebDriver did not start");
  }
  async function call(method, path, body) {
    const r = await fetch(base + path, { method, headers: { "Content-Type": "application/json" },
                                         body: body === undefined ? undefined : JSON.stringify(body) });
    const answer = await r.json();
    if (!r.ok) {
      const e = new Error(`WebDriver ${method} ${path}: ${JSON.stringify(answer.value).slice(0, 500)}`);
      // The driver ends a session whose page crashed or hung: nothing more can be done in it.
      e.lost = answer.value && answer.value.error === "invalid session id";
      throw e;
    }
    return answer.value;
  }
  let session;
  try {
    session = await call("POST", "/session", { capabilities: { alwaysMatch: {
      "webkitgtk:browserOptions": { binary: miniBrowser, args: ["--automation"] } } } });
  } catch (e) {
    stop();
    throw e;
  }
  const s = (path) => `/session/${session.sessionId}${path}`;
  const browser = {
    version: session.capabilities.browserVersion,
    go: (url) => call("POST", s("/url"), { url }),
    // Runs `fn` (a function's source, with its arguments) in the page and returns its value.
    run: (fn, ...args) => call("POST", s("/execute/sync"), { script: `return (${fn})(...arguments)`, args }),
    setWindow: (width, height) => call("POST", s("/window/rect"), { width, height }),
    screenshot: async () => Buffer.from(await call("GET", s("/screenshot")), "base64"),
    element: (css) => call("POST", s("/element"), { using: "css selector", value: css }),
    actions: (actions) => call("POST", s("/actions"), { actions }),
    // Waits until `fn` gives a true value in the page; returns it. A lost session ends the wait.
    async until(fn, timeoutMs, ...args) {
      const end = Date.now() + timeoutMs;
      let last = null;
      for (;;) {
        const v = await browser.run(fn, ...args).catch((e) => {
          if (e.lost) throw e;
          last = e;
          return null;
        });
        if (v) return v;
        if (Date.now() > end) throw new Error("timed out waiting for " + fn + (last ? " (" + last.message + ")" : ""));
        await sleep(100);
      }
    },
    async close() {
      await call("DELETE", s("")).catch(() => {});
      stop();
    },
  };
  return browser;
}
