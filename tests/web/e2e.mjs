// Plays the browser build in headless chromium, the way a phone player would: the page loads, the start page
// appears, a tap starts the race, a held and released finger plays it to the result page, collecting reloads
// the scene, and the save is still there after the browser is closed and opened again on the same profile.
// Screenshots at two phone sizes are written and checked to be neither blank nor one colour. The canvas fills
// each phone, keeps 9:16 with bars on a wide screen, and stays inside a notched phone's safe area; the sound
// starts with the first tap.
// Usage: node e2e.mjs SITE_DIR OUT_DIR   (tests/web/run-e2e starts it; everything stays on 127.0.0.1)
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { audioState, checkFrame, kCollect, kRetry, kStartArea, kUnlockOk, launch, open, playRace, serve, shot,
         sleep, uiPoint, waitForUi } from "./browser-kit.mjs";

const site = resolve(process.argv[2] || "build-web/site");
const out = resolve(process.argv[3] || "build-web/e2e");
const kSettingsButton = "UI_StartPage/SettingButton";
const kSettingsPopup = "UI_SettingPopup";

// Screens other than the phones the game is played on: a desktop's wide one, and notched phones whose safe
// area the browser reports to the page (upright: the notch above, the home bar below; turned: both sides).
const kLayouts = [
  { name: "start-1280x720", viewport: { width: 1280, height: 720 }, mobile: false },
  { name: "start-notch-390x844", viewport: { width: 390, height: 844 },
    safeArea: { top: 47, right: 0, bottom: 34, left: 0 } },
  { name: "start-notch-turned-844x390", viewport: { width: 844, height: 390 },
    safeArea: { top: 0, right: 47, bottom: 21, left: 47 } },
];

// Sound cannot start before the player touches the page: the audio context waits, suspended, until the first
// tap, and runs from then on.
async function waitForAudio(page, wanted, ms) {
  const until = Date.now() + ms;
  let state = await audioState(page);
  while (state !== wanted && Date.now() < until) {
    await sleep(50);
    state = await audioState(page);
  }
  return state;
}

async function main() {
  if (!existsSync(join(site, "index.html"))) throw new Error(`no page in ${site}: run make web`);
  await mkdir(out, { recursive: true });
  const server = await serve(site);
  const url = `http://127.0.0.1:${server.address().port}/?log=json`;
  const profile = await mkdtemp(join(tmpdir(), "gallop-e2e-profile-"));
  const figures = {};
  try {
    // First visit, a phone of 390x844.
    let session = await launch(profile, { width: 390, height: 844 });
    const first = await open(session, url);
    figures.firstFrameMs = Math.round(first.firstFrameMs);
    figures.startPageMs = first.startPageMs;
    console.log(`e2e: start page after ${first.startPageMs} ms (first frame at ${figures.firstFrameMs} ms), gold ${first.init.gold}`);
    await checkFrame(session.page, "390x844");
    await shot(session.page, join(out, "start-390x844.png"));

    const before = await audioState(session.page);
    if (before !== "suspended") throw new Error(`before the first tap the audio context is ${before}, not suspended`);
    let result = await playRace(session, async () => {
      const after = await waitForAudio(session.page, "running", 3000);
      if (after !== "running") throw new Error(`after the first tap the audio context is ${after}, not running`);
      console.log("e2e: the audio context was suspended until the first tap, and runs since");
    });
    for (let tries = 0; !result.win && tries < 3; ++tries) {
      await session.finger.tap(await waitForUi(session.page, kRetry));
      await session.log.waitFor("scene_reload", session.log.count("scene_reload") - 1);
      result = await playRace(session);
    }
    if (!result.win) throw new Error("four races in a row were lost; cannot test collecting");
    await sleep(1500);  // the result page's panels slide in
    await shot(session.page, join(out, "result-390x844.png"));

    const reloads = session.log.count("scene_reload");
    const copies = await session.page.evaluate(() => Module.gallopSaveCopies || 0);
    await session.finger.tap(await waitForUi(session.page, kCollect));
    const paid = await session.log.waitFor("gold_paid");
    await session.log.waitFor("scene_reload", reloads);
    // A new stage may be announced by a popup: pressing OK leaves the start page of the next race.
    const popup = await uiPoint(session.page, kUnlockOk);
    if (popup) await session.finger.tap(popup);
    await waitForUi(session.page, kStartArea);
    console.log(`e2e: collected ${paid.amount} gold (total ${paid.total}); the scene reloaded`);
    // The save has reached browser storage once the page has copied it after the collect.
    await session.page.waitForFunction((n) => (Module.gallopSaveCopies || 0) > n, copies, { timeout: 10000 });
    await session.context.close();

    // Second launch on the same profile, a phone of 360x800: the gold collected is still there.
    session = await launch(profile, { width: 360, height: 800 });
    const second = await open(session, url);
    if (second.init.gold !== paid.total)
      throw new Error(`after relaunching, the game has ${second.init.gold} gold, not the ${paid.total} saved`);
    console.log(`e2e: after relaunching the browser the save has ${second.init.gold} gold`);
    await checkFrame(session.page, "360x800");
    await shot(session.page, join(out, "start-360x800.png"));

    // The phone's back gesture is the back key: it closes the settings popup.
    await session.finger.tap(await waitForUi(session.page, kSettingsButton));
    await waitForUi(session.page, kSettingsPopup, 10000);
    await sleep(600);  // the popup scales in
    await shot(session.page, join(out, "settings-360x800.png"));
    await session.page.goBack();
    const closeBy = Date.now() + 10000;
    while (await uiPoint(session.page, kSettingsPopup)) {
      if (Date.now() > closeBy) throw new Error("the back gesture did not close the settings popup");
      await sleep(100);
    }
    console.log("e2e: the back gesture closed the settings popup");
    await session.context.close();

    for (const layout of kLayouts) {
      session = await launch(profile, layout.viewport, [], layout);
      await open(session, url);
      await checkFrame(session.page, layout.name, layout.safeArea);
      await shot(session.page, join(out, `${layout.name}.png`));
      await session.context.close();
    }

    // A browser without WebGL 2 gets a plain message and no game.
    const bare = await mkdtemp(join(tmpdir(), "gallop-e2e-nogl-"));
    try {
      session = await launch(bare, { width: 390, height: 844 }, ["--disable-webgl2"]);
      await session.page.goto(url);
      const message = await session.page.waitForFunction(() => window.gallopError, null, { timeout: 15000 });
      const text = await message.jsonValue();
      if (!/WebGL 2/.test(text)) throw new Error("without WebGL 2 the page says: " + text);
      if (session.log.count("game_init") !== 0) throw new Error("the game started without WebGL 2");
      await session.page.screenshot({ path: join(out, "no-webgl2-390x844.png") });
      console.log("e2e: without WebGL 2 the page says so");
      await session.context.close();
    } finally {
      await rm(bare, { recursive: true, force: true });
    }

    figures.ok = true;
    await writeFile(join(out, "figures.json"), JSON.stringify(figures, null, 2) + "\n");
    console.log("e2e: passed");
  } finally {
    server.close();
    await rm(profile, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error("e2e: FAILED: " + (err && err.stack ? err.stack : err));
  process.exit(1);
});
