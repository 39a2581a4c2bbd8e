import * as h from "./harness.mjs";
const server = await h.serve();
const b = await h.launch();
b.page.on("console", (m) => console.log("console:", m.text()));
try {
  await b.page.goto(server.url);
  await h.until(b.page, () => window.zorvi.frames > 0);
  for (let i = 0; i < 5; i++) {
    console.log(await b.page.evaluate(async () => { const r = await navigator.serviceWorker.getRegistrations(); return JSON.stringify({secure: isSecureContext, n: r.length, st: r.map(x => [x.installing?.state, x.waiting?.state, x.active?.state]), c: !!navigator.serviceWorker.controller, keys: await caches.keys(), log: window.zorvi.log}); }));
    await new Promise(r => setTimeout(r, 1000));
  }
} finally { await b.close(); await server.close(); }
