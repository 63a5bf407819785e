// Figures of the browser build in headless chromium on 127.0.0.1: the first frame and the start page on cold
// loads (a fresh profile each, nothing cached), and a race frame's time while a finger holds the screen:
// the work inside one main-loop call (the game's frame and its GL calls) and the period between calls.
// Usage: node measure.mjs SITE_DIR [LOADS]   (make web-measure); prints JSON.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { kStartArea, launch, open, serve, sleep, waitForUi } from "./browser-kit.mjs";

const site = resolve(process.argv[2] || "build-web/site");
const loads = Number(process.argv[3] || 3);

const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length ? (v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2) : NaN;
};
const round = (x) => Math.round(x * 100) / 100;

async function coldLoad(url, viewport) {
  const profile = await mkdtemp(join(tmpdir(), "gallop-measure-"));
  const session = await launch(profile, viewport);
  try {
    const opened = await open(session, url);
    return { session, profile, firstFrameMs: opened.firstFrameMs, startPageMs: opened.startPageMs };
  } catch (err) {
    await session.context.close();
    await rm(profile, { recursive: true, force: true });
    throw err;
  }
}

async function main() {
  const server = await serve(site);
  const url = `http://127.0.0.1:${server.address().port}/?log=json`;
  const viewport = { width: 390, height: 844 };
  const first = [], start = [];
  let race = null;
  try {
    for (let i = 0; i < loads; ++i) {
      const load = await coldLoad(url, viewport);
      first.push(load.firstFrameMs);
      start.push(load.startPageMs);
      if (i === loads - 1) {
        // The last load plays on: a race under a held finger, its frames timed by the page.
        const { page, log, finger } = load.session;
        await finger.tap(await waitForUi(page, kStartArea));
        await log.waitFor("race_started");
        await finger.down({ x: viewport.width / 2, y: viewport.height * 0.6 });
        await sleep(500);
        await page.evaluate(() => {
          window.gallopFrameWork = [];
          window.gallopFramePeriod = [];
          let began = 0, last = 0;
          Module.preMainLoop = () => { began = performance.now(); if (last) window.gallopFramePeriod.push(began - last); last = began; };
          Module.postMainLoop = () => { window.gallopFrameWork.push(performance.now() - began); };
        });
        await sleep(4000);
        const samples = await page.evaluate(() => ({ work: window.gallopFrameWork, period: window.gallopFramePeriod }));
        await finger.up();
        race = { frames: samples.work.length, workMedianMs: round(median(samples.work)),
                 periodMedianMs: round(median(samples.period)) };
      }
      await load.session.context.close();
      await rm(load.profile, { recursive: true, force: true });
    }
  } finally {
    server.close();
  }
  console.log(JSON.stringify({ viewport, coldLoads: loads, firstFrameMs: first.map(Math.round),
                               firstFrameMedianMs: Math.round(median(first)), startPageMs: start,
                               startPageMedianMs: Math.round(median(start)), race }, null, 2));
}

main().catch((err) => {
  console.error("measure: FAILED: " + (err && err.stack ? err.stack : err));
  process.exit(1);
});
