// The browser tests' housekeeping: a browser run leaves nothing in the user's home or in the temporary folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser, openPage } from "./harness.mjs";

test("the browser keeps its settings, caches and crash reports out of the home folder and removes them on close", async () => {
  const outer = mkdtempSync(join(tmpdir(), "vardek-housekeeping-"));
  const home = join(outer, "home");
  const temporary = join(outer, "tmp");
  mkdirSync(home);
  mkdirSync(temporary);
  const names = ["HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"];
  const saved = Object.fromEntries(names.map((name) => [name, process.env[name]]));
  for (const name of names) delete process.env[name];
  Object.assign(process.env, { HOME: home, TMPDIR: temporary });
  try {
    const browser = await launchBrowser();
    const s = await openPage(browser);
    await s.openEditor();
    assert.notDeepEqual(readdirSync(temporary), [], "the browser's folders are in the temporary folder while it runs");
    await browser.close();
    assert.deepEqual(readdirSync(home), []);
    assert.deepEqual(readdirSync(temporary), []);
  } finally {
    for (const name of names) {
      if (saved[name] === undefined) delete process.env[name];
      else process.env[name] = saved[name];
    }
    rmSync(outer, { recursive: true, force: true });
  }
});
