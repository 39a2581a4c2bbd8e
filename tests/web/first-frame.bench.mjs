// Times the page's first frame of the play scene (navigation start to the first drawn frame) on
// this machine, over fresh profiles; prints the figures, asserts nothing.
//   node tests/web/first-frame.bench.mjs [runs]
import * as h from "./harness.mjs";

const runs = Number(process.argv[2] || 5);
const server = await h.serve();
const times = [];
try {
  for (let i = 0; i < runs; ++i) {
    const browser = await h.launch();
    try {
      await browser.page.goto(server.url);
      await h.until(browser.page, () => window.zorvi.firstFrameMs !== null || window.zorvi.error);
      times.push(await browser.page.evaluate(() => window.zorvi.firstFrameMs));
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
