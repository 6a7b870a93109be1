// The browser build in headless Chromium: the page loads, the home screen appears, PLAY opens
// level 1, mouse drags solve it, the level-complete popup shows, and after a reload the progress
// is still there. The game's state is read through tessara_state (JSON, page pixels); the test
// waits for states and never for fixed times.
// Usage: node run.mjs <folder holding tessara.html>   (TESSARA_CHROMIUM names the browser)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";
import puppeteer from "puppeteer-core";
import { serve } from "./serve.mjs";

const WAIT_MS = 120000;
// The mean frame cost (microseconds) read while a piece is held over the board.
const dragFrames = [];

function chromiumPath() {
  if (process.env.TESSARA_CHROMIUM) return process.env.TESSARA_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("which", [name], { encoding: "utf8" }).trim();
    } catch {}
  }
  throw new Error("no Chromium on PATH: install Debian's chromium or set TESSARA_CHROMIUM");
}

async function state(page) {
  return page.evaluate(() =>
    typeof Module !== "undefined" && Module.calledRun ? JSON.parse(Module.ccall("tessara_state", "string", [], [])) : null);
}

// Polls the game's state until check answers something true; answers that.
async function until(page, what, check) {
  const end = Date.now() + WAIT_MS;
  let last = null;
  while (Date.now() < end) {
    last = await state(page);
    const found = last && (await check(last));
    if (found) return found;
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  }
  throw new Error(`timed out waiting for ${what}; last state: ${JSON.stringify(last)?.slice(0, 2000)}`);
}

const centre = (item) => ({ x: item.x + item.w / 2, y: item.y + item.h / 2 });
const button = (s, name) => s.items.find((i) => i.kind === "button" && i.id.split("/").includes(name));
const frames = (page, n) => page.evaluate((count) => new Promise((r) => {
  const step = (left) => (left <= 0 ? r() : requestAnimationFrame(() => step(left - 1)));
  step(count);
}), n);

// Presses a piece's home spot, carries it halfway, then aims its first tile at the solution cell
// (the piece floats above the pointer by an offset) and lets go.
async function dragPiece(page, piece) {
  const mouse = page.mouse;
  await mouse.move(piece.home.x, piece.home.y);
  await mouse.down();
  let at = { ...piece.home };
  const half = { x: (piece.home.x + piece.target.x) / 2, y: (piece.home.y + piece.target.y) / 2 };
  await mouse.move(half.x, half.y, { steps: 6 });
  at = half;
  const lifted = await until(page, `piece ${piece.index} to follow the pointer`, (s) => {
    const p = s.pieces.find((q) => q.index === piece.index);
    return p && p.active && p.tile ? p : null;
  });
  for (let pass = 0; pass < 2; ++pass) {
    await frames(page, 20);
    const now = (await state(page)).pieces.find((q) => q.index === piece.index) || lifted;
    const lift = { x: now.tile.x - at.x, y: now.tile.y - at.y };
    const to = { x: piece.target.x - lift.x, y: piece.target.y - lift.y };
    await mouse.move(to.x, to.y, { steps: pass === 0 ? 6 : 2 });
    at = to;
  }
  await frames(page, 20);
  dragFrames.push((await state(page)).frame_us);
  await mouse.up();
  await until(page, `piece ${piece.index} placed`, (s) => s.pieces.find((q) => q.index === piece.index && q.placed));
}

async function home(page) {
  return until(page, "the home screen", (s) => (s.screen === "main" && button(s, "ButtonPlay") ? s : null));
}

const texts = (s) => s.items.filter((i) => i.kind === "text").map((i) => i.text).sort().join("|");

// The web HTTP client's own check page (HttpClientPage.cpp) against this server's answers.
async function httpClient(browser, url) {
  const page = await browser.newPage();
  try {
    await page.goto(url.replace("tessara.html", "web_http_check.html"));
    await page.waitForFunction(() => typeof Module !== "undefined" && Module.tessaraHttpResult, { timeout: WAIT_MS });
    const result = await page.evaluate(() => Module.tessaraHttpResult);
    if (result.failures.length) throw new Error("web HTTP client: " + result.failures.join("; "));
    console.log("the web HTTP client answers as the desktop one does");
  } finally {
    await page.close();
  }
}

const pageText = (page) => page.evaluate(() => document.body.innerText);

// "#level=<text>" opens that one level; a text the game cannot play is refused with its message.
async function shareLinks(browser, url) {
  const good = await browser.newPage();
  await good.goto(url + "#level=" + encodeURIComponent("2,3,2,2,3,0,3,3"));
  await until(good, "the linked level", (s) => (s.screen === "game" && s.pieces.length === 2 ? s : null));
  await good.close();
  const bad = await browser.newPage();
  await bad.goto(url + "#level=2,3,9");
  const s = await until(bad, "the linked level's refusal", (st) => (st.screen === "refused" ? st : null));
  if (!s.message.startsWith("level")) throw new Error("refusal without the game's message: " + s.message);
  if (!(await pageText(bad)).includes(s.message)) throw new Error("the refusal is not on the page: " + s.message);
  await bad.close();
  console.log("share links: a level opens, a broken one is refused:", s.message);
}

// Served without cross-origin isolation the threaded page cannot run: it says so and starts nothing.
async function notIsolated(browser, folder) {
  const server = await serve(folder, 0, { isolated: false });
  const page = await browser.newPage();
  try {
    await page.goto(`http://127.0.0.1:${server.address().port}/tessara.html`);
    await page.waitForFunction(() => document.body.innerText.includes("Cross-Origin-Opener-Policy"), { timeout: WAIT_MS });
    console.log("without isolation the page says why it cannot start");
  } finally {
    await page.close();
    server.closeAllConnections();
    server.close();
  }
}

async function main() {
  const folder = process.argv[2];
  if (!folder || !fs.existsSync(path.join(folder, "tessara.html"))) throw new Error("no tessara.html in " + folder);
  const server = await serve(folder, 0);
  const url = `http://127.0.0.1:${server.address().port}/tessara.html`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tessara-web-"));
  const args = ["--headless", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--no-first-run", `--user-data-dir=${profile}`, "--window-size=600,900"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args, defaultViewport: { width: 600, height: 900 } });
  const timings = {};
  try {
    const page = await browser.newPage();
    page.on("console", (m) => { if (m.type() === "error") console.log("page:", m.text()); });
    page.on("pageerror", (e) => console.log("page error:", e.message, e.stack || ""));
    const t0 = Date.now();
    await page.goto(url);
    let s = await home(page);
    timings.homeMs = Date.now() - t0;
    timings.firstFrameMs = await page.evaluate(() => Module.tessaraFirstFrameMs);
    timings.mainToFirstFrameMs = await page.evaluate(() => Module.tessaraFirstFrameMs - Module.tessaraMainMs);
    await frames(page, 90);
    timings.idleFrameUs = (await state(page)).frame_us;
    const before = texts(s);
    console.log("home screen up in", timings.homeMs, "ms");

    // The loading screen fades out first; a press during the fade is not taken, so it is
    // repeated until the level opens.
    s = await until(page, "level 1", async (st) => {
      if (st.screen === "game" && st.pieces.length > 0) return st;
      const b = st.screen === "main" && button(st, "ButtonPlay");
      if (b) {
        await frames(page, 30);
        const play = centre(b);
        await page.mouse.click(play.x, play.y);
        await frames(page, 30);
      }
      return null;
    });
    console.log("level 1:", s.pieces.length, "pieces", JSON.stringify(s.pieces).slice(0, 300));
    for (const piece of s.pieces) if (!piece.placed) await dragPiece(page, piece);
    s = await until(page, "the level-complete popup", (st) => (/LevelComplete/.test(st.popup) ? st : null));
    console.log("level complete:", s.popup);
    await until(page, "the save to be stored", (st) => st.stored);

    await page.reload();
    s = await home(page);
    const after = texts(s);
    if (after === before) throw new Error("after the reload the home screen shows what a new player sees: " + after);
    console.log("after the reload the home screen shows the progress");
    timings.dragFrameUs = dragFrames.reduce((a, b) => a + b, 0) / dragFrames.length;

    await shareLinks(browser, url);
    await httpClient(browser, url);
    await notIsolated(browser, folder);
    console.log("timings:", JSON.stringify(timings));
    console.log("web test passed");
  } finally {
    await browser.close();
    server.closeAllConnections();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error("web test failed:", e.message);
  process.exit(1);
});
