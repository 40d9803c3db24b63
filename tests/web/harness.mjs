// Runs the built editor page in Debian's chromium with a stand-in for the plug-in's side of the bridge: it records
// every message the page posts and plays the scripts the plug-in would evaluate, in the plug-in's exact format.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const repo = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const pageUrl = "http://editor.invalid/";

// A folder of its own in the temporary folder, removed by `remove`, or as the run ends when a failed test never got
// there.
const scratchFolders = new Set();
process.on("exit", () => scratchFolders.forEach((path) => rmSync(path, { recursive: true, force: true })));

export function scratchFolder(prefix) {
  const path = mkdtempSync(join(tmpdir(), prefix));
  scratchFolders.add(path);
  const remove = () => {
    rmSync(path, { recursive: true, force: true });
    scratchFolders.delete(path);
  };
  return { path, remove };
}

let builtPage = null;
export function builtPageHtml() {
  if (builtPage === null) {
    const folder = scratchFolder("vardek-page-");
    try {
      const out = join(folder.path, "editor.html");
      execFileSync(process.execPath, [join(repo, "editor", "web", "build.mjs"), out], { stdio: "pipe" });
      builtPage = readFileSync(out, "utf8");
    } finally {
      folder.remove();
    }
  }
  return builtPage;
}

// The browser takes a scratch folder as its home, and as its settings, cache and data folders whatever the environment
// names, so that its settings, caches, dconf's database and crash reports stay out of the user's home; the folder goes
// when the browser closes or crashes. Its profile is Playwright's own temporary one (Playwright's --user-data-dir),
// which Playwright removes on close. The temporary folder stays the user's: the browser's socket path in it must stay
// short.
export async function launchBrowser() {
  const home = scratchFolder("vardek-browser-");
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    env: {
      ...process.env,
      HOME: home.path,
      XDG_CONFIG_HOME: join(home.path, ".config"),
      XDG_CACHE_HOME: join(home.path, ".cache"),
      XDG_DATA_HOME: join(home.path, ".local", "share"),
    },
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--disable-quic",
    ],
  });
  browser.on("disconnected", home.remove);
  return browser;
}

export const parameterList = [
  { default: 0.0, displayType: 0, id: 0, label: "", max: 15.0, min: -30.0, name: "Input Gain", rate: "control", step: 0.1, type: "float" },
  { default: 0.0, displayType: 0, id: 1, label: "", max: 15.0, min: -30.0, name: "Ouput Gain", rate: "control", step: 0.1, type: "float" },
  { default: 0.0, displayType: 0, id: 2, label: "", max: 2.0, min: 0.0, name: "Compression Type", rate: "control", step: 1.0, type: "enum" },
  { default: 50.0, displayType: 0, id: 3, label: "%", max: 100.0, min: 1.0, name: "Compresison Amount", rate: "control", step: 1.0, type: "float" },
  { default: 0.0, displayType: 0, id: 4, label: "%", max: 100.0, min: 0.0, name: "Distortion", rate: "control", step: 1.0, type: "float" },
  { default: 1.0, displayType: 0, id: 5, label: "", max: 1.0, min: 0.0, name: "Link I/O", rate: "control", step: 1.0, type: "bool" },
  { default: 0.0, displayType: 0, id: 6, label: "", max: 1.0, min: 0.0, name: "Bypass", rate: "control", step: 1.0, type: "bool" },
];

export const defaultPlugInfo = {
  buildDate: "Jan 28 2026", copyright: "Copyright 2026 Vardek", dark: 1, dbRange: -120, factoryPresets: ["Empty"],
  height: 470, manufacturer: "Vardek", name: "VardekTolvanic", numChans: 2, tilt: 0.0, trackname: "", version: "1.0.2",
  width: 800,
};

// Normalised values of the default preset, as the plug-in sends them when the editor opens.
export const defaultValues = [2 / 3, 2 / 3, 0, 49 / 99, 0, 1, 0];

export function base64OfUtf8(text) {
  return Buffer.from(text, "utf8").toString("base64");
}

export class EditorSession {
  constructor(page) {
    this.page = page;
    this.externalRequests = [];
  }

  // The scripts the plug-in evaluates: "SPVFD(%i, %f)", "SCVFD(%i, %f)", "SAMFD(%i, %lu, \"%s\")".
  async spvfd(paramIdx, value) {
    await this.page.evaluate(`SPVFD(${paramIdx}, ${value.toFixed(6)})`);
  }

  async scvfd(ctrlTag, value) {
    await this.page.evaluate(`SCVFD(${ctrlTag}, ${value.toFixed(6)})`);
  }

  async samfd(msgTag, text) {
    const payload = base64OfUtf8(text);
    await this.page.evaluate(`SAMFD(${msgTag}, ${payload.length + 1}, "${payload}")`);
  }

  async sendParameterList(list = parameterList) {
    await this.samfd(-1, JSON.stringify({ id: "params", params: list }));
  }

  // The whole opening conversation, then the zero-delay set-up timer, and the controls laid out. By default all
  // three models have learned.
  async openEditor({ plugInfo = defaultPlugInfo, values = defaultValues, userPresets = [], readiness = [100, 100, 100] } = {}) {
    await this.sendParameterList();
    for (const [i, v] of values.entries()) await this.spvfd(i, v);
    await this.samfd(-2, JSON.stringify(plugInfo));
    await this.samfd(200, JSON.stringify(userPresets));
    for (const [i, r] of readiness.entries()) await this.scvfd(105 + i, r);
    await this.tick(1);
    // one idle tick later the learning overlay reflects the progress
    await this.scvfd(108, 0);
    await sizesObserved(this.page);
  }

  async tick(ms) {
    await this.page.clock.runFor(ms);
  }

  async frames(count = 1) {
    await this.page.clock.runFor(17 * count);
  }

  async sent() {
    return this.page.evaluate(() => window.__sentToPlugin.slice());
  }

  async clearSent() {
    await this.page.evaluate(() => (window.__sentToPlugin.length = 0));
  }

  // The tagged messages posted so far, with their data decoded as the plug-in decodes it.
  async sentTagged() {
    return (await this.sent())
      .filter((m) => m.msg === "SAMFUI")
      .map((m) => ({ msgTag: m.msgTag, ctrlTag: m.ctrlTag, text: Buffer.from(m.data, "base64").toString("utf8"), data: m.data }));
  }

  async sentValues() {
    return (await this.sent()).filter((m) => m.msg === "SPVFUI");
  }

  async box(id) {
    return this.page.locator("#" + id).boundingBox();
  }
}

// Size observations are delivered on the real clock, which the tests do not hold, and a control redraws on its
// first: a test that types or looks before it would race it. Resolves once every observation due so far has been
// delivered: a new observer's first comes in the same round as theirs, after them.
export async function sizesObserved(page) {
  await page.evaluate(() => new Promise((resolve) => {
    if (typeof ResizeObserver !== "function") return resolve();
    const observer = new ResizeObserver(() => {
      observer.disconnect();
      resolve();
    });
    observer.observe(document.documentElement);
  }));
}

// Opens a fresh page of the editor. The page's own document is served from memory; any other request it makes is
// recorded and refused, so a test can prove that the page loads nothing from outside itself.
// Timers and animation frames run only when a test advances the clock. The pause lies far ahead of the start
// because the installed clock runs on real time until paused, and a loaded machine can take seconds to get there.
export async function pauseClock(page) {
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(600_000);
}

export async function openPage(browser, { colorScheme = "light", screenHeight = 1080, beforeLoad = null, userAgent } = {}) {
  const context = await browser.newContext({
    userAgent,
    viewport: { width: 800, height: 470 },
    screen: { width: 1920, height: screenHeight },
    colorScheme,
  });
  const page = await context.newPage();
  const session = new EditorSession(page);
  page.on("pageerror", (e) => session.pageErrors.push(e));
  session.pageErrors = [];
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (url === pageUrl) return route.fulfill({ status: 200, contentType: "text/html; charset=utf-8", body: builtPageHtml() });
    session.externalRequests.push(url);
    return route.abort();
  });
  await page.addInitScript(() => {
    window.__sentToPlugin = [];
    window.IPlugSendMsg = (message) => window.__sentToPlugin.push(JSON.parse(JSON.stringify(message)));
  });
  if (beforeLoad) await page.addInitScript(beforeLoad);
  await pauseClock(page);
  page.setDefaultTimeout(15000);
  page.setDefaultNavigationTimeout(60000);
  await page.goto(pageUrl);
  session.close = () => context.close();
  return session;
}
