// A desktop browser: the mouse is finger 0 on the same controls, and the keys press them.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import * as h from "./harness.mjs";

let server, browser, page;
before(async () => {
  server = await h.serve();
  browser = await h.launch({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 });
  page = browser.page;
  await page.goto(server.url + "?scene=GamePlay");
  await h.until(page, () => window.zorvi.ready && window.zorvi.frames > 0);
  await page.click("#start");
  await h.until(page, () => window.zorvi.started && window.zorvi.tick > 2);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const controls = async () => h.component(await h.dump(page), "/Canvas/Controls", "UIButtonsManager");

test("dragging the mouse on a stick steers, and letting go releases it", async () => {
  const stick = await h.pointOf(page, "/Canvas/Direction Joystick Panel");
  await page.mouse.move(stick.x, stick.y);
  await page.mouse.down();
  // A stick answers a pointer's moves after its down, not a move in the down's own tick.
  await h.frames(page, 2);
  await page.mouse.move(stick.x, stick.y - 60, { steps: 4 });
  await h.frames(page, 3);
  assert.ok((await controls()).vertiSimu > 0);
  // Let go outside the canvas's controls: the window still hears it. The handle glides home
  // within 10 ticks.
  await page.mouse.move(5, 5);
  await page.mouse.up();
  await h.frames(page, 12);
  assert.equal((await controls()).vertiSimu, 0);
});

test("keys press the controls and do not scroll the page", async () => {
  // A stick takes a finger only while at most two are down: the sticks first, then the button.
  await page.keyboard.down("w");
  await page.keyboard.down("ArrowRight");
  await h.frames(page, 2);
  await page.keyboard.down("k");
  await h.frames(page, 4);
  const held = await controls();
  assert.ok(held.vertiSimu > 0, "W pushes the left stick");
  assert.ok(held.cameraJoystickX > 0, "the right arrow pushes the right stick");
  assert.equal(held.shootButtonPressed, true, "K holds SHOOT");
  for (const key of ["w", "ArrowRight", "k"]) await page.keyboard.up(key);
  await h.frames(page, 12);
  const released = await controls();
  assert.equal(released.vertiSimu, 0);
  assert.equal(released.shootButtonPressed, false);
  const kept = await page.evaluate(() => {
    const e = new KeyboardEvent("keydown", { key: " ", bubbles: true, cancelable: true });
    window.dispatchEvent(e);
    const f5 = new KeyboardEvent("keydown", { key: "F5", bubbles: true, cancelable: true });
    window.dispatchEvent(f5);
    window.dispatchEvent(new KeyboardEvent("keyup", { key: " ", bubbles: true }));
    return [e.defaultPrevented, f5.defaultPrevented];
  });
  assert.deepEqual(kept, [true, false], "space is the game's, F5 the browser's");
  await h.screenshot(page, "desktop");
});
