// Pictures of the editor at its default size for a person to look at (written to the build folder's screenshots/,
// not compared).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { buildDir } from "./editor-host.mjs";
import { launchBrowser, openPage, defaultPlugInfo } from "./harness.mjs";

const folder = join(buildDir, "screenshots");
let browser;
before(async () => {
  browser = await launchBrowser();
  mkdirSync(folder, { recursive: true });
});
after(() => browser.close());

async function editorWithSignal(dark, readiness) {
  const s = await openPage(browser);
  await s.openEditor({ plugInfo: { ...defaultPlugInfo, dark }, readiness });
  for (const [tag, level] of [[101, -6.5], [102, -9.2], [103, -11], [104, -14.5], [108, 4.2]]) await s.scvfd(tag, level);
  await s.scvfd(105, readiness[0]);
  await s.frames(2);
  await s.page.evaluate(() => document.fonts.ready);
  await new Promise((resolve) => setTimeout(resolve, 700)); // CSS fades run on the real clock
  return s;
}

for (const [mode, dark] of [["light", 1], ["dark", 2]]) {
  test(`editor at 800x470 in ${mode} mode`, async () => {
    const learned = await editorWithSignal(dark, [100, 100, 100]);
    assert.equal(await learned.page.evaluate(() => document.documentElement.dataset.bsTheme), mode);
    await learned.page.screenshot({ path: join(folder, `editor-${mode}.png`) });

    await learned.page.click("footer .plug-logo");
    await learned.tick(600);
    await learned.page.waitForSelector("#aboutModal.show");
    await new Promise((resolve) => setTimeout(resolve, 700));
    await learned.page.screenshot({ path: join(folder, `about-${mode}.png`) });
    await learned.close();

    const learning = await editorWithSignal(dark, [46, 100, 12]);
    await learning.page.screenshot({ path: join(folder, `editor-${mode}-learning.png`) });
    await learning.close();
  });
}
