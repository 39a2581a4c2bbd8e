// Installable and offline: the manifest a home screen needs, a service worker that starts the
// game with no network after one visit and picks a new build up on the next start.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import * as h from "./harness.mjs";

let folder, server, browser, page;
before(async () => {
  // A copy of the build, so that a new build can be put in its place.
  folder = fs.mkdtempSync(path.join(os.tmpdir(), "zorvi-site-"));
  fs.cpSync(h.site, folder, { recursive: true });
  server = await h.serve(folder);
  browser = await h.launch();
  page = browser.page;
});
after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

function pngSize(file) {
  const b = fs.readFileSync(file);
  assert.equal(b.toString("latin1", 1, 4), "PNG", file);
  return `${b.readUInt32BE(16)}x${b.readUInt32BE(20)}`;
}

test("the manifest makes it an app: name, icons, landscape, full screen", async () => {
  await page.goto(server.url);
  const href = await page.evaluate(() => document.querySelector("link[rel=manifest]").href);
  const manifest = await (await fetch(href)).json();
  assert.equal(manifest.name, "Zorvi");
  assert.equal(manifest.display, "fullscreen");
  assert.equal(manifest.orientation, "landscape");
  assert.ok(manifest.start_url);
  const sizes = manifest.icons.map((icon) => {
    assert.equal(pngSize(path.join(folder, icon.src)), icon.sizes, icon.src);
    return icon.sizes;
  });
  assert.ok(sizes.includes("192x192") && sizes.includes("512x512"));
});

test("after one visit it starts with every request blocked, and takes a new build next time",
     async () => {
  await page.goto(server.url);
  // A page loaded before its worker was active stays uncontrolled; the next start is not.
  await h.until(page, async () =>
    (await navigator.serviceWorker.getRegistration())?.active?.state === "activated");
  await page.reload();
  await h.until(page, () => navigator.serviceWorker.controller !== null);

  // A new build: new files, and the worker stamped with a new version.
  const index = path.join(folder, "index.html");
  fs.writeFileSync(index, fs.readFileSync(index, "utf8")
    .replace("<title>", "<meta name=\"zorvi-build\" content=\"2\"><title>"));
  const worker = path.join(folder, "sw.js");
  fs.writeFileSync(worker, fs.readFileSync(worker, "utf8")
    .replace(/const VERSION = "[^"]*"/, "const VERSION = \"second-build\""));
  const isNew = () => page.evaluate(() => document.querySelector("meta[name=zorvi-build]") !== null);
  // This start finds the new worker; it takes over and drops the old copy; the next start runs
  // the new build.
  await page.reload();
  await h.until(page, async () => (await caches.keys()).join() === "zorvi-second-build" &&
                      navigator.serviceWorker.controller !== null);
  await page.reload();
  assert.ok(await isNew(), "the second start runs the new build");

  await server.close();
  server = null;
  await browser.context.setOffline(true);
  await page.reload();
  await h.until(page, () => window.zorvi.ready && window.zorvi.frames > 0 || window.zorvi.error);
  assert.equal(await page.evaluate(() => window.zorvi.error), null);
  assert.ok(await isNew());
  await page.tap("#start");
  await h.until(page, () => window.zorvi.scene === "GamePlay" && window.zorvi.tick > 3);
  assert.ok(await h.colours(page, "offline-start") > 50);
});
