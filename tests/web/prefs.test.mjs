// The preference store in the browser's localStorage: every write is kept by the time the call
// returns, read back on the next visit, and a hostile stored value never stops the game.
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

async function start(url = server.url) {
  await page.goto(url);
  await h.until(page, () => window.zorvi.frames > 0 || window.zorvi.error);
  assert.equal(await page.evaluate(() => window.zorvi.error), null);
  return await h.dump(page);
}

test("settings are kept across 20 page reloads", async () => {
  await start();
  await page.evaluate(() => localStorage.clear());
  let state = await start();
  assert.deepEqual(state.prefs, {});
  for (let i = 1; i <= 20; ++i) {
    const value = i / 32;  // exact in a 32-bit float
    await page.evaluate(([n, v]) => {
      Module.ccall("zorvi_web_set_float", null, ["string", "number"], ["Volume", v]);
      Module.ccall("zorvi_web_set_float", null, ["string", "number"], ["Visit" + n, n]);
    }, [i, value]);
    // No frame in between: the write must already be in storage.
    state = await start();
    assert.equal(state.prefs.Volume, value, `visit ${i}`);
    assert.equal(state.prefs["Visit" + i], i);
  }
  assert.equal(Object.keys(state.prefs).length, 21);
  assert.deepEqual(state.log.filter((m) => /prefer|store/i.test(m.message ?? m)), []);
});

test("a hostile stored value is set aside and the game starts from the defaults", async () => {
  const cases = [
    ["not JSON", "{\"version\": 1, \"values\": {"],
    ["a lone surrogate", "\uD800"],
    ["deep nesting", "[".repeat(100000)],
    ["over a megabyte", "x".repeat(1100000)],
    ["a wrong type", "{\"version\": 1, \"values\": {\"Volume\": {\"float\": \"loud\"}}}"],
  ];
  for (const [name, value] of cases) {
    await page.evaluate((v) => { localStorage.clear(); localStorage.setItem("zorvi.prefs", v); },
                        value);
    const state = await start();
    assert.deepEqual(state.prefs, {}, name);
    const kept = await page.evaluate(() => ({
      aside: localStorage.getItem("zorvi.prefs.corrupt-1"), left: localStorage.getItem("zorvi.prefs"),
    }));
    assert.equal(kept.aside, value, `${name}: the bad value is kept, exactly, under another name`);
    assert.equal(kept.left, null, name);
    // The store works afterwards: a write lands and is read back.
    await page.evaluate(() => Module.ccall("zorvi_web_set_float", null, ["string", "number"],
                                           ["Volume", 0.25]));
    assert.equal((await start()).prefs.Volume, 0.25, name);
  }
});

test("a page that may not use localStorage still plays, from the defaults", async () => {
  const blocked = await browser.context.newPage();
  await blocked.addInitScript(() => {
    Object.defineProperty(window, "localStorage", {
      get() { throw new DOMException("storage is off", "SecurityError"); },
    });
  });
  try {
    await h.open(blocked, server.url);
    await blocked.evaluate(() => Module.ccall("zorvi_web_set_float", null, ["string", "number"],
                                              ["Volume", 0.5]));
    await h.frames(blocked, 3);
    const state = await h.dump(blocked);
    assert.equal(state.prefs.Volume, 0.5, "kept in memory for this visit");
    assert.ok(state.scene === "GamePlay" && state.tick > 3);
  } finally {
    await blocked.close();
  }
});
