// What a phone's player expects of the page: the screen kept on, nothing under a notch, a card
// when held upright, sound back after an interruption, an install button, the back gesture, a
// layout for either hand, a frame rate the phone can hold and a low quality for a slow one.
// Chromium emulates none of the wake lock, the insets, an audio interruption, an install offer
// or a slow display, so the page is handed them where the real signal enters.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import * as h from "./harness.mjs";

let server, browser;
before(async () => {
  server = await h.serve();
  browser = await h.launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// A page with a stand-in wake lock (headless Chromium refuses the real one) and full screen and
// orientation lock that say what was asked of them.
async function phonePage(options = {}) {
  const page = await browser.context.newPage();
  await page.addInitScript((o) => {
    window.phoneLog = [];
    const log = (what) => window.phoneLog.push(what);
    if (o.insets) window.ZORVI_PAGE = { insets: o.insets };
    if (o.fedFrames) window.ZORVI_PAGE = { ...(window.ZORVI_PAGE || {}), fedFrames: true };
    const values = { ...(o.prefs || {}) };
    if (o.volume !== undefined) values.Volume = { float: o.volume };
    if (Object.keys(values).length)
      localStorage.setItem("zorvi.prefs", JSON.stringify({ version: 1, values }));
    if (o.noWakeLock) {
      Object.defineProperty(Navigator.prototype, "wakeLock", { configurable: true, get: () => undefined });
    } else {
      const api = {
        async request(type) {
          log("request " + type);
          const sentinel = new EventTarget();
          sentinel.released = false;
          sentinel.release = async () => { sentinel.released = true; log("release"); };
          return sentinel;
        },
      };
      Object.defineProperty(Navigator.prototype, "wakeLock", { configurable: true, get: () => api });
    }
    Element.prototype.requestFullscreen = async function () { log("fullscreen"); };
    if (screen.orientation)
      screen.orientation.lock = async (how) => { log("lock " + how); };
  }, options);
  return page;
}

const shown = (s, path) => h.object(s, path).active;
const tap = async (page, path) => {
  const p = await h.pointOf(page, path);
  await page.touchscreen.tap(p.x, p.y);
};
// The page's own animation frames: the game's loop runs on them.
const browserFrames = (page, n) => page.evaluate((count) => new Promise((ok) => {
  let seen = 0;
  const step = () => (++seen >= count ? ok() : requestAnimationFrame(step));
  requestAnimationFrame(step);
}), n);
// The session stays open: closing it would drop the emulated size.
const sessions = new WeakMap();
const resize = async (page, width, height) => {
  if (!sessions.has(page)) sessions.set(page, await page.context().newCDPSession(page));
  await sessions.get(page).send("Emulation.setDeviceMetricsOverride",
                                { width, height, deviceScaleFactor: 2, mobile: true });
  await h.until(page, (w) => window.innerWidth === w, width);
};

test("the wake lock is held while play runs and let go in a pause, hidden or upright", async () => {
  const page = await phonePage();
  try {
    await page.goto(server.url + "?scene=GamePlay");
    await h.until(page, () => window.zorvi.ready && window.zorvi.frames > 0);
    assert.equal(await page.evaluate(() => window.zorvi.awake), false, "not before the tap");
    await page.tap("#start");
    await h.playing(page);
    await h.until(page, () => window.zorvi.awake);
    const log = () => page.evaluate(() => window.phoneLog.slice());
    assert.deepEqual((await log()).filter((e) => e.startsWith("lock") || e === "fullscreen"),
                     ["fullscreen", "lock landscape"], "full screen, then held sideways");
    await tap(page, "/Canvas/Pause Button");
    await h.until(page, () => !window.zorvi.awake);
    await tap(page, "/UI/PauseMenu/Menu/ResumeButton");
    await h.until(page, () => window.zorvi.awake);
    await h.setHidden(page, true);
    await h.until(page, () => !window.zorvi.awake);
    await h.setHidden(page, false);
    await h.frames(page, 2);
    assert.equal(await page.evaluate(() => window.zorvi.awake), false, "the pause menu shows");
    await tap(page, "/UI/PauseMenu/Menu/ResumeButton");
    await h.until(page, () => window.zorvi.awake);
    const told = await log();
    assert.equal(told.filter((e) => e === "request screen").length,
                 told.filter((e) => e === "release").length + 1, "every lock let go but this one");
  } finally {
    await page.close();
  }
});

test("a browser without a wake lock plays as before", async () => {
  const page = await phonePage({ noWakeLock: true });
  try {
    await h.open(page, server.url, "?scene=GamePlay");
    await h.playing(page);
    await h.frames(page, 10);
    assert.equal(await page.evaluate(() => window.zorvi.awake), false);
    assert.equal(await page.evaluate(() => window.zorvi.error), null);
  } finally {
    await page.close();
  }
});

// Every shown element a canvas lays out, but for backdrops stretched over the whole screen.
function laidOut(state) {
  const active = new Map(state.objects.map((o) => [o.path, o.active]));
  const shownAll = (p) => p.split("/").slice(1).every((_, i, parts) =>
    active.get("/" + parts.slice(0, i + 1).join("/")) !== false);
  return state.objects.filter((o) => shownAll(o.path) && o.path.split("/").length > 2 &&
    o.components.some((c) => c.type === "UiRect") &&
    !o.components.some((c) => c.type === "UiRect" && c.fields.anchorMin?.[0] === 0 &&
                                c.fields.anchorMin?.[1] === 0 && c.fields.anchorMax?.[0] === 1 &&
                                c.fields.anchorMax?.[1] === 1)).map((o) => o.path);
}

test("with a notch on either side nothing laid out lies under it, and the 3D view fills the screen",
     async () => {
  const plain = await phonePage();
  const where = {};
  try {
    await h.open(plain, server.url, "?scene=GamePlay");
    await h.playing(plain);
    for (const p of ["/Canvas/Direction Joystick Panel", "/Canvas/Camera Joystick Panel"])
      where[p] = await h.pointOf(plain, p);
  } finally {
    await plain.close();
  }
  // Left, right, top, bottom in CSS pixels: the notch left (landscape one way), then right.
  for (const insets of [[47, 0, 0, 21], [0, 47, 0, 21]]) {
    const page = await phonePage({ insets });
    try {
      await h.open(page, server.url, "?scene=GamePlay");
      await h.playing(page);
      const [left, right, top, bottom] = insets;
      const safe = { x0: left, x1: 844 - right, y0: top, y1: 390 - bottom };
      assert.deepEqual(await page.evaluate(() => [window.zorvi.width, window.zorvi.height]),
                       [1688, 780], "the picture is the whole screen");
      const move = await h.pointOf(page, "/Canvas/Direction Joystick Panel");
      const look = await h.pointOf(page, "/Canvas/Camera Joystick Panel");
      const was = where["/Canvas/Direction Joystick Panel"];
      const wasLook = where["/Canvas/Camera Joystick Panel"];
      assert.ok(Math.abs(move.x - (was.x + left)) < 0.01, `${insets}: the move stick moved in`);
      assert.ok(Math.abs(look.x - (wasLook.x - right)) < 0.01, `${insets}: the look stick too`);
      assert.ok(Math.abs(move.y - (was.y - bottom)) < 0.01, `${insets}: and up from the corner`);
      const check = async (state, what) => {
        const paths = laidOut(state);
        assert.ok(paths.length > 5, what);
        for (const p of paths) {
          const c = await h.pointOf(page, p);
          assert.ok(c.x >= safe.x0 && c.x <= safe.x1 && c.y >= safe.y0 && c.y <= safe.y1,
                    `${insets} ${what}: ${p} at ${c.x},${c.y}`);
        }
      };
      await check(await h.dump(page), "play");
      await tap(page, "/Canvas/Pause Button");
      await h.frames(page, 3);
      const paused = await h.dump(page);
      assert.ok(shown(paused, "/UI/PauseMenu"));
      await check(paused, "pause menu");
      await h.screenshot(page, `notch-${left ? "left" : "right"}`);
    } finally {
      await page.close();
    }
  }
});

test("held upright the card shows and nothing ticks; sideways again play is paused", async () => {
  const page = await phonePage();
  try {
    await h.open(page, server.url, "?scene=GamePlay");
    await h.playing(page);
    await resize(page, 390, 844);
    await h.until(page, () => getComputedStyle(document.getElementById("turn")).display === "flex");
    const upright = await h.dump(page);
    await browserFrames(page, 30);
    const still = await h.dump(page);
    assert.equal(still.tick, upright.tick, "no tick while upright");
    assert.equal(still.timeScale, 1);
    // Through the session that holds the upright size: the page's own screenshot would put the
    // page's landscape size back first. At CSS size, as README shows it.
    const shot = await sessions.get(page).send("Page.captureScreenshot", {
      format: "png", clip: { x: 0, y: 0, width: 390, height: 844, scale: 0.5 } });
    fs.mkdirSync(h.shots, { recursive: true });
    fs.writeFileSync(path.join(h.shots, "portrait-card.png"), Buffer.from(shot.data, "base64"));
    await resize(page, 844, 390);
    await h.frames(page, 3);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById("turn")).display),
                 "none");
    const back = await h.dump(page);
    assert.ok(shown(back, "/UI/PauseMenu/Menu"), "the pause menu");
    assert.equal(back.timeScale, 0);
    assert.equal(back.time, upright.time, "game time stood still");
  } finally {
    await page.close();
  }
});

test("the title, turned upright and back, goes on as it was", async () => {
  const page = await phonePage();
  try {
    await h.open(page, server.url);
    await resize(page, 390, 844);
    const upright = await h.dump(page);
    await browserFrames(page, 10);
    assert.equal((await h.dump(page)).tick, upright.tick);
    await resize(page, 844, 390);
    await h.frames(page, 3);
    const back = await h.dump(page);
    assert.equal(back.scene, "StartScreen");
    assert.equal(back.timeScale, upright.timeScale);
    assert.ok(back.objects.every((o) => !o.path.startsWith("/UI/PauseMenu") || !o.active));
  } finally {
    await page.close();
  }
});

test("sound suspended by a hidden page or another app comes back on the next tap, as loud as stored",
     async () => {
  const page = await phonePage({ volume: 0.25 });
  try {
    await h.open(page, server.url);
    const states = () => page.evaluate(() => window.zorvi.audioContexts.map((c) => c.state));
    await h.until(page, () => window.zorvi.audioContexts.length > 0 &&
                              window.zorvi.audioContexts.every((c) => c.state === "running"));
    const volume = () => page.evaluate(() => Module.ccall("zorvi_web_master_volume", "number", [], []));
    assert.equal(await volume(), 0.25);
    for (const how of ["hidden", "taken"]) {
      if (how === "hidden") {
        await h.setHidden(page, true);
        await page.evaluate(() => Promise.all(window.zorvi.audioContexts.map((c) => c.suspend())));
        await h.setHidden(page, false);
      } else {
        await page.evaluate(() => Promise.all(window.zorvi.audioContexts.map((c) => c.suspend())));
      }
      assert.ok((await states()).every((s) => s === "suspended"), how);
      await page.touchscreen.tap(420, 20);
      await h.until(page, () => window.zorvi.audioContexts.every((c) => c.state === "running"));
      assert.equal(await volume(), 0.25, how);
      assert.equal((await h.dump(page)).prefs.Volume, 0.25, how);
    }
  } finally {
    await page.close();
  }
});

const hidden = (page, id) =>
  page.evaluate((i) => getComputedStyle(document.getElementById(i)).display === "none", id);

test("installable: full screen with its name and icons, and Install over the title when offered",
     async () => {
  const page = await phonePage();
  try {
    await h.open(page, server.url);
    const manifest = await page.evaluate(async () => {
      const m = await (await fetch(document.querySelector("link[rel=manifest]").href)).json();
      const icons = [];
      for (const icon of m.icons) {
        const image = new Image();
        image.src = new URL(icon.src, location.href).href;
        await image.decode();
        icons.push([icon.sizes, image.naturalWidth + "x" + image.naturalHeight]);
      }
      return { name: m.name, display: m.display, orientation: m.orientation, icons };
    });
    assert.deepEqual(manifest, { name: "Zorvi", display: "fullscreen", orientation: "landscape",
                                 icons: [["192x192", "192x192"], ["512x512", "512x512"]] });
    await h.frames(page, 130);  // past the title's fade-in
    // Chromium itself may offer it here (a secure origin with a manifest and a worker).
    if (!(await page.evaluate(() => window.zorvi.installOffered)))
      assert.ok(await hidden(page, "install"), "nothing offered yet");
    await page.evaluate(() => {
      const offer = new Event("beforeinstallprompt", { cancelable: true });
      offer.prompt = async () => { window.phoneLog.push("prompt"); };
      offer.userChoice = Promise.resolve({ outcome: "accepted" });
      window.dispatchEvent(offer);
      window.offerTaken = offer.defaultPrevented;
    });
    assert.equal(await page.evaluate(() => window.offerTaken), true, "no browser bar of its own");
    await h.until(page, () => getComputedStyle(document.getElementById("install")).display === "block");
    await h.screenshot(page, "install-button");
    // Only over the title menu: not over its settings.
    await tap(page, "/UI/StartScreen/SettingButton");
    await h.until(page, () => getComputedStyle(document.getElementById("install")).display === "none");
    await page.evaluate(() => history.back());
    await h.until(page, () => getComputedStyle(document.getElementById("install")).display === "block");
    const box = await page.locator("#install").boundingBox();
    assert.ok(box.width >= 44 && box.height >= 44, "a thumb's target");
    await page.tap("#install");
    await h.until(page, () => window.zorvi.installChoice === "accepted");
    assert.deepEqual(await page.evaluate(() => window.phoneLog.filter((e) => e === "prompt")),
                     ["prompt"]);
    assert.ok(await hidden(page, "install"), "asked once, then gone");
    assert.equal((await h.dump(page)).scene, "StartScreen", "the tap went to the page, not the game");
  } finally {
    await page.close();
  }
});

test("the back gesture pauses play, steps back through the menus and never leaves the page",
     async () => {
  const page = await phonePage();
  try {
    await h.open(page, server.url, "?scene=GamePlay");
    await h.playing(page);
    const url = page.url();
    const back = async (n) => {
      await page.evaluate(() => history.back());
      await h.until(page, (k) => window.zorvi.backs >= k, n);
      await h.frames(page, 3);
    };
    await back(1);
    let state = await h.dump(page);
    assert.ok(shown(state, "/UI/PauseMenu/Menu"), "play paused");
    assert.equal(state.timeScale, 0);
    await tap(page, "/UI/PauseMenu/Menu/SettingButton");
    await h.frames(page, 3);
    assert.ok(shown(await h.dump(page), "/UI/PauseMenu/Setting"));
    await back(2);
    state = await h.dump(page);
    assert.ok(shown(state, "/UI/PauseMenu/Menu") && !shown(state, "/UI/PauseMenu/Setting"),
              "the settings, back to the menu");
    await back(3);
    await back(4);
    state = await h.dump(page);
    assert.ok(shown(state, "/UI/PauseMenu/Menu"), "and no further: never back into play");
    assert.equal(state.timeScale, 0);
    assert.equal(page.url(), url, "still on the page");
    assert.equal(await page.evaluate(() => history.state && history.state.zorvi), true);
  } finally {
    await page.close();
  }
});

test("mirrored for the other hand, with large buttons: the sticks change sides, keep clear of a " +
     "notch and take the thumbs where they are", async () => {
  const where = {};
  const plain = await phonePage();
  try {
    await h.open(plain, server.url, "?scene=GamePlay");
    await h.playing(plain);
    for (const p of ["/Canvas/Direction Joystick Panel", "/Canvas/Camera Joystick Panel",
                     "/Canvas/Shoot Button"])
      where[p] = await h.pointOf(plain, p);
  } finally {
    await plain.close();
  }
  // The first play's coach marks seen, so that the picture shows the controls alone.
  const prefs = { MirrorControls: { int: 1 }, ButtonSize: { int: 2 }, ControlOpacity: { float: 0.8 },
                  CoachMarks: { int: 15 } };
  const page = await phonePage({ prefs });
  try {
    await h.open(page, server.url, "?scene=GamePlay");
    await h.playing(page);
    for (const [p, was] of Object.entries(where)) {
      const now = await h.pointOf(page, p);
      if (p.endsWith("Panel")) {
        assert.ok(Math.abs(now.x - (844 - was.x)) < 0.01, `${p} across: ${now.x} for ${was.x}`);
        assert.ok(Math.abs(now.y - was.y) < 0.01, `${p} at its height`);
      } else {
        assert.ok(now.x < 422, `${p} on the left`);
      }
    }
    const state = await h.dump(page);
    assert.ok(Math.abs(h.component(state, "/Canvas/Controls", "IdleOpacity").idleOpacity - 0.8) < 1e-6);
    await h.screenshot(page, "phone-mirrored", { scale: "css" });  // README's picture
    // Both thumbs at once on the mirrored sticks: the right one moves her, the left one looks.
    const move = await h.pointOf(page, "/Canvas/Direction Joystick Panel");
    const look = await h.pointOf(page, "/Canvas/Camera Joystick Panel");
    const fingers = new h.Fingers(page);
    await fingers.start(1, move);
    await fingers.start(2, look);
    await fingers.move({ 1: { x: move.x, y: move.y - 40 }, 2: { x: look.x + 40, y: look.y } });
    await h.frames(page, 2);
    const held = h.component(await h.dump(page), "/Canvas/Controls", "UIButtonsManager");
    assert.equal(held.vertiSimu, 1, "forwards");
    assert.ok(held.cameraJoystickX > 0.5, "and the camera turns");
    await fingers.end(1);
    await fingers.end(2);
  } finally {
    await page.close();
  }
  // Mirrored on a phone with its notch on the left: all of it stays in the safe area.
  const notched = await phonePage({ prefs, insets: [47, 0, 0, 21] });
  try {
    await h.open(notched, server.url, "?scene=GamePlay");
    await h.playing(notched);
    const paths = laidOut(await h.dump(notched));
    assert.ok(paths.length > 5);
    for (const p of paths) {
      const c = await h.pointOf(notched, p);
      assert.ok(c.x >= 47 && c.x <= 844 && c.y >= 0 && c.y <= 390 - 21, `${p} at ${c.x},${c.y}`);
    }
  } finally {
    await notched.close();
  }
});

test("late frames step the render scale down and calm ones back up; a fixed scale holds, and " +
     "the tick stays at 60 Hz", async () => {
  const page = await phonePage({ fedFrames: true });
  try {
    await h.open(page, server.url, "?scene=GamePlay");
    await h.playing(page);
    const scale = () => page.evaluate(() => Module.ccall("zorvi_web_render_scale", "number", [], []));
    const feed = (seconds, each) => page.evaluate(([s, e]) => {
      for (let t = 0; t < s; t += e) Module.ccall("zorvi_web_frame_seconds", null, ["number"], [e]);
    }, [seconds, each]);
    // Frames of `each` seconds until the scale changes: how long that took, and the new scale.
    const until = (each) => page.evaluate((e) => {
      const scale = () => Module.ccall("zorvi_web_render_scale", "number", [], []);
      const was = scale();
      let t = 0;
      while (scale() === was && t < 20) {
        Module.ccall("zorvi_web_frame_seconds", null, ["number"], [e]);
        t += e;
      }
      return [t, scale()];
    }, each);
    assert.equal(await scale(), 0.75, "a 2x phone draws 1.5 pixels a CSS pixel");
    const before = await h.dump(page);
    const near = ([t, s], seconds, want, what) => {
      assert.ok(t >= seconds - 1e-6 && t < seconds + 0.05, `${what}: after ${t} s`);
      assert.equal(s, want, what);
    };
    near(await until(1 / 30), 2, 0.625, "a step down after 2 s of late frames");
    near(await until(1 / 30), 2, 0.5, "and another");
    near(await until(1 / 60), 5, 0.625, "a step up after 5 s that keep time");
    // The settings show it, and fix it.
    await tap(page, "/Canvas/Pause Button");
    await h.frames(page, 3);
    await tap(page, "/UI/PauseMenu/Menu/SettingButton");
    await h.frames(page, 3);
    await tap(page, "/UI/PauseMenu/Setting/SoundTab");
    await h.frames(page, 3);
    const readout = "/UI/PauseMenu/Setting/SystemSetting/RenderScaleValue";
    assert.equal(h.component(await h.dump(page), readout, "Text").text, "63 %");
    await page.evaluate(() => Module.ccall("zorvi_web_set_int", null, ["string", "number"],
                                           ["RenderScale", 1]));
    await h.frames(page, 3);
    await feed(6.1, 1 / 30);
    await h.frames(page, 3);
    assert.equal(await scale(), 1, "fixed at 100 %, late frames or not");
    assert.equal(h.component(await h.dump(page), readout, "Text").text, "100 %");
    const after = await h.dump(page);
    assert.ok(Math.abs((after.realTime - before.realTime) / (after.tick - before.tick) - 1 / 60) < 1e-6,
              "every tick is 1/60 s");
  } finally {
    await page.close();
  }
});

test("?quality=low draws blob shadows and ?shadows=map the sun's shadow map", async () => {
  // WebGL does not name the rasteriser behind it, so left alone the page draws the map, even on
  // the SwiftShader here: blobs at ?quality=low show the address's choice arriving.
  const page = await browser.context.newPage();
  for (const [query, shadows] of [["?quality=low", "blob"], ["?shadows=map", "map"],
                                  ["?quality=low&shadows=map", "map"]]) {
    await h.open(page, server.url, query);
    assert.equal(await page.evaluate(() => window.zorvi.shadows), shadows, query);
    await h.frames(page, 3);
  }
  await page.close();
});
