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

// A first visit: nothing stored, so the game stores the settings it starts with.
async function firstVisit() {
  await page.evaluate(() => localStorage.clear());
  return (await start()).prefs;
}

test("settings are kept across 20 page reloads", async () => {
  await start();
  const defaults = await firstVisit();
  assert.ok(Object.keys(defaults).length > 0);
  let state;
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
  const kept = new Set([...Object.keys(defaults), "Volume"]).size + 20;
  assert.equal(Object.keys(state.prefs).length, kept);
  assert.deepEqual(state.log.filter((m) => /prefer|store/i.test(m.message ?? m)), []);
});

test("a hostile stored value never stops the game, which starts from the defaults", async () => {
  // An unreadable document is set aside whole; a bad value alone reads as its default.
  const cases = [
    ["not JSON", "{\"version\": 1, \"values\": {", true],
    ["a lone surrogate", "\uD800", true],
    ["deep nesting", "[".repeat(100000), true],
    ["over a megabyte", "x".repeat(1100000), true],
    ["a wrong type", "{\"version\": 1, \"values\": {\"Volume\": {\"float\": \"loud\"}}}", false],
  ];
  const defaults = await firstVisit();
  for (const [name, value, setAside] of cases) {
    await page.evaluate((v) => { localStorage.clear(); localStorage.setItem("zorvi.prefs", v); },
                        value);
    const state = await start();
    assert.deepEqual(state.prefs, defaults, name);
    const kept = await page.evaluate(() => ({
      aside: localStorage.getItem("zorvi.prefs.corrupt-1"), left: localStorage.getItem("zorvi.prefs"),
    }));
    if (setAside)
      assert.equal(kept.aside, value, `${name}: the bad value is kept, exactly, under another name`);
    else
      assert.equal(kept.aside, null, name);
    assert.equal(JSON.parse(kept.left).version, 1, `${name}: a good document replaced it`);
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
    assert.ok(state.scene === "StartScreen" && state.tick > 3);
  } finally {
    await blocked.close();
  }
});

test("a damaged store that a full quota keeps from being set aside is kept, and the log says so",
     async () => {
  await start();
  const defaults = await firstVisit();
  // Not JSON, and larger than a good document: a write over it would fit where a copy cannot.
  const damaged = "{\"version\": 1, \"values\": {" + "x".repeat(4000);
  await page.evaluate((v) => {
    localStorage.clear();
    localStorage.setItem("zorvi.prefs", v);
    // Fill what is left of the site's quota, down to the last character.
    for (let size = 1 << 22, n = 0; size >= 1;) {
      try { localStorage.setItem("filler" + n++, "f".repeat(size)); } catch { size >>= 1; }
    }
  }, damaged);
  try {
    const state = await start();
    assert.deepEqual(state.prefs, defaults, "the game plays from the defaults");
    await page.evaluate(() => Module.ccall("zorvi_web_set_float", null, ["string", "number"],
                                           ["Volume", 0.25]));
    const after = await h.dump(page);
    assert.equal(after.prefs.Volume, 0.25, "kept in memory");
    const kept = await page.evaluate(() => ({
      left: localStorage.getItem("zorvi.prefs"), aside: localStorage.getItem("zorvi.prefs.corrupt-1"),
    }));
    assert.equal(kept.left, damaged, "nothing was written over it");
    assert.equal(kept.aside, null);
    const line = /nothing is saved until it is moved away/;
    const said = after.log.filter((m) => line.test(m.message ?? m));
    assert.equal(said.length, 1, JSON.stringify(after.log));
    assert.match(h.component(after, "/Log Overlay/DebugMessage", "Text").text, line,
                 "the on-screen log shows it");
  } finally {
    await page.evaluate(() => localStorage.clear());
  }
});
