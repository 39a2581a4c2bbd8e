// Touch targets on a 3x phone: every control of the pause menu and its settings takes a finger
// that lands 22 CSS pixels off its centre, so none is smaller than the 44 a thumb needs.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import * as h from "./harness.mjs";

let server, browser, page;
before(async () => {
  server = await h.serve();
  browser = await h.launch({ ...h.phone, deviceScaleFactor: 3 });
  page = browser.page;
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const OFF = 22;  // half of 44, less than a pixel's rounding

// A finger down and up at `dx`, `dy` CSS pixels from the control's centre (y down, as on the
// page), a few frames apart; the state afterwards.
async function tap(path, dx, dy) {
  const c = await h.pointOf(page, path);
  const fingers = new h.Fingers(page);
  await fingers.start(1, { x: c.x + dx, y: c.y + dy });
  await h.frames(page, 2);
  await fingers.end(1);
  await h.frames(page, 2);
  return await h.dump(page);
}

const shown = (state, path) => {
  // Shown when it and every parent are active.
  for (let p = path; p; p = p.slice(0, p.lastIndexOf("/")))
    if (!h.object(state, p).active) return false;
  return true;
};

test("on an 844x390 phone at 3x each control takes a finger 22 CSS pixels off its centre",
     async () => {
  await h.open(page, server.url, "?scene=GamePlay");
  assert.deepEqual(await page.evaluate(() => [innerWidth, innerHeight, devicePixelRatio]),
                   [844, 390, 3]);
  await h.playing(page);
  let s = await tap("/Canvas/Pause Button", OFF, OFF);
  assert.ok(shown(s, "/UI/PauseMenu/Menu"), "II paused");
  s = await tap("/UI/PauseMenu/Menu/SettingButton", -OFF, OFF);
  const panel = "/UI/PauseMenu/Setting";
  assert.ok(shown(s, panel), "SETTINGS opened");
  const tabs = [["EnemyTab", "EnemySetting"], ["SpawnTab", "EnemySetting2"],
                ["PlayerTab", "PlayerSetting"], ["SoundTab", "SystemSetting"]];
  for (const [i, [tab, sheet]] of tabs.entries()) {
    // Above and below the middle in turn: the lower edge is the one tucked under the page.
    s = await tap(`${panel}/${tab}`, i % 2 ? OFF : -OFF, i % 2 ? -OFF : OFF);
    assert.ok(shown(s, `${panel}/${sheet}`), tab);
  }
  s = await tap(`${panel}/EnemyTab`, 0, OFF);
  for (const [i, name] of ["FireRate", "BulletSpeed", "BulletPower", "AimSpeed"].entries()) {
    const path = `${panel}/EnemySetting/${name}Slider`;
    const was = h.component(s, path, "Slider").value;
    // A finger near the right end, above or below the track: the value jumps up there.
    s = await tap(path, 105, i % 2 ? OFF : -OFF);
    const slider = h.component(s, path, "Slider");
    assert.ok(slider.value > was && slider.value > 0.9 * slider.maxValue, `${name}: ${was} to ` +
              slider.value);
  }
  s = await tap(`${panel}/PlayerTab`, 0, -OFF);
  const dropdown = `${panel}/PlayerSetting/ShootTypeDropdown`;
  s = await tap(dropdown, -OFF, OFF);
  assert.equal(h.component(s, dropdown, "Dropdown").expanded, true, "the list opened");
  s = await tap(dropdown, OFF, -OFF);
  assert.equal(h.component(s, dropdown, "Dropdown").expanded, false, "and closed");
  s = await tap(`${panel}/Back`, OFF, -OFF);
  assert.ok(shown(s, "/UI/PauseMenu/Menu"), "BACK");
  await h.screenshot(page, "targets-pause-menu");
  assert.deepEqual(browser.errors, []);
});
