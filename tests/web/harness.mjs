// What every browser test shares: a static server of the build folder on a free port, Debian's
// Chromium with WebGL 2 through SwiftShader in its own temporary profile, and the page's hooks.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../..");
export const site = process.env.ZORVI_WEB_SITE || path.join(root, "build/web/site");
export const shots = path.join(root, "build/web/screenshots");

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".webmanifest": "application/manifest+json",
  ".png": "image/png", ".json": "application/json",
};

// Serves `folder` and nothing outside it, on 127.0.0.1 and a port the system picks.
export async function serve(folder = site) {
  const base = fs.realpathSync(folder);
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    let file;
    try {
      const url = new URL(req.url, "http://localhost");
      file = path.join(base, decodeURIComponent(url.pathname));
      if (url.pathname.endsWith("/")) file = path.join(file, "index.html");
      file = fs.realpathSync(file);
    } catch {
      file = null;
    }
    if (!file || !file.startsWith(base + path.sep) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "content-type": types[path.extname(file)] || "application/octet-stream",
                         "cache-control": "no-cache" });
    fs.createReadStream(file).pipe(res);
  });
  server.on("connection", (s) => { sockets.add(s); s.on("close", () => sockets.delete(s)); });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    async close() {
      for (const s of sockets) s.destroy();
      await new Promise((ok) => server.close(ok));
    },
  };
}

export const phone = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 2, isMobile: true,
                       hasTouch: true };

// A browser in a fresh temporary profile; close() removes the profile too.
export async function launch(options = phone) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zorvi-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.ZORVI_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--no-first-run", "--autoplay-policy=user-gesture-required",
           "--disable-background-timer-throttling", "--disable-renderer-backgrounding"],
    ...options,
  });
  const page = context.pages()[0] || (await context.newPage());
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  return {
    context, page, errors,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Waits for a condition in the page; conditions, never fixed sleeps.
export async function until(page, fn, arg, timeout = 60000) {
  try {
    if (fn.constructor.name === "AsyncFunction") {
      // waitForFunction takes a promise for a true value; these are polled from here instead.
      const end = Date.now() + timeout;
      while (!(await page.evaluate(fn, arg))) {
        if (Date.now() > end) throw new Error("page.evaluate: Timeout " + timeout + "ms exceeded.");
        await new Promise((ok) => setTimeout(ok, 20));
      }
    } else {
      await page.waitForFunction(fn, arg, { timeout, polling: 20 });
    }
  } catch (e) {
    // What the page was doing, for the failure's message.
    const state = await page.evaluate(async () => JSON.stringify({
      zorvi: { ...window.zorvi, audioContexts: undefined, log: window.zorvi?.log?.slice(-10) },
      controlled: !!navigator.serviceWorker?.controller, caches: await caches.keys(),
      url: location.href,
    })).catch((why) => String(why));
    e.message += "\nwaiting for " + fn.toString() + "\npage: " + state;
    throw e;
  }
}

// Waits until `count` more frames have been drawn and the game has run `count` more ticks: a
// frame that comes sooner than a tick runs none, so frames alone can pass with nothing done.
export async function frames(page, count) {
  const now = await page.evaluate(() => ({ frames: window.zorvi.frames, tick: window.zorvi.tick }));
  await until(page, (n) => window.zorvi.frames >= n.frames && window.zorvi.tick >= n.tick,
              { frames: now.frames + count, tick: now.tick + count });
}

// Waits until the game clock runs: the play scene starts frozen behind its fade-in and countdown.
export async function playing(page) {
  await until(page, () => {
    if (!Module.ccall("zorvi_web_dump", "number", ["string"], ["/tmp/playing.json"])) return false;
    return JSON.parse(FS.readFile("/tmp/playing.json", { encoding: "utf8" })).timeScale === 1;
  });
}

// Takes screenshots until one shows more than `min` colours (a scene fades in from black); the
// count.
export async function drawn(page, name, min = 50, timeout = 60000) {
  const end = Date.now() + timeout;
  for (;;) {
    const seen = await colours(page, name);
    if (seen > min) return seen;
    if (Date.now() > end) throw new Error(`${name}: ${seen} colours after ${timeout} ms`);
    await frames(page, 5);
  }
}

// Opens the game and taps the start overlay; resolves at the first frame of play.
export async function open(page, url, query = "") {
  await page.goto(url + query);
  await until(page, () => window.zorvi.ready && window.zorvi.frames > 0 || window.zorvi.error);
  const error = await page.evaluate(() => window.zorvi.error);
  if (error) throw new Error("the game did not start: " + error);
  await page.tap("#start");
  await until(page, () => window.zorvi.started && window.zorvi.tick > 2);
}

// The state dump of the running game.
export async function dump(page) {
  return JSON.parse(await page.evaluate(() => {
    if (!Module.ccall("zorvi_web_dump", "number", ["string"], ["/tmp/state.json"]))
      throw new Error("no dump");
    return FS.readFile("/tmp/state.json", { encoding: "utf8" });
  }));
}

// The CSS point of a user-interface object's centre.
export async function pointOf(page, objectPath) {
  const text = await page.evaluate((p) => Module.ccall("zorvi_web_css_point", "string",
                                                       ["string"], [p]), objectPath);
  if (!text) throw new Error("no object at " + objectPath);
  const [x, y] = text.split(" ").map(Number);
  return { x, y };
}

export function component(state, objectPath, type) {
  const object = state.objects.find((o) => o.path === objectPath);
  if (!object) throw new Error("no object " + objectPath + " in the dump");
  const c = object.components.find((k) => k.type === type);
  if (!c) throw new Error("no " + type + " on " + objectPath);
  return c.fields;
}

export function object(state, objectPath) {
  const o = state.objects.find((k) => k.path === objectPath);
  if (!o) throw new Error("no object " + objectPath + " in the dump");
  return o;
}

// Hides or shows the page as a phone's browser does when the player switches away and back.
export async function setHidden(page, hidden) {
  await page.evaluate((hide) => {
    Object.defineProperty(document, "visibilityState", { configurable: true,
                                                         get: () => (hide ? "hidden" : "visible") });
    Object.defineProperty(document, "hidden", { configurable: true, get: () => hide });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

// Real multi-touch: every finger in one event, as a phone sends them.
export class Fingers {
  constructor(page) { this.page = page; this.down = new Map(); }
  async cdp() { return this.session ||= await this.page.context().newCDPSession(this.page); }
  points() { return [...this.down].map(([id, p]) => ({ id, x: p.x, y: p.y })); }
  async send(type) {
    await (await this.cdp()).send("Input.dispatchTouchEvent", { type, touchPoints: this.points() });
  }
  async start(id, p) { this.down.set(id, p); await this.send("touchStart"); }
  async move(moves) { for (const [id, p] of Object.entries(moves)) this.down.set(Number(id), p);
                      await this.send("touchMove"); }
  // The protocol's touchEnd lifts the points it lists.
  async end(id) {
    const p = this.down.get(id);
    this.down.delete(id);
    await (await this.cdp()).send("Input.dispatchTouchEvent",
                                  { type: "touchEnd", touchPoints: [{ id, x: p.x, y: p.y }] });
  }
  async cancel() { this.down.clear(); await this.send("touchCancel"); }
}

export function keep(name, png) {
  fs.mkdirSync(shots, { recursive: true });
  fs.writeFileSync(path.join(shots, name + ".png"), png);
}

export async function screenshot(page, name, options = {}) {
  fs.mkdirSync(shots, { recursive: true });
  const file = path.join(shots, name + ".png");
  return await page.screenshot({ path: file, ...options });
}

// How many colours a screenshot of the page holds (sampled small): a drawn game shows many, a
// blank or lost canvas one or two. The screenshot is kept in the build folder.
export async function colours(page, name) {
  const png = await screenshot(page, name);
  return await page.evaluate(async (data) => {
    const image = new Image();
    image.src = "data:image/png;base64," + data;
    await image.decode();
    const c = new OffscreenCanvas(96, 48);
    const g = c.getContext("2d");
    g.drawImage(image, 0, 0, 96, 48);
    const d = g.getImageData(0, 0, 96, 48).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    return seen.size;
  }, png.toString("base64"));
}
