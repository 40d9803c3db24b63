// Editor sessions for the tests of one file: each a host with its own settings folder and its editor open in the
// browser, checked for page errors and outside requests as it ends.
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { launchBrowser } from "./harness.mjs";
import { EditorHost, openEditor, scratchSettingsRoot } from "./editor-host.mjs";

export function editorSessions() {
  let browser;
  // Hosts of tests that failed before closing them; a host left running would keep the test run from ending.
  const runningHosts = new Set();
  before(async () => (browser = await launchBrowser()));
  after(() => {
    for (const host of runningHosts) host.process.kill();
    return browser.close();
  });

  async function closePage(editor) {
    assert.deepEqual(editor.errors, [], "no script failed in the page and no command failed in the host");
    assert.deepEqual(editor.externalRequests, []);
    await editor.close();
  }

  function endable(editor, settings) {
    editor.settings = settings;
    editor.end = async ({ keepSettings = false } = {}) => {
      await closePage(editor);
      assert.equal(await editor.host.close(), 0);
      runningHosts.delete(editor.host);
      if (!keepSettings) settings.remove();
    };
    return editor;
  }

  return {
    async session(flavour, { settings = scratchSettingsRoot(), ...options } = {}) {
      const host = await EditorHost.start(flavour, settings.root);
      runningHosts.add(host);
      return endable(await openEditor(browser, host, options), settings);
    },
    // The host closes the editor and opens it again on a new page, as the user sees it.
    async reopen(editor, options) {
      await closePage(editor);
      const next = endable(await openEditor(browser, editor.host, options), editor.settings);
      await next.start();
      return next;
    },
  };
}

// Drags the resize handle to the pointer position x: the size the page asked for, which the editor then has.
export async function dragResizeHandleTo(editor, x) {
  const posted = editor.posted.length;
  const handle = await editor.page.locator("#resize-handle").boundingBox();
  await editor.page.mouse.move(handle.x + 20, handle.y + 20);
  await editor.page.mouse.down();
  await editor.page.mouse.move(x, 10);
  await editor.pump();
  await editor.page.mouse.up();
  const requests = editor.posted.slice(posted).filter((m) => m.msgTag === -99);
  assert.equal(requests.length, 1, "one move, one request");
  const { x: width, y: height } = JSON.parse(Buffer.from(requests[0].data, "base64").toString());
  assert.deepEqual(editor.page.viewportSize(), { width: Math.trunc(width), height: Math.trunc(height) });
  return [width, height];
}
