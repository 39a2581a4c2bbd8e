// Times the page's first frame of the play scene (navigation start to the first drawn frame) on
// this machine, over fresh profiles; prints the figures, asserts nothing. The page's own marks say
// what the time went on: zorvi.js loaded, the runtime up (wasm compiled, data unpacked), the game
// made ("ready"), the first frame.
//   node tests/web/first-frame.bench.mjs [runs]
import * as h from "./harness.mjs";

const runs = Number(process.argv[2] || 5);
const server = await h.serve();
const times = [];
const marks = {};
try {
  for (let i = 0; i < runs; ++i) {
    const browser = await h.launch();
    try {
      await browser.page.goto(server.url);
      await h.until(browser.page, () => window.zorvi.firstFrameMs !== null || window.zorvi.error);
      times.push(await browser.page.evaluate(() => window.zorvi.firstFrameMs));
      const seen = await browser.page.evaluate(() =>
        performance.getEntriesByType("mark").map((m) => [m.name, m.startTime]));
      for (const [name, at] of seen) (marks[name] = marks[name] || []).push(at);
    } finally {
      await browser.close();
    }
  }
} finally {
  await server.close();
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(`first frame, ${runs} cold starts: median ${median.toFixed(0)} ms, ` +
            `best ${times[0].toFixed(0)} ms, worst ${times[times.length - 1].toFixed(0)} ms`);
const middle = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log("marks, median ms from navigation: " +
            Object.entries(marks).map(([name, at]) => `${name} ${middle(at).toFixed(0)}`).join(", "));
