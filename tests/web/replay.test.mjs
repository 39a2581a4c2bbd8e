// The browser build is the same game: a scripted run gives the native build's dump byte for byte,
// and a faulty data file ends the same way, with the same errors.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import * as h from "./harness.mjs";

const native = path.join(h.root, "build/release/app/zorvi");
const fixtures = path.join(h.root, "tests/fixtures");
let server, browser, work;
before(async () => {
  server = await h.serve();
  browser = await h.launch();
  work = fs.mkdtempSync(path.join(os.tmpdir(), "zorvi-replay-"));
});
after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// The fixture scenes go into the page's file system, as --assets DIR does natively.
function fixtureFiles() {
  const files = {};
  const scenes = path.join(fixtures, "assets/scenes");
  for (const name of fs.readdirSync(scenes))
    files["/fixtures/scenes/" + name] = fs.readFileSync(path.join(scenes, name), "utf8");
  return files;
}

async function inPage(query, files) {
  const page = await browser.context.newPage();
  await page.addInitScript((f) => { window.ZORVI_FILES = f; }, files);
  await page.goto(server.url + query);
  return page;
}

// Error lines without their clock stamps, the native build's data folder named as the page's.
const errors = (lines) => lines.filter((l) => /error/i.test(l))
  .map((l) => l.replace(/^\[[^\]]*\] */, "").split(path.join(fixtures, "assets")).join("/fixtures"));

const runs = [
  { name: "play scene", scene: "GamePlay", script: "gameplay.txt", assets: null, dumps: [] },
  { name: "fixture scene", scene: "Fixture", script: "fixture.txt", assets: "fixtures",
    dumps: ["fixture-mid.json"] },
];
for (const run of runs) {
  test(`a scripted run of the ${run.name} dumps exactly what the native build dumps`, async () => {
    const folder = path.join(work, run.name.replace(/ /g, "-"));
    fs.mkdirSync(folder);
    const script = path.join(fixtures, "scripts", run.script);
    const common = ["--scene", run.scene, "--seed", "3", "--ticks", "240", "--dump", "final.json"];
    const assets = run.assets ? ["--assets", path.join(fixtures, "assets"), "--test-types"] : [];
    execFileSync(native, ["--headless", ...common, ...assets, "--prefs", "prefs.json",
                          "--input", script], { cwd: folder, stdio: "ignore" });

    const files = { ...(run.assets ? fixtureFiles() : {}),
                    ["/run/" + run.script]: fs.readFileSync(script, "utf8") };
    const query = `?scene=${run.scene}&seed=3&ticks=240&dump=final.json&input=/run/${run.script}` +
                  (run.assets ? "&assets=/fixtures&test-types" : "");
    const page = await inPage(query, files);
    try {
      await h.until(page, () => window.zorvi.done !== null || window.zorvi.error);
      assert.equal(await page.evaluate(() => window.zorvi.error), null);
      assert.equal(await page.evaluate(() => window.zorvi.done), 0);
      for (const file of ["final.json", ...run.dumps]) {
        const web = await page.evaluate((f) => FS.readFile("/" + f, { encoding: "utf8" }), file);
        const want = fs.readFileSync(path.join(folder, file), "utf8");
        assert.ok(web === want, `${file} differs from the native dump`);
      }
      await h.screenshot(page, `replay-${run.scene}`);
    } finally {
      await page.close();
    }
  });
}

test("a faulty scene stops with the native build's error; a failing component does not stop play",
     async () => {
  const nativeRun = (scene) => spawnSync(native, [
    "--headless", "--test-types", "--assets", path.join(fixtures, "assets"), "--scene", scene,
    "--ticks", "10", "--prefs", path.join(work, "fault-prefs.json")], { encoding: "utf8" });

  const misspelled = nativeRun("Misspelled");
  assert.equal(misspelled.status, 1);
  const page = await inPage("?scene=Misspelled&assets=/fixtures&test-types", fixtureFiles());
  try {
    await h.until(page, () => window.zorvi.error !== null);
    assert.match(await page.evaluate(() => window.zorvi.error), /Misspelled/);
    assert.match(await page.evaluate(() => document.getElementById("error").textContent),
                 /cannot run/);
    const logged = errors(await page.evaluate(() => window.zorvi.log));
    assert.ok(logged.length > 0);
    assert.deepEqual(logged.slice(0, errors(misspelled.stderr.split("\n")).length),
                     errors(misspelled.stderr.split("\n")));
  } finally {
    await page.close();
  }

  const breaking = nativeRun("Breaking");
  assert.equal(breaking.status, 0);
  const going = await inPage("?scene=Breaking&assets=/fixtures&test-types", fixtureFiles());
  try {
    await h.until(going, () => window.zorvi.ready && window.zorvi.frames > 0);
    await going.tap("#start");
    await h.until(going, () => window.zorvi.tick > 12);
    assert.equal(await going.evaluate(() => window.zorvi.error), null);
    const want = [...new Set(errors(breaking.stderr.split("\n")))];
    const got = [...new Set(errors(await going.evaluate(() => window.zorvi.log)))];
    assert.ok(want.length > 0);
    assert.deepEqual(got, want);
  } finally {
    await going.close();
  }
});

test("options in the address that make no sense are named on the page, not ignored", async () => {
  for (const query of ["?seed=banana", "?ticks=-4", "?size=0x0", "?nonsense=1"]) {
    const page = await inPage(query, {});
    try {
      await h.until(page, () => window.zorvi.error !== null);
      assert.match(await page.evaluate(() => window.zorvi.error), /options/, query);
      assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById("error"))
        .display), "flex", query);
    } finally {
      await page.close();
    }
  }
});
