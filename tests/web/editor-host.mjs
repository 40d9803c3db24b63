// Runs the plug-in's real editor conversation: the editor host (one plug-in of either deliverable, built in
// build/test) on one side, the page it decodes from the plug-in on the other, in chromium with the scripts that
// deliverable injects. Every script the plug-in has evaluated runs in the page, and every message the page posts
// goes to the plug-in, in order; time in the page moves only when a test advances it.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { pauseClock, scratchFolder, sizesObserved } from "./harness.mjs";

const repo = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
export const buildDir = process.env.VARDEK_BUILD_DIR ?? join(repo, "build", "test");
const pageUrl = "http://editor.invalid/";

// A per-user settings root of its own, removed at the end of its test, or of the run when the test failed first.
export function scratchSettingsRoot() {
  const { path, remove } = scratchFolder("vardek-e2e-");
  return { root: path, folder: join(path, "VardekTolvanic"), remove };
}

export class EditorHost {
  static async start(flavour, settingsRoot) {
    const host = new EditorHost(flavour, settingsRoot);
    [host.ready] = await host.#nextCommand();
    return host;
  }

  constructor(flavour, settingsRoot) {
    this.flavour = flavour;
    this.process = spawn(join(buildDir, "host", `vardek-editor-host-${flavour}`), [], {
      env: { ...process.env, VARDEK_SETTINGS_DIR: settingsRoot },
      stdio: ["pipe", "pipe", "inherit"],
    });
    this.lines = createInterface({ input: this.process.stdout });
    this.pending = [];
    this.waiting = [];
    this.lines.on("line", (line) => {
      const event = JSON.parse(line);
      this.pending.push(event);
      if (event.event === "done" || event.event === "ready") {
        const events = this.pending;
        this.pending = [];
        this.waiting.shift()(events);
      }
    });
    this.exited = new Promise((resolve) => this.process.on("exit", resolve));
  }

  #nextCommand() {
    return new Promise((resolve) => this.waiting.push(resolve));
  }

  // The events of one command, its "done" included. Commands run one at a time, in the order sent.
  send(command) {
    const answer = this.#nextCommand();
    this.process.stdin.write(JSON.stringify(command) + "\n");
    return answer;
  }

  async close() {
    this.process.stdin.end();
    return this.exited;
  }
}

// Playwright's evaluation of the plug-in's scripts: each in the page's global scope, as the web view runs them.
function runScripts(scripts) {
  const errors = [];
  for (const script of scripts) {
    try {
      (0, eval)(script);
    } catch (e) {
      errors.push(`${script.slice(0, 40)}: ${e}`);
    }
  }
  return errors;
}

// The posting end of each web view, as the injected scripts call it: WebView2 hands the plug-in the posted value
// as JSON text, WebKit as objects (which the host serialises again).
function platformPostingScript(flavour) {
  const post = "(m) => window.__posted.push(JSON.stringify(m))";
  return flavour === "windows"
    ? `window.__posted = []; window.chrome = { webview: { postMessage: ${post} } };`
    : `window.__posted = []; window.webkit = { messageHandlers: { callback: { postMessage: ${post} } } };`;
}

export class EditorPage {
  constructor(host, page, scale) {
    this.host = host;
    this.page = page;
    this.scale = scale;
    this.evaluated = [];
    this.prints = [];
    this.keyPosts = [];
    this.hostValues = {};
    this.hostNotices = 0;
    this.resizes = [];
    this.posted = [];
    this.errors = [];
    this.externalRequests = [];
  }

  // What the host reported: scripts run in the page in order, the rest is kept for the test.
  async apply(events) {
    let scripts = [];
    const flush = async () => {
      if (scripts.length === 0) return;
      this.errors.push(...(await this.page.evaluate(runScripts, scripts)));
      scripts = [];
    };
    for (const e of events) {
      if (e.event === "evaluate") {
        this.evaluated.push(e.script);
        scripts.push(e.script);
        continue;
      }
      await flush();
      if (e.event === "print") this.prints.push(e.line);
      else if (e.event === "keyPost") this.keyPosts.push(e);
      else if (e.event === "hostParameters") {
        Object.assign(this.hostValues, e.values);
        this.hostNotices += e.notices;
      } else if (e.event === "resize") {
        this.resizes.push(e);
        // the host gives its window the size the editor asked for, and the web view fills it (Playwright then
        // reports the screen at that size too, so only a real change is passed on)
        const size = { width: Math.round(e.webView.width / this.scale), height: Math.round(e.webView.height / this.scale) };
        const current = this.page.viewportSize();
        if (size.width !== current.width || size.height !== current.height) await this.page.setViewportSize(size);
      } else if (e.event === "error") this.errors.push(`${e.cmd}: ${e.message}`);
    }
    await flush();
    return events;
  }

  // A host command, then whatever the page posts in answer, until it posts nothing more.
  async command(command) {
    const events = await this.apply(await this.host.send(command));
    await this.pump();
    return events;
  }

  async pump() {
    for (;;) {
      const posted = await this.page.evaluate(() => window.__posted.splice(0));
      if (posted.length === 0) return;
      for (const json of posted) {
        this.posted.push(JSON.parse(json));
        await this.apply(await this.host.send({ cmd: "pageMessage", json }));
      }
    }
  }

  // Page time: timers and animation frames run, then what the page posted goes to the plug-in.
  async run(ms) {
    await this.page.clock.runFor(ms);
    await this.pump();
  }

  async frames(count = 1) {
    await this.run(17 * count);
  }

  async navigationComplete() {
    return this.command({ cmd: "navigationComplete", success: true });
  }

  // Idle ticks of the plug-in's editor timer; the page's time passes along with them.
  async idle(ticks = 1) {
    const ms = this.host.ready.idlePeriodMs * ticks;
    const events = await this.command({ cmd: "idle", ms });
    await this.run(ms);
    return events;
  }

  async audio(request) {
    return this.command({ cmd: "audio", ...request });
  }

  // The page the way the user sees it: the editor shown and its conversation under way, its controls laid out. On
  // macOS the page announces itself 100 ms after its load event.
  async start() {
    await this.navigationComplete();
    await this.run(this.host.flavour === "macos" ? 100 : 1);
    await sizesObserved(this.page);
  }

  text(selector) {
    return this.page.locator(selector).textContent();
  }

  async overlayShown() {
    return !(await this.page.evaluate(() => document.getElementById("learning-overlay").classList.contains("d-none")));
  }

  async close() {
    await this.page.context().close();
  }
}

// Opens the editor in the host and loads the page it hands to the web view into a fresh browser context, with the
// deliverable's injected scripts. Nothing else is loaded: any other request is recorded and refused.
export async function openEditor(browser, host, { width = 800, height = 470, scale = 1, colorScheme = "light" } = {}) {
  const events = await host.send({ cmd: "openEditor", width, height, scale });
  const injected = events.find((e) => e.event === "injectedScripts").scripts;
  const html = events.find((e) => e.event === "loadPage").html;

  const context = await browser.newContext({
    viewport: { width: Math.round(width / scale), height: Math.round(height / scale) },
    screen: { width: 1920, height: 1080 },
    colorScheme,
  });
  const page = await context.newPage();
  const editor = new EditorPage(host, page, scale);
  page.on("pageerror", (e) => editor.errors.push(String(e)));
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (url === pageUrl) return route.fulfill({ status: 200, contentType: "text/html; charset=utf-8", body: html });
    editor.externalRequests.push(url);
    return route.abort();
  });
  await page.addInitScript({ content: platformPostingScript(host.flavour) });
  // Playwright runs an init script inside a function; the web views run theirs in the page's global scope.
  for (const { source, at } of injected) {
    const inGlobalScope = `(0, eval)(${JSON.stringify(source)})`;
    const content = at === "documentStart"
      ? inGlobalScope
      : `document.addEventListener("DOMContentLoaded", () => ${inGlobalScope});`;
    await page.addInitScript({ content });
  }
  await pauseClock(page);
  page.setDefaultTimeout(15000);
  page.setDefaultNavigationTimeout(60000);
  await page.goto(pageUrl);
  await editor.apply(events);
  return editor;
}
