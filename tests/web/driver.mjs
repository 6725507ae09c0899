// Drives one headless Chromium for the browser tests and figures: one JSON
// request per line read from REQUESTS, one JSON answer per line written to
// ANSWERS ({"ok": true, "value": ...} or {"ok": false, "error": "..."}); both
// are named pipes that the caller made. What the page logs goes to stderr.
//
//   node driver.mjs CHROMIUM USER_DATA_DIR REQUESTS ANSWERS
//
// Requests ({"cmd": ..., ...}):
//   ping {}                                     answers once the browser runs
//   open {url, fixedTimeMs?, width?, height?, scale?, mobile?, cache?}
//                                               a new page; the clock's date frozen when asked,
//                                               nothing taken from the cache or the service
//                                               worker when cache is false; a scale is the
//                                               device pixel ratio, a mobile page a phone's,
//                                               with touch
//   throttle {downKbps, upKbps, latencyMs}      the link of the pages opened after it (0s: none)
//   worker {timeoutMs}                          until the page's service worker is active
//   installability {}                           why the page is not installable: a list, empty if it is
//   violations {}                               the content policy's reports so far
//   eval {expr}                                 the value of a page expression
//   wait {expr, timeoutMs}                      until the expression is truthy
//   canvas {path}                               the canvas's pixels, as a PNG file; false when it has none
//   shot {path}                                 a PNG of the page as it is shown
//   click {x, y, button}                        a real press and release at a canvas pixel
//   tap {x, y, holdMs?}                         a finger down and up at a canvas pixel, held a while
//   gesture {kind, x, y}                        a pinch ("pinch") or a drag down ("drag") by touch
//                                               from a point of the page (CSS pixels)
//   key {key, repeats?}                         a real key press, held for repeats, and its release
//   viewport {width, height, scale?, mobile?}   resizes the page's viewport
//   cpu {}                                      CPU seconds of the page's renderer process so far
//   close {}                                    ends the browser, then this driver
import { createInterface } from "node:readline";
import { constants, openSync } from "node:fs";
import { writeFile } from "node:fs/promises";
import { Socket } from "node:net";
import puppeteer from "puppeteer-core";

const [chromium, userDataDir, requests, answers] = process.argv.slice(2);
const args = [
  "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", `--user-data-dir=${userDataDir}`,
  // A test's tab is never in the background, whatever else the machine shows.
  "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
];
if (process.getuid?.() === 0) args.push("--no-sandbox");  // Chromium refuses to start as root without it

const browser = await puppeteer.launch({ executablePath: chromium, args, headless: true, pipe: true,
  defaultViewport: { width: 1024, height: 768 } });
let page = null;
let link = null;  // puppeteer's network conditions, in bytes per second
let violations = [];
let browserSession = null;  // the browser's own, for the CPU readings

// Where a canvas pixel's middle is on the page: the canvas's pixels need not
// be CSS pixels.
async function canvasPoint(x, y) {
  const [left, top, xScale, yScale] = await page.$eval("#canvas", (c) => {
    const r = c.getBoundingClientRect();
    return [r.left, r.top, r.width / c.width, r.height / c.height];
  });
  return { x: left + (x + 0.5) * xScale, y: top + (y + 0.5) * yScale };
}

const device = ({ width = 1024, height = 768, scale = 1, mobile = false }) =>
  ({ width, height, deviceScaleFactor: scale, isMobile: mobile, hasTouch: mobile });

const handlers = {
  ping: () => true,
  async open({ url, fixedTimeMs, cache = true, ...screen }) {
    if (page) await page.close();
    page = await browser.newPage();
    violations = [];
    await page.setViewport(device(screen));
    await page.setCacheEnabled(cache);
    await page.setBypassServiceWorker(!cache);
    if (link) await page.emulateNetworkConditions(link);
    if (fixedTimeMs !== undefined) {
      // The calendar clock only: timers and animation frames keep running.
      await page.evaluateOnNewDocument((ms) => { Date.now = () => ms; }, fixedTimeMs);
    }
    // When each frame is handed to the canvas, in milliseconds from the start of navigation.
    await page.evaluateOnNewDocument(() => {
      const put = CanvasRenderingContext2D.prototype.putImageData;
      window.__bwFrames = [];
      CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
        const d = image.data;
        const white = d[0] === 255 && d[1] === 255 && d[2] === 255;
        window.__bwFrames.push({ at: performance.now(), white });
        return put.call(this, image, ...rest);
      };
    });
    // Both ways a blocked script, style or fetch is told: the event, and
    // the console's report (which also covers what ran before any listener).
    await page.evaluateOnNewDocument(() => {
      window.__bwViolations = [];
      document.addEventListener("securitypolicyviolation", (ev) =>
        window.__bwViolations.push(`${ev.violatedDirective} ${ev.blockedURI}`));
    });
    page.on("pageerror", (e) => process.stderr.write(`page error: ${e.message}\n`));
    page.on("console", (m) => {
      if (/Content.Security.Policy/i.test(m.text())) violations.push(m.text());
      process.stderr.write(`page: ${m.text()}\n`);
    });
    await page.goto(url, { waitUntil: "load" });
    return true;
  },
  eval: ({ expr }) => page.evaluate(expr),
  throttle({ downKbps, upKbps, latencyMs }) {
    link = downKbps || upKbps || latencyMs
      ? { download: downKbps * 1000 / 8, upload: upKbps * 1000 / 8, latency: latencyMs } : null;
    return true;
  },
  async worker({ timeoutMs }) {
    await page.waitForFunction(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return registration && registration.active && registration.active.state === "activated";
    }, { timeout: timeoutMs, polling: 50 });
    return true;
  },
  async installability() {
    const session = await page.createCDPSession();
    const { installabilityErrors } = await session.send("Page.getInstallabilityErrors");
    await session.detach();
    return installabilityErrors;
  },
  async wait({ expr, timeoutMs }) {
    await page.waitForFunction(expr, { timeout: timeoutMs, polling: 20 });
    return true;
  },
  async canvas({ path }) {
    // As a PNG: lossless, and far quicker to hand over than the raw pixels.
    const png = await page.$eval("#canvas", (c) =>
      (c.width && c.height ? c.toDataURL("image/png").split(",")[1] : null));
    if (!png) return false;
    await writeFile(path, Buffer.from(png, "base64"));
    return true;
  },
  async shot({ path }) {
    await page.screenshot({ path, captureBeyondViewport: false });
    return true;
  },
  async violations() {
    return violations.concat(await page.evaluate(() => window.__bwViolations || []));
  },
  async click({ x, y, button = "left" }) {
    const at = await canvasPoint(x, y);
    await page.mouse.click(at.x, at.y, { button });
    return true;
  },
  async tap({ x, y, holdMs = 0 }) {
    const at = await canvasPoint(x, y);
    const session = await page.createCDPSession();
    const point = [{ x: at.x, y: at.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
    await session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point });
    if (holdMs > 0) await new Promise((resolve) => setTimeout(resolve, holdMs));
    await session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await session.detach();
    return true;
  },
  async gesture({ kind, x, y }) {
    // Touches moved a frame apart, as fingers do: two spreading (a pinch),
    // or one going down and to the right (a drag, a pull to refresh).
    const session = await page.createCDPSession();
    const fingers = (i) => (kind === "pinch"
      ? [{ x: x - 15 - 10 * i, y, id: 1 }, { x: x + 15 + 10 * i, y, id: 2 }]
      : [{ x: x + 10 * i, y: y + 20 * i, id: 1 }]);
    await session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: fingers(0) });
    for (let i = 1; i <= 10; i++) {
      await new Promise((resolve) => setTimeout(resolve, 16));
      await session.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: fingers(i) });
    }
    await session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await session.detach();
    return true;
  },
  async key({ key, repeats = 0 }) {
    await page.keyboard.down(key);
    for (let i = 0; i < repeats; i++) await page.keyboard.down(key);  // the keyboard's auto-repeat
    await page.keyboard.up(key);
    return true;
  },
  async viewport(screen) {
    await page.setViewport(device(screen));
    return true;
  },
  async cpu() {
    // One session for every reading: attaching one makes the open page
    // paint again, which would be counted as the page's own.
    browserSession ??= await browser.target().createCDPSession();
    const { processInfo } = await browserSession.send("SystemInfo.getProcessInfo");
    return processInfo.filter((p) => p.type === "renderer").reduce((sum, p) => sum + p.cpuTime, 0);
  },
  async close() {
    await browser.close();
    process.exit(0);
  },
};

// The pipes as sockets, which the event loop watches: a file stream's read
// would block a worker thread, and with it the driver's exit.
const pipe = (path, writable) => new Socket({
  fd: openSync(path, (writable ? constants.O_WRONLY : constants.O_RDONLY) | constants.O_NONBLOCK),
  readable: !writable, writable });
const out = pipe(answers, true);
const lines = createInterface({ input: pipe(requests, false) });
for await (const line of lines) {
  let answer;
  try {
    const request = JSON.parse(line);
    const handler = handlers[request.cmd];
    if (!handler) throw new Error(`no such request: ${request.cmd}`);
    answer = { ok: true, value: (await handler(request)) ?? null };
  } catch (e) {
    answer = { ok: false, error: String(e && e.message ? e.message : e) };
  }
  out.write(JSON.stringify(answer) + "\n");
}
await browser.close();
