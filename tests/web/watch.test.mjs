// Fights kept in the page's storage, watched again from the game-over card, and shared as a
// link: a fight played in either build replays in the other to the same final dump and score.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import * as h from "./harness.mjs";

const native = process.env.ZORVI_NATIVE || path.join(h.root, "build/release/app/zorvi");
const fightScript = path.join(h.root, "tests/fixtures/scripts/fight.txt");
let server, browser, work, nativeFight, nativeVerdict, shortFight, shortVerdict;
before(async () => {
  server = await h.serve();
  browser = await h.launch();
  work = fs.mkdtempSync(path.join(os.tmpdir(), "zorvi-watch-"));
  // The fight script played natively to its game-over card, and kept beside its store.
  execFileSync(native, ["--headless", "--scene", "GamePlay", "--prefs", "prefs.json",
                        "--input", fightScript], { cwd: work, stdio: "ignore" });
  const kept = fs.readdirSync(path.join(work, "replays")).filter((f) => f.startsWith("fight-"));
  assert.equal(kept.length, 1);
  nativeFight = fs.readFileSync(path.join(work, "replays", kept[0]));
  nativeVerdict = verify(path.join(work, "replays", kept[0]));
  assert.equal(nativeVerdict.ended, "gameOver");
  // The same script against faster, harder turrets: a shorter fight that still scores, for
  // what is watched to its end in the page.
  const hard = path.join(work, "hard");
  fs.mkdirSync(hard);
  fs.writeFileSync(path.join(hard, "prefs.json"), JSON.stringify({ version: 1, values: {
    BulletPower: { float: 50 }, FireRate: { float: 2 }, BulletSpeed: { float: 40 } } }));
  execFileSync(native, ["--headless", "--scene", "GamePlay", "--prefs", "prefs.json",
                        "--input", fightScript], { cwd: hard, stdio: "ignore" });
  const [short] = fs.readdirSync(path.join(hard, "replays")).filter((f) => f.startsWith("fight-"));
  shortFight = fs.readFileSync(path.join(hard, "replays", short));
  shortVerdict = verify(path.join(hard, "replays", short));
  assert.ok(shortVerdict.score > 0 && shortVerdict.ticks < nativeVerdict.ticks / 2,
            JSON.stringify(shortVerdict));
});
after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

const verify = (file) => JSON.parse(execFileSync(native, ["--verify", file], { encoding: "utf8" }));
const fragment = (bytes) => "#replay=" + Buffer.from(bytes).toString("base64url");
// The dump of a replay played natively to its end.
function nativeReplayDump(file) {
  const out = path.join(work, "replayed-" + path.basename(file) + ".json");
  execFileSync(native, ["--headless", "--replay", file, "--dump", out], { stdio: "ignore" });
  return fs.readFileSync(out, "utf8");
}
// The kept fights in the page's storage, as name -> bytes.
async function keptInPage(page) {
  const items = await page.evaluate(() => Object.keys(localStorage)
    .filter((k) => k.startsWith("zorvi.replays/")).map((k) => [k, localStorage.getItem(k)]));
  return new Map(items.map(([k, v]) => [k.slice("zorvi.replays/".length),
                                        Buffer.from(v, "base64url")]));
}
async function fresh(url, files = {}) {
  const page = await browser.context.newPage();
  await page.addInitScript((f) => {
    if (!sessionStorage.getItem("cleared")) { localStorage.clear(); sessionStorage.setItem("cleared", "1"); }
    window.ZORVI_FILES = f;
  }, files);
  await page.goto(url);
  return page;
}

test("a fight played in the browser is kept in its storage and replays natively to its dump and score",
     async () => {
  const ticks = nativeVerdict.ticks;
  const page = await fresh(server.url + `?scene=GamePlay&input=/run/fight.txt&ticks=${ticks}` +
                           "&dump=final.json", { "/run/fight.txt": fs.readFileSync(fightScript, "utf8") });
  try {
    await h.until(page, () => window.zorvi.done !== null || window.zorvi.error, undefined, 300000);
    assert.equal(await page.evaluate(() => window.zorvi.error), null);
    const kept = await keptInPage(page);
    assert.deepEqual([...kept.keys()], ["fight-000001.zorvi-replay"]);
    const file = path.join(work, "from-browser.zorvi-replay");
    fs.writeFileSync(file, kept.get("fight-000001.zorvi-replay"));
    const verdict = verify(file);
    assert.equal(verdict.score, nativeVerdict.score);
    assert.equal(verdict.kills, nativeVerdict.kills);
    assert.equal(verdict.ticks, ticks);
    const web = await page.evaluate(() => FS.readFile("/final.json", { encoding: "utf8" }));
    assert.ok(nativeReplayDump(file) === web, "the native replay's dump differs from the page's run");
  } finally {
    await page.close();
  }
});

test("a native fight's link plays in the browser to the native replay's final dump", async () => {
  const file = path.join(work, "native.zorvi-replay");
  fs.writeFileSync(file, nativeFight);
  const page = await fresh(server.url + "?dump=final.json" + fragment(nativeFight));
  try {
    await h.until(page, () => window.zorvi.done !== null || window.zorvi.error, undefined, 300000);
    assert.equal(await page.evaluate(() => window.zorvi.error), null);
    assert.equal(await page.evaluate(() => window.zorvi.done), 0);
    const web = await page.evaluate(() => FS.readFile("/final.json", { encoding: "utf8" }));
    assert.ok(nativeReplayDump(file) === web, "the page's dump differs from the native replay's");
    assert.equal(JSON.parse(web).objects.find((o) => o.path === "/Score Canvas/Score Bar")
      .components.find((c) => c.type === "ScoreBar").fields.score, nativeVerdict.score);
  } finally {
    await page.close();
  }
});

test("a shared link plays after the tap to start, then offers to play, keeping nothing", async () => {
  const page = await fresh(server.url + fragment(shortFight));
  try {
    await h.until(page, () => window.zorvi.ready && window.zorvi.frames > 0 || window.zorvi.error);
    assert.equal(await page.evaluate(() => window.zorvi.watching), false);
    await page.tap("#start");
    await h.until(page, () => window.zorvi.watching);
    await page.keyboard.press("4");
    await h.drawn(page, "watch-link");
    // Its end offers to play; a finger on it opens the game's own title.
    await h.until(page, () => Module.ccall("zorvi_web_css_point", "string", ["string"],
                                           ["PLAY"]) !== "", undefined, 120000);
    await h.screenshot(page, "watch-link-end");
    // The page's dump is the watched fight's while it shows: played to its end, as natively.
    const watched = await h.dump(page);
    assert.equal(watched.tick, shortVerdict.ticks);
    assert.equal(h.component(watched, "/Score Canvas/Score Bar", "ScoreBar").score,
                 shortVerdict.score);
    const play = await h.pointOf(page, "PLAY");
    await page.touchscreen.tap(play.x, play.y);
    await h.until(page, () => !window.zorvi.watching);
    await h.until(page, () => window.zorvi.scene === "StartScreen");
    assert.equal(await page.evaluate(() => location.hash), "");
    assert.equal((await keptInPage(page)).size, 0);
    assert.notEqual((await h.dump(page)).prefs.HighScore, shortVerdict.score);
  } finally {
    await page.close();
  }
});

test("WATCH on the card plays the fight again, heard at 1x and as natively, and comes back to the card; SHARE gives its link",
     async () => {
  // At the hardest settings she falls soon where she stands.
  const hard = { BulletPower: 50, FireRate: 2, SpawnRate: 1, MaxNumber: 12, AimSpeed: 1,
                 BulletSpeed: 40 };
  const page = await browser.context.newPage();
  await page.addInitScript((values) => {
    if (sessionStorage.getItem("set")) return;
    sessionStorage.setItem("set", "1");
    localStorage.clear();
    const v = {};
    for (const [k, x] of Object.entries(values)) v[k] = { float: x };
    localStorage.setItem("zorvi.prefs", JSON.stringify({ version: 1, values: v }));
  }, hard);
  await browser.context.grantPermissions(["clipboard-read", "clipboard-write"],
                                         { origin: server.url });
  try {
    await h.open(page, server.url, "?scene=GamePlay");
    const card = async () => h.object(await h.dump(page), "/Canvas/Game Over").active;
    await h.until(page, async () => {
      if (!Module.ccall("zorvi_web_dump", "number", ["string"], ["/tmp/card.json"])) return false;
      const d = JSON.parse(FS.readFile("/tmp/card.json", { encoding: "utf8" }));
      return d.objects.find((o) => o.path === "/Canvas/Game Over").active;
    }, undefined, 180000);
    // Kept as the card showed.
    await h.until(page, () => Object.keys(localStorage).some((k) => k.startsWith("zorvi.replays/")));
    const stored = await page.evaluate(() => JSON.stringify(localStorage));
    const before = await h.dump(page);

    const watch = await h.pointOf(page, "/Canvas/Game Over/WatchButton");
    const contexts = await page.evaluate(() => window.zorvi.audioContexts.length);
    await page.touchscreen.tap(watch.x, watch.y);
    await h.until(page, () => window.zorvi.watching);
    // At 1x it is heard, on a sound device of its own, and plays as its file does natively:
    // the last state seen while it played is the native replay's at that tick, byte for byte.
    await h.until(page, (n) => window.zorvi.audioContexts.length > n &&
                               window.zorvi.audioContexts.at(-1).state === "running", contexts);
    await h.drawn(page, "watch-card");
    let seen = null;
    for (const end = Date.now() + 120000; ;) {
      assert.ok(Date.now() < end, "the watched fight did not end");
      const state = await page.evaluate(() => window.zorvi.watching &&
        Module.ccall("zorvi_web_dump", "number", ["string"], ["/tmp/watched.json"]) &&
        window.zorvi.watching ? FS.readFile("/tmp/watched.json", { encoding: "utf8" }) : null);
      if (state === null) break;
      seen = state;
      await new Promise((ok) => setTimeout(ok, 200));
    }
    assert.ok(seen, "no state of the watched fight");
    const watchedTick = JSON.parse(seen).tick;
    const file = path.join(work, "from-card.zorvi-replay");
    fs.writeFileSync(file, [...(await keptInPage(page)).values()][0]);
    const out = path.join(work, "from-card.json");
    execFileSync(native, ["--headless", "--replay", file, "--ticks", String(watchedTick),
                          "--dump", out], { stdio: "ignore" });
    assert.ok(fs.readFileSync(out, "utf8") === seen,
              `the watched fight at tick ${watchedTick} differs from the native replay's`);
    // Back on the card as it was: nothing stored changed, and no fight was added.
    assert.equal(await card(), true);
    assert.equal(await page.evaluate(() => JSON.stringify(localStorage)), stored);
    const after = await h.dump(page);
    assert.deepEqual(after.prefs, before.prefs);
    assert.equal(after.scene, "GamePlay");
    // Watched again, at 4x and silent, on the same sound output: the page opens no more audio
    // contexts, which the browser would keep running for as long as the page lives.
    const opened = await page.evaluate(() => window.zorvi.audioContexts.length);
    await page.touchscreen.tap(watch.x, watch.y);
    await h.until(page, () => window.zorvi.watching);
    await page.keyboard.press("4");
    await h.until(page, () => !window.zorvi.watching, undefined, 120000);
    assert.equal(await page.evaluate(() => window.zorvi.audioContexts.length), opened);

    const share = await h.pointOf(page, "/Canvas/Game Over/ShareButton");
    await page.touchscreen.tap(share.x, share.y);
    await h.until(page, () => window.zorvi.notice);
    const link = await page.evaluate(() => window.zorvi.shared);
    assert.ok(link.startsWith(server.url.replace(/\/$/, "") + "/#replay="), link.slice(0, 60));
    const [name] = (await keptInPage(page)).keys();
    assert.ok(Buffer.from(link.split("#replay=")[1], "base64url")
      .equals((await keptInPage(page)).get(name)));
    assert.match(await page.evaluate(() => window.zorvi.notice), /copied|Shared|SHARE failed/);
  } finally {
    await page.close();
  }
});
