// What the browser tests share: a static server on 127.0.0.1, the game's log read from the console, the
// finger (touches through the devtools protocol), PNG checks and one browser launch on a profile.
import { chromium } from "playwright-core";
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { existsSync } from "node:fs";
import { basename, extname, join } from "node:path";
import { inflateSync } from "node:zlib";

export const chromiumPath = process.env.GALLOP_CHROMIUM || "/usr/bin/chromium";
export const timeoutMs = Number(process.env.GALLOP_E2E_TIMEOUT_MS || 90000);

export const kStartArea = "UI_StartPage/StartArea";
export const kCollect = "UI_ResultPage/WinPanel/CollectButton";
export const kRetry = "UI_ResultPage/LosePanel/RetryButton";
export const kUnlockOk = "UI_StageUnlockPopup/Panel/OkButton";

// ---- a static server on loopback ------------------------------------------------------------------------
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream" };
export function serve(root) {
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    const file = join(root, path === "/" ? "index.html" : path);
    if (!file.startsWith(root) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    const body = await readFile(file);
    res.writeHead(200, { "Content-Type": types[extname(file)] || "application/octet-stream",
                         "Content-Length": body.length, "Cache-Control": "no-store" });
    res.end(body);
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok(server)));
}

// ---- the game's log, read from the page's console ---------------------------------------------------------
export class GameLog {
  constructor() { this.events = []; this.lines = []; }
  attach(page) {
    page.on("console", (msg) => {
      const text = msg.text();
      this.lines.push(text);
      if (!text.startsWith("{")) return;
      try {
        const record = JSON.parse(text);
        if (record.event) this.events.push(record);
      } catch { /* a line of another kind */ }
    });
    page.on("pageerror", (err) => this.lines.push("pageerror: " + err.message));
  }
  count(name) { return this.events.filter((e) => e.event === name).length; }
  last(name) { return [...this.events].reverse().find((e) => e.event === name); }
  async waitFor(name, after = 0, ms = timeoutMs) {
    const until = Date.now() + ms;
    while (Date.now() < until) {
      const seen = this.events.filter((e) => e.event === name);
      if (seen.length > after) return seen[seen.length - 1];
      await sleep(50);
    }
    throw new Error(`no "${name}" event within ${ms} ms; the page's last lines:\n` + this.lines.slice(-15).join("\n"));
  }
}

export const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// ---- the finger -------------------------------------------------------------------------------------------
// Where a UI object is, in page pixels, asked of the running game; null while it is missing or hidden.
export async function uiPoint(page, path) {
  return page.evaluate((p) => {
    const answer = Module.ccall("gallop_ui_point", "string", ["string"], [p]);
    if (!answer) return null;
    const [x, y] = answer.split(",").map(Number);
    const canvas = document.getElementById("canvas");
    const box = canvas.getBoundingClientRect();
    return { x: box.left + x * (box.width / canvas.width), y: box.top + y * (box.height / canvas.height) };
  }, path);
}

export async function waitForUi(page, path, ms = timeoutMs) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    const at = await uiPoint(page, path);
    if (at) return at;
    await sleep(100);
  }
  throw new Error(`"${path}" never appeared within ${ms} ms`);
}

export class Finger {
  constructor(cdp) { this.cdp = cdp; }
  down(at) { return this.cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: at.x, y: at.y }] }); }
  up() { return this.cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] }); }
  async tap(at) {
    await this.down(at);
    await sleep(80);
    await this.up();
  }
}

// ---- pictures ---------------------------------------------------------------------------------------------
// Decodes an 8-bit RGB(A) PNG as chromium writes it and tells how varied it is.
export function pngStats(buffer) {
  let at = 8, width = 0, height = 0, channels = 4;
  const idat = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString("ascii", at + 4, at + 8);
    const data = buffer.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || (data[9] !== 6 && data[9] !== 2)) throw new Error("unexpected PNG format");
      channels = data[9] === 6 ? 4 : 3;
    } else if (type === "IDAT") idat.push(data);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = v & 0xff;
    }
  }
  const colours = new Set();
  let lit = 0;
  for (let i = 0; i < pixels.length; i += channels) {
    const r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
    colours.add((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    if (r + g + b > 60) ++lit;
  }
  return { width, height, colours: colours.size, litShare: lit / (width * height) };
}

// The whole page goes to the file; the check looks at the canvas's part of it (on a wide screen the bars
// beside the game are meant to be black).
export async function shot(page, file) {
  const name = basename(file);
  await page.screenshot({ path: file });
  const clip = await page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
  const stats = pngStats(await page.screenshot({ clip }));
  // A blank canvas is black or one flat colour; a drawn game screen has hundreds of colours and light.
  if (stats.colours < 64 || stats.litShare < 0.2)
    throw new Error(`${name} looks blank or uniform: ${stats.colours} colours, ${(stats.litShare * 100).toFixed(1)}% lit`);
  console.log(`e2e: ${name} ${stats.width}x${stats.height}, ${stats.colours} colours, ${(stats.litShare * 100).toFixed(0)}% lit`);
  return stats;
}

// ---- where the game sits on the screen --------------------------------------------------------------------
// The canvas must fill the screen minus the safe area (the notch, the home bar), keep the game's 9:16 at
// most (a wider screen gets bars left and right, the game centred between them), and draw at the size it is
// shown, so nothing is stretched. insets: { top, right, bottom, left } in page pixels.
export const kPortraitAspect = 9 / 16;
export async function checkFrame(page, name, insets = { top: 0, right: 0, bottom: 0, left: 0 }) {
  const box = await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const r = canvas.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height, pixelWidth: canvas.width,
             pixelHeight: canvas.height, scale: window.devicePixelRatio };
  });
  const view = page.viewportSize();
  const areaWidth = view.width - insets.left - insets.right;
  const areaHeight = view.height - insets.top - insets.bottom;
  const width = Math.min(areaWidth, areaHeight * kPortraitAspect);
  const expected = { left: insets.left + (areaWidth - width) / 2, top: insets.top, width, height: areaHeight };
  const off = Object.keys(expected).filter((k) => Math.abs(box[k] - expected[k]) > 1);
  if (off.length)
    throw new Error(`${name}: the canvas is at ${JSON.stringify(box)}, not ${JSON.stringify(expected)} (${off.join(", ")})`);
  if (Math.abs(box.pixelWidth - box.width * box.scale) > 2 || Math.abs(box.pixelHeight - box.height * box.scale) > 2)
    throw new Error(`${name}: the canvas draws ${box.pixelWidth}x${box.pixelHeight} pixels into a ${box.width}x${box.height} box`);
  console.log(`e2e: ${name}: the canvas is ${Math.round(box.width)}x${Math.round(box.height)} at ` +
              `(${Math.round(box.left)}, ${Math.round(box.top)})`);
  return box;
}

// The page's sound: the game's audio device is the page's audio context (null before SDL opened one).
export function audioState(page) {
  return page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : null));
}

// ---- one browser launch -----------------------------------------------------------------------------------
// options: mobile (a phone's touch screen, the default) or a desktop's; safeArea: insets the page reads
// through env(safe-area-inset-*), emulated by the browser before the page loads.
export async function launch(profile, viewport, extraArgs = [], options = {}) {
  const mobile = options.mobile !== false;
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    viewport,
    deviceScaleFactor: 1,
    hasTouch: true,
    isMobile: mobile,
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
           "--no-first-run", "--disable-background-networking", "--autoplay-policy=user-gesture-required",
           ...extraArgs],
  });
  // A phone's rule for sound: an audio context made before the player touched the page waits, suspended, and
  // may only be resumed once the page has had a tap. Headless chromium starts every audio context running,
  // whatever --autoplay-policy says, so the rule is put in front of the page's own AudioContext here.
  await context.addInitScript(() => {
    const Native = window.AudioContext;
    if (!Native) return;
    window.AudioContext = class extends Native {
      constructor(...args) {
        super(...args);
        super.suspend();
      }
      resume() {
        if (!navigator.userActivation.hasBeenActive)
          return Promise.reject(new DOMException("resume() before the first tap", "NotAllowedError"));
        return super.resume();
      }
    };
  });
  // Nothing leaves the machine: every request to another host is refused.
  await context.route("**/*", (route) => {
    const host = new URL(route.request().url()).hostname;
    return host === "127.0.0.1" ? route.continue() : route.abort();
  });
  const page = context.pages()[0] || (await context.newPage());
  const log = new GameLog();
  log.attach(page);
  const cdp = await context.newCDPSession(page);
  if (options.safeArea) {
    const { top, right, bottom, left } = options.safeArea;
    await cdp.send("Emulation.setSafeAreaInsetsOverride", { insets: { top, right, bottom, left } });
  }
  return { context, page, log, finger: new Finger(cdp) };
}

export async function open(session, url) {
  const started = Date.now();
  await session.page.goto(url);
  await session.page.waitForFunction(() => window.gallopFirstFrameMs || window.gallopError, null, { timeout: timeoutMs });
  const error = await session.page.evaluate(() => window.gallopError);
  if (error) throw new Error("the page says: " + error);
  const init = await session.log.waitFor("game_init");
  const start = await waitForUi(session.page, kStartArea);
  return { init, start, startPageMs: Date.now() - started,
           firstFrameMs: await session.page.evaluate(() => window.gallopFirstFrameMs) };
}

// Plays one race from the start page to the result page; returns the result event. onStarted runs once the
// tap on the start area has started the race.
export async function playRace(session, onStarted = async () => {}) {
  const { page, log, finger } = session;
  const races = log.count("race_started"), results = log.count("result_opened");
  await finger.tap(await waitForUi(page, kStartArea));
  await log.waitFor("race_started", races);
  await onStarted();
  // Hold to gallop, let go to brake; the first stage's guide stops time until the finger does what it asks,
  // so the finger keeps pressing and letting go until the race is decided.
  const middle = { x: page.viewportSize().width / 2, y: page.viewportSize().height * 0.6 };
  const until = Date.now() + timeoutMs;
  while (log.count("result_opened") === results) {
    if (Date.now() > until) throw new Error("the race never reached its result page");
    await finger.down(middle);
    await sleep(2500);
    await finger.up();
    for (let i = 0; i < 40 && log.count("result_opened") === results; ++i) await sleep(100);
  }
  return log.last("result_opened");
}

