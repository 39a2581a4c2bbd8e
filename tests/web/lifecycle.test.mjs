// What a phone does to a running page: hides it, resizes and rotates it, takes its GL context
// away; and quitting, which a page cannot do: the page's own and the title's EXIT.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import * as h from "./harness.mjs";

let server, browser, page;
before(async () => {
  server = await h.serve();
  browser = await h.launch();
  page = browser.page;
  await h.open(page, server.url, "?scene=GamePlay");
  await h.playing(page);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// The page's own animation frames, counted in the page: the game's loop runs on them.
const browserFrames = (n) => page.evaluate((count) => new Promise((ok) => {
  let seen = 0;
  const step = () => (++seen >= count ? ok() : requestAnimationFrame(step));
  requestAnimationFrame(step);
}), n);
const shown = (s, path) => h.object(s, path).active;

test("a hidden page runs nothing, and play comes back in the pause menu", async () => {
  const fingers = new h.Fingers(page);
  const stick = await h.pointOf(page, "/Canvas/Direction Joystick Panel");
  await fingers.start(1, stick);
  await h.frames(page, 2);
  await h.setHidden(page, true);
  const away = await h.dump(page);
  await browserFrames(30);
  const still = await h.dump(page);
  assert.equal(still.tick, away.tick, "no tick while hidden");
  assert.equal(still.realTime, away.realTime);
  assert.equal(still.timeScale, 1, "nothing paused it behind the player's back");
  await h.setHidden(page, false);
  await h.frames(page, 3);
  const back = await h.dump(page);
  assert.ok(shown(back, "/UI/PauseMenu") && shown(back, "/UI/PauseMenu/Menu"), "the pause menu");
  assert.equal(back.timeScale, 0);
  assert.equal(back.time, away.time, "game time stood still");
  const opened = (s) => s.sounds.filter((k) => k.name === "openMenuSound").length;
  assert.equal(opened(back), opened(away) + 1, "the pause menu's own sound");
  const controls = h.component(back, "/Canvas/Controls", "UIButtonsManager");
  assert.equal(controls.vertiSimu, 0, "the finger on the stick was let go");
  await fingers.end(1);
  const resume = await h.pointOf(page, "/UI/PauseMenu/Menu/ResumeButton");
  await fingers.start(5, resume);
  await fingers.end(5);
  await h.frames(page, 3);
  const resumed = await h.dump(page);
  assert.equal(resumed.timeScale, 1);
  assert.ok(!shown(resumed, "/UI/PauseMenu"));
  assert.ok(resumed.time > back.time);
});

test("the fade-in and the countdown go on after the page comes back, into play", async () => {
  const other = await browser.context.newPage();
  try {
    await h.open(other, server.url, "?scene=GamePlay");
    const hiddenAt = await h.dump(other);
    assert.equal(hiddenAt.timeScale, 0, "still fading in or counting down");
    await h.setHidden(other, true);
    await h.setHidden(other, false);
    await h.playing(other);
    const state = await h.dump(other);
    assert.ok(!shown(state, "/UI/PauseMenu"), "no pause menu over the start of play");
    assert.equal(state.timeScale, 1);
  } finally {
    await other.close();
  }
});

test("the canvas follows the window and its pixel ratio, with the controls laid out anew",
     async () => {
  // Upright sizes show the turn-your-phone card instead (phone.test.mjs).
  const sizes = [[844, 390, 2], [640, 360, 1], [915, 412, 3], [740, 360, 3]];
  for (const [width, height, ratio] of sizes) {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Emulation.setDeviceMetricsOverride",
                   { width, height, deviceScaleFactor: ratio, mobile: true });
    const want = [Math.round(width * ratio), Math.round(height * ratio)];
    await h.until(page, (w) => window.zorvi.width === w[0] && window.zorvi.height === w[1], want);
    await h.frames(page, 2);
    const look = await h.pointOf(page, "/Canvas/Camera Joystick Panel");
    const move = await h.pointOf(page, "/Canvas/Direction Joystick Panel");
    // Anchored to the bottom corners of whatever the screen now is.
    const where = `${width}x${height}@${ratio}: ${JSON.stringify([move, look])}`;
    for (const p of [move, look])
      assert.ok(p.x > 0 && p.x < width && p.y > 0 && p.y < height, where);
    assert.ok(move.x < look.x, where);
    assert.equal(Math.round(width - look.x), Math.round(move.x), where);
    assert.equal(Math.round(look.y), Math.round(move.y), where);
    // The protocol's own capture keeps the emulated size and ratio.
    const shot = await cdp.send("Page.captureScreenshot", { format: "png" });
    h.keep(`resize-${width}x${height}@${ratio}`, Buffer.from(shot.data, "base64"));
    await cdp.detach();
  }
});

test("20 lost GL contexts come back drawing the same running game", async () => {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Emulation.setDeviceMetricsOverride",
                 { width: 844, height: 390, deviceScaleFactor: 1, mobile: true });
  await h.frames(page, 2);
  await page.evaluate(() => {
    window.loseContext = document.getElementById("canvas").getContext("webgl2")
      .getExtension("WEBGL_lose_context");
  });
  const first = await h.dump(page);
  let tick = first.tick;
  for (let i = 1; i <= 20; ++i) {
    await page.evaluate(() => window.loseContext.loseContext());
    await h.until(page, (n) => window.zorvi.events.filter((e) => e === "contextlost").length >= n,
                  i);
    await page.evaluate(() => window.loseContext.restoreContext());
    await h.until(page, (n) => window.zorvi.events.filter((e) => e === "contextrestored").length
                               >= n, i);
    await h.frames(page, 2);
    assert.ok(await h.colours(page, "context-restored") > 50, `cycle ${i}: the picture is drawn`);
    const now = await page.evaluate(() => window.zorvi.tick);
    assert.ok(now > tick, `cycle ${i}: still the same game, ticking`);
    tick = now;
  }
  const last = await h.dump(page);
  assert.equal(last.scene, "GamePlay");
  assert.ok(last.realTime > first.realTime, "no reload: the clock went on");
  assert.equal(await page.evaluate(() => performance.getEntriesByType("navigation").length), 1);
  assert.equal(await page.evaluate(() => window.zorvi.error), null);
  await cdp.detach();
});

test("quitting starts over in the address's first scene without a reload", async () => {
  const before = await h.dump(page);
  await page.evaluate(() => Module.ccall("zorvi_web_quit", null, [], []));
  await h.until(page, (t) => window.zorvi.tick < t, before.tick);
  await h.frames(page, 3);
  const state = await h.dump(page);
  assert.equal(state.scene, "GamePlay");
  assert.ok(state.tick < before.tick, "a new run");
  await h.drawn(page, "after-quit");
  assert.deepEqual(browser.errors, []);
});

test("the title's EXIT starts the title afresh in the same game", async () => {
  const title = await browser.context.newPage();
  const starts = (state) => state.log.filter((m) => m.source === "StartScreen.Start").length;
  try {
    await h.open(title, server.url);
    const before = await h.dump(title);
    assert.equal(before.scene, "StartScreen");
    assert.equal(starts(before), 1);
    const exit = await h.pointOf(title, "/UI/StartScreen/ExitButton");
    await title.touchscreen.tap(exit.x, exit.y);
    await h.until(title, () => {
      if (!Module.ccall("zorvi_web_dump", "number", ["string"], ["/tmp/exit.json"])) return false;
      const log = JSON.parse(FS.readFile("/tmp/exit.json", { encoding: "utf8" })).log;
      return log.filter((m) => m.source === "StartScreen.Start").length > 1;
    });
    const after = await h.dump(title);
    assert.equal(after.scene, "StartScreen");
    assert.equal(starts(after), 2, "the title started once more");
    // The same game: its clock went on and its record of sounds holds the button's.
    assert.ok(after.tick > before.tick);
    assert.ok(after.sounds.some((s) => s.name === "cancelSound"));
    assert.equal(await title.evaluate(() => performance.getEntriesByType("navigation").length), 1);
    assert.equal(await title.evaluate(() => window.zorvi.error), null);
  } finally {
    await title.close();
  }
});
