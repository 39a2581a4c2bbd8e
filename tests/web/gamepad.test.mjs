// A gamepad in a browser: a fake one stands in for navigator.getGamepads(), and it plays, pauses
// and works the title's menu as the desktop's pads do, and lets go of all it held when it goes.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import * as h from "./harness.mjs";

let server, browser, page;
before(async () => {
  server = await h.serve();
  browser = await h.launch();
  page = browser.page;
  await browser.context.addInitScript(() => {
    window.fakePads = [];
    window.padsThrow = false;
    navigator.getGamepads = () => {
      if (window.padsThrow) throw new DOMException("pads are not allowed here", "SecurityError");
      return window.fakePads;
    };
    // Pad `index` with the standard buttons `held` down and the axes given.
    window.setPad = (index, held = [], axes = [0, 0, 0, 0], extra = {}) => {
      window.fakePads[index] = {
        id: "Test pad", index, connected: true, mapping: "standard", timestamp: performance.now(),
        buttons: Array.from({ length: 17 }, (_, i) => ({
          pressed: held.includes(i), touched: held.includes(i), value: held.includes(i) ? 1 : 0,
        })),
        axes, ...extra,
      };
    };
  });
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const A = 0, B = 1, X = 2, START = 9, DOWN = 13;
const pad = (held, axes, extra) =>
  page.evaluate(([b, a, e]) => window.setPad(0, b, a, e), [held, axes, extra]);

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
const JUMPING = 3;  // her state code in a jump
const ctrl = (s) => h.component(s, "/Player", "ZorviCtrl");
const controls = (s) => h.component(s, "/Canvas/Controls", "UIButtonsManager");
const focused = (s) => h.component(s, "/UI", "MenuFocus").focused?.path ?? null;
const shown = (s, path) => h.object(s, path).active;

test("on the title the D-pad moves the focus, A presses and B goes back", async () => {
  await page.goto(server.url + "?scene=StartScreen");
  await h.until(page, () => window.zorvi.ready && window.zorvi.frames > 0);
  // A pad alone gets past the tap to start; Start is no key of the title's menu.
  await pad([START]);
  await h.until(page, () => window.zorvi.started && window.zorvi.tick > 2);
  await pad([]);
  assert.equal(focused(await h.dump(page)), null);
  await pad([DOWN]);  // the first press only shows the focus
  await until((s) => focused(s) === "/UI/StartScreen/StartButton", "the focus on START");
  await pad([]);
  await h.frames(page, 2);
  await pad([DOWN]);
  await until((s) => focused(s) === "/UI/StartScreen/SettingButton", "the focus on SETTING");
  await pad([]);
  await h.frames(page, 2);
  await pad([A]);
  await until((s) => shown(s, "/UI/SettingScreen") && !shown(s, "/UI/StartScreen"),
              "the settings shown");
  await pad([]);
  await h.frames(page, 2);
  await pad([B]);
  await until((s) => shown(s, "/UI/StartScreen") && !shown(s, "/UI/SettingScreen"),
              "back on the title");
  await pad([]);
});

test("in play the left stick moves her, A jumps and Start pauses", async () => {
  await h.open(page, server.url, "?scene=GamePlay");
  await h.playing(page);
  const start = await h.dump(page);
  await pad([], [0, -1, 0, 0]);
  const walking = await until((s) => controls(s).vertiSimu > 0, "the left stick pushed forward");
  const away = await until((s) => JSON.stringify(h.object(s, "/Player").position) !==
                                  JSON.stringify(h.object(walking, "/Player").position),
                           "her moving");
  assert.notDeepEqual(h.object(away, "/Player").position, h.object(start, "/Player").position);
  await pad([]);
  await until((s) => controls(s).vertiSimu === 0, "the stick let go");

  await pad([A]);
  await until((s) => controls(s).jumpButtonPressed && ctrl(s).state === JUMPING, "her jumping");
  await pad([]);
  await until((s) => !controls(s).jumpButtonPressed && ctrl(s).state !== JUMPING, "her landing");

  await pad([START]);
  await until((s) => shown(s, "/UI/PauseMenu") && s.timeScale === 0, "the pause menu");
  await pad([]);
  await h.frames(page, 2);
  await pad([START]);
  await until((s) => !shown(s, "/UI/PauseMenu") && s.timeScale === 1, "play again");
  await pad([]);
  await h.screenshot(page, "gamepad-play");
});

test("on the pause menu A only shows the focus, then presses, and B goes back", async () => {
  const player = h.object(await h.dump(page), "/Player").id;
  const press = async (button, check, what) => {
    await pad([button]);
    const s = await until(check, what);
    await pad([]);
    await h.frames(page, 2);
    return s;
  };
  await press(START, (s) => shown(s, "/UI/PauseMenu") && s.timeScale === 0, "the pause menu");
  // A is JUMP in play; its finger once landed on RETRY. On the menu it only shows the focus.
  await press(A, (s) => focused(s) === "/UI/PauseMenu/Menu/ResumeButton", "the focus on RESUME");
  await h.frames(page, 40);
  const still = await h.dump(page);
  assert.equal(h.object(still, "/Player").id, player, "the run went on");
  assert.ok(shown(still, "/UI/PauseMenu/Menu") && still.timeScale === 0, "still paused");
  assert.equal(controls(still).jumpButtonPressed, false);
  await press(DOWN, (s) => focused(s) === "/UI/PauseMenu/Menu/SettingButton", "the focus down");
  await press(A, (s) => shown(s, "/UI/PauseMenu/Setting"), "the settings");
  // B kicks in play; here it goes back one level, to the menu, and the game stays paused.
  const menu = await press(B, (s) => shown(s, "/UI/PauseMenu/Menu") &&
                                     !shown(s, "/UI/PauseMenu/Setting"), "back on the menu");
  assert.equal(menu.timeScale, 0);
  assert.equal(controls(menu).smallKickButtonPressed, false);
  await press(START, (s) => !shown(s, "/UI/PauseMenu") && s.timeScale === 1, "play again");
  assert.equal(h.object(await h.dump(page), "/Player").id, player);
});

test("a hidden page lets the pad go, and what is still held counts once let go", async () => {
  await pad([], [0, -1, 0, 0]);
  await until((s) => controls(s).vertiSimu > 0, "the stick pushed");
  await h.setHidden(page, true);
  await h.setHidden(page, false);
  await until((s) => controls(s).vertiSimu === 0 && shown(s, "/UI/PauseMenu/Menu"),
              "the stick let go, and the pause menu");
  await h.frames(page, 5);
  const back = await h.dump(page);
  assert.equal(controls(back).vertiSimu, 0, "the stick still held presses nothing by itself");
  assert.equal(back.timeScale, 0, "nor does it resume play");
  assert.ok(shown(back, "/UI/PauseMenu/Menu"));
  await pad([]);
  await h.frames(page, 2);
  await pad([START]);
  await until((s) => !shown(s, "/UI/PauseMenu") && s.timeScale === 1, "play again");
  await pad([]);
  await h.frames(page, 2);
  await pad([], [0, -1, 0, 0]);
  await until((s) => controls(s).vertiSimu > 0, "a new push");
  await pad([]);
  await until((s) => controls(s).vertiSimu === 0, "the stick let go");
});

test("a pad unplugged with a button held lets it go", async () => {
  const unplug = {
    "gone from the list": () => { window.fakePads = []; },
    "no longer connected": () => { window.fakePads[0] = { ...window.fakePads[0], connected: false }; },
    "its slot emptied": () => { window.fakePads[0] = null; },
  };
  for (const [how, fn] of Object.entries(unplug)) {
    await pad([X]);
    await until((s) => controls(s).shootButtonPressed, how + ": SHOOT held");
    await page.evaluate(fn);
    await until((s) => !controls(s).shootButtonPressed, how + ": SHOOT let go");
  }
});

test("pads it cannot read are left alone and the game runs on", async () => {
  // A make the browser has no mapping for, a pad reporting NaN, and a page that forbids pads.
  await page.evaluate(() => {
    window.setPad(0, [2], [0, 0, 0, 0], { mapping: "", axes: [0, -1, 0, 0, 0, 0] });
    window.setPad(1, [], [NaN, NaN, NaN, NaN]);
  });
  await h.frames(page, 5);
  const odd = controls(await h.dump(page));
  assert.equal(odd.shootButtonPressed, false);
  assert.equal(odd.vertiSimu, 0);
  await page.evaluate(() => { window.padsThrow = true; });
  await h.frames(page, 5);
  await page.evaluate(() => { window.padsThrow = false; window.fakePads = []; });
  await pad([X]);
  await until((s) => controls(s).shootButtonPressed, "a good pad still plays");
  await pad([]);
  await until((s) => !controls(s).shootButtonPressed, "SHOOT let go");
  assert.equal(await page.evaluate(() => window.zorvi.error), null);
  assert.deepEqual(browser.errors, []);
});
