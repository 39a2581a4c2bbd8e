// What a phone downloads: the game's payload within its budget, assets in one packed file.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import zlib from "node:zlib";
import * as h from "./harness.mjs";

test("the payload (wasm, js and data, gzip -9) stays within 1.5 MB", () => {
  let total = 0;
  for (const file of ["zorvi.wasm", "zorvi.js", "zorvi.data"]) {
    const bytes = fs.readFileSync(path.join(h.site, file));
    total += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  assert.ok(total <= 1.5 * 1024 * 1024, `${total} bytes`);
});

test("the build folder holds the page and the packed data, not loose assets", () => {
  const names = fs.readdirSync(h.site).sort();
  for (const name of ["index.html", "manifest.webmanifest", "sw.js", "zorvi.data", "zorvi.js",
                      "zorvi.wasm", "icons"])
    assert.ok(names.includes(name), name);
  assert.ok(!names.includes("assets"));
  assert.doesNotMatch(fs.readFileSync(path.join(h.site, "sw.js"), "utf8"), /@VERSION@/);
});
