// The address's drawing options reach the page's renderer as they reach the desktop's: a slow
// phone asks for ?quality=low (the engine's shapes, blob shadows), a fast one may ask for the map.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import * as h from "./harness.mjs";

let server, browser;
before(async () => {
  server = await h.serve();
  browser = await h.launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

test("?quality=low draws blob shadows and ?shadows=map the sun's shadow map", async () => {
  // WebGL does not name the rasteriser behind it, so left alone the page draws the map, even on
  // the SwiftShader here: blobs at ?quality=low show the address's choice arriving.
  for (const [query, shadows] of [["?quality=low", "blob"], ["?shadows=map", "map"],
                                  ["?quality=low&shadows=map", "map"]]) {
    await h.open(browser.page, server.url, query);
    assert.equal(await browser.page.evaluate(() => window.zorvi.shadows), shadows, query);
    await h.frames(browser.page, 3);
    assert.deepEqual(browser.errors, [], query);
  }
});
