// Fingers on a phone-sized touch screen: both joysticks at once, buttons, cancelled touches, and
// a page that never scrolls, zooms or selects under them.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import * as h from "./harness.mjs";

let server, browser, page;
before(async () => {
  server = await h.serve();
  browser = await h.launch();
  page = browser.page;
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const controls = (state) => h.component(state, "/Canvas/Controls", "UIButtonsManager");

test("the tap to start unlocks sound and asks for full screen in landscape", async () => {
  await page.goto(server.url + "?scene=GamePlay");
  await h.until(page, () => window.zorvi.frames > 0);
  // Behind the overlay one frame is drawn and the game waits for the tap.
  const waiting = await page.evaluate(() => ({
    tick: window.zorvi.tick, overlay: getComputedStyle(document.getElementById("start")).display,
    text: document.getElementById("start").textContent,
    audio: window.zorvi.audioContexts.map((c) => c.state),
  }));
  assert.equal(waiting.overlay, "flex");
  assert.equal(waiting.text, "Tap to start");
  assert.equal(waiting.tick, 1);
  assert.ok(waiting.audio.length > 0, "the game made its audio context");
  // Where the browser already let it run (headless policies vary), suspend it as a phone would.
  await page.evaluate(() => Promise.all(window.zorvi.audioContexts.map((c) => c.suspend())));
  await page.evaluate(() => {
    window.asked = [];
    const lock = screen.orientation.lock.bind(screen.orientation);
    screen.orientation.lock = (o) => { window.asked.push(o); return lock(o); };
  });
  await page.tap("#start");
  await h.until(page, () => window.zorvi.tick > 5 && document.fullscreenElement !== null &&
                      window.asked.length > 0 &&
                      window.zorvi.audioContexts.every((c) => c.state === "running"));
  assert.deepEqual(await page.evaluate(() => window.asked), ["landscape"]);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById("start")).display),
               "none");
});

// Emscripten's OpenAL keeps its sources in the page's global AL; the play theme is the one that
// streams (AL_STREAMING, 0x1029), through four buffers of a quarter of a second.
const theme = () => {
  const s = Object.values(AL.currentCtx.sources).find((x) => x.type === 0x1029);
  return s && { playing: s.state === 0x1012, queued: s.bufQueue.length, head: s.bufQueue[0].id,
                clock: AL.currentCtx.audioCtx.currentTime };
};

test("the play theme streams: its buffers turn over as they play, and it plays on after the " +
     "page was hidden", async () => {
  await page.evaluate(`window.theme = ${theme}`);
  const at = await page.evaluate(() => {
    window.heads = new Set();
    window.start = AL.currentCtx.audioCtx.currentTime;
    return window.theme();
  });
  assert.ok(at?.playing, "the theme streams: " + JSON.stringify(at));
  assert.equal(at.queued, 4);
  // Longer than the second queued at its start: only refills keep it playing.
  await h.until(page, () => {
    const now = window.theme();
    window.heads.add(now.head);
    return now.playing && window.heads.size >= 4 && now.clock > window.start + 1.5;
  });
  // Hidden, the page schedules no sound for longer than the queue holds; back, the theme plays.
  await h.setHidden(page, true);
  const hiddenAt = await page.evaluate(() => AL.currentCtx.audioCtx.currentTime);
  await h.until(page, (t) => AL.currentCtx.audioCtx.currentTime > t + 1.5, hiddenAt);
  await h.setHidden(page, false);
  await h.frames(page, 5);
  await h.until(page, () => window.theme().playing);
  assert.deepEqual(browser.errors, []);
  assert.deepEqual((await page.evaluate(() => window.zorvi.log)).filter((m) => /audio/.test(m)),
                   []);
});

test("two fingers move her and the camera in the same frames, and a third presses a button",
     async () => {
  await h.playing(page);
  const move = await h.pointOf(page, "/Canvas/Direction Joystick Panel");
  const look = await h.pointOf(page, "/Canvas/Camera Joystick Panel");
  const shoot = await h.pointOf(page, "/Canvas/Shoot Button");
  const fingers = new h.Fingers(page);
  const before = await h.dump(page);
  await fingers.start(1, move);
  await fingers.start(2, look);
  await h.frames(page, 2);
  await fingers.move({ 1: { x: move.x, y: move.y - 60 }, 2: { x: look.x + 60, y: look.y } });
  await h.frames(page, 3);
  const a = await h.dump(page);
  await h.frames(page, 10);
  const b = await h.dump(page);
  for (const s of [a, b]) {
    assert.ok(controls(s).vertiSimu > 0, "the left stick pushes forward");
    assert.ok(controls(s).cameraJoystickX > 0, "the right stick turns the camera");
  }
  const moved = (s, t, p) => JSON.stringify(h.object(s, p).position) !==
                              JSON.stringify(h.object(t, p).position);
  const turned = (s, t, p) => JSON.stringify(h.object(s, p).rotation) !==
                               JSON.stringify(h.object(t, p).rotation);
  assert.ok(moved(before, b, "/Player"), "she moved");
  assert.ok(moved(a, b, "/Player") && turned(a, b, "/Player/Cam1Pivot"),
            "she walks and the camera turns between the same two frames");

  await fingers.start(3, shoot);
  await h.frames(page, 2);
  const held = controls(await h.dump(page));
  assert.equal(held.shootButtonPressed, true);
  assert.ok(held.vertiSimu > 0 && held.cameraJoystickX > 0, "both sticks are still held");
  await fingers.end(3);
  await h.frames(page, 2);
  const lifted = controls(await h.dump(page));
  assert.equal(lifted.shootButtonPressed, false);
  assert.ok(lifted.vertiSimu > 0 && lifted.cameraJoystickX > 0);
  await h.screenshot(page, "touch-two-sticks");

  // The system takes every finger away (a call, a system gesture): every control lets go.
  await fingers.start(3, shoot);
  await h.frames(page, 2);
  await fingers.cancel();
  // A let-go stick's handle glides home (within 10 ticks), its output with it.
  await h.frames(page, 12);
  const cancelled = controls(await h.dump(page));
  assert.equal(cancelled.shootButtonPressed, false);
  assert.equal(cancelled.vertiSimu, 0);
  assert.equal(cancelled.horiSimu, 0);
  assert.equal(cancelled.cameraJoystickX, 0);
  assert.equal(cancelled.cameraJoystickY, 0);
});

test("a storm of fingers leaves the game running and the sticks still answering", async () => {
  const fingers = new h.Fingers(page);
  // The protocol's most: 16 at once, more than the game keeps.
  for (let id = 1; id <= 16; ++id) await fingers.start(id, { x: 20 + id * 48, y: 40 + (id % 5) * 60 });
  for (let round = 0; round < 40; ++round) {
    const moves = {};
    for (let id = 1; id <= 16; ++id)
      moves[id] = { x: 20 + id * 48 + (round % 7) * 3, y: 40 + (id % 5) * 60 + (round % 3) * 4 };
    await fingers.move(moves);
  }
  for (let id = 1; id <= 16; ++id) await fingers.end(id);
  // Then a page's worth of odd identifiers that never end, and one cancel for all of them.
  await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const ids = [2147483647, -1, 0, -2147483648];
    for (let i = 0; i < 200; ++i) ids.push(1000 + i * 7919);
    const all = ids.map((identifier, i) => new Touch({ identifier, target: canvas,
                                                       clientX: i % 800, clientY: i % 380 }));
    for (const t of all)
      canvas.dispatchEvent(new TouchEvent("touchstart", { bubbles: true, cancelable: true,
                                                          touches: [t], changedTouches: [t] }));
    canvas.dispatchEvent(new TouchEvent("touchcancel", { bubbles: true, cancelable: true,
                                                         touches: [], changedTouches: all }));
  });
  await h.frames(page, 12);
  const calm = controls(await h.dump(page));
  assert.equal(calm.vertiSimu, 0);
  assert.equal(calm.cameraJoystickX, 0);
  assert.equal(calm.shootButtonPressed, false);
  // No finger slot stayed taken: a new thumb still steers.
  const stick = await h.pointOf(page, "/Canvas/Direction Joystick Panel");
  await fingers.start(1, stick);
  // A stick answers a finger's moves after its down, not a move in the down's own tick.
  await h.frames(page, 2);
  await fingers.move({ 1: { x: stick.x, y: stick.y - 60 } });
  await h.frames(page, 3);
  assert.ok(controls(await h.dump(page)).vertiSimu > 0, JSON.stringify(controls(await h.dump(page))));
  await fingers.end(1);
  await h.frames(page, 2);
  assert.equal(await page.evaluate(() => window.zorvi.error), null);
  assert.deepEqual(browser.errors, []);
});

// Dumps each frame until `check` holds for the state, for at most a minute; the last state.
async function until(check, what) {
  const end = Date.now() + 60000;
  for (;;) {
    const state = await h.dump(page);
    if (check(state)) return state;
    if (Date.now() > end) throw new Error("waited for " + what);
    await h.frames(page, 1);
  }
}
const paused = (s) => s.timeScale === 0 && h.object(s, "/UI/PauseMenu").active;

test("a tap on II pauses and another resumes, and on the menu the play keys press nothing",
     async () => {
  // A fresh run: by now the turrets have worn her down.
  await h.open(page, server.url, "?scene=GamePlay");
  await h.playing(page);
  const player = h.object(await h.dump(page), "/Player").id;
  const ii = await h.pointOf(page, "/Canvas/Pause Button");
  const fingers = new h.Fingers(page);
  const tap = async (id, p) => {
    await fingers.start(id, p);
    await h.frames(page, 2);
    await fingers.end(id);
  };
  await tap(1, ii);
  await until(paused, "the pause menu");
  // JUMP's Space once restarted the run through RETRY, TURN's Q quit through QUIT: their keys'
  // fingers landed on the menu over the controls. Space now only shows the menu's focus.
  for (const key of ["Space", "q", "j", "u", "i", "k", "s"]) {
    await page.keyboard.press(key);
    await h.frames(page, 3);
  }
  await h.frames(page, 40);
  const menu = await h.dump(page);
  assert.ok(paused(menu), "still paused");
  assert.equal(menu.scene, "GamePlay");
  assert.equal(h.object(menu, "/Player").id, player, "the run went on");
  assert.equal(h.component(menu, "/UI", "MenuFocus").focused?.path,
               "/UI/PauseMenu/Menu/SettingButton", "Space showed the focus, S moved it down");
  await h.screenshot(page, "touch-pause-menu");
  await tap(2, ii);
  const back = await until((s) => !paused(s) && s.timeScale === 1, "play again");
  assert.equal(h.object(back, "/Player").id, player);
  assert.deepEqual(browser.errors, []);
});

test("the page keeps its gestures: no scrolling, zooming, selection or long-press menu",
     async () => {
  const result = await page.evaluate(() => {
    const seen = {};
    for (const type of ["touchstart", "touchmove", "touchend", "contextmenu", "selectstart"])
      window.addEventListener(type, (e) => { seen[type] = e.defaultPrevented; });
    const canvas = document.getElementById("canvas");
    const touch = new Touch({ identifier: 77, target: canvas, clientX: 400, clientY: 200 });
    const send = (type, list) => canvas.dispatchEvent(new TouchEvent(type, {
      bubbles: true, cancelable: true, touches: list, targetTouches: list, changedTouches: [touch],
    }));
    send("touchstart", [touch]);
    send("touchmove", [touch]);
    send("touchend", []);
    canvas.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true }));
    document.body.dispatchEvent(new Event("selectstart", { bubbles: true, cancelable: true }));
    const css = getComputedStyle(document.body);
    return { seen, touchAction: getComputedStyle(canvas).touchAction,
             overscroll: css.overscrollBehaviorY, select: css.userSelect,
             viewport: document.querySelector("meta[name=viewport]").content };
  });
  assert.deepEqual(result.seen, { touchstart: true, touchmove: true, touchend: true,
                                  contextmenu: true, selectstart: true });
  assert.equal(result.touchAction, "none");
  assert.equal(result.overscroll, "none");
  assert.equal(result.select, "none");
  assert.match(result.viewport, /user-scalable=no/);
  // A long swipe and a pinch move nothing.
  const fingers = new h.Fingers(page);
  await fingers.start(1, { x: 420, y: 80 });
  await fingers.start(2, { x: 460, y: 100 });
  await fingers.move({ 1: { x: 300, y: 370 }, 2: { x: 700, y: 10 } });
  await fingers.end(1);
  await fingers.end(2);
  const view = await page.evaluate(() => ({ x: scrollX, y: scrollY, scale: visualViewport.scale }));
  assert.deepEqual(view, { x: 0, y: 0, scale: 1 });
  assert.deepEqual(browser.errors, []);
});
