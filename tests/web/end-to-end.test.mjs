// The plug-in and its page together: the editor host runs one plug-in of either deliverable, and the page it
// decodes from the plug-in runs in chromium with that deliverable's injected scripts.
import { test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, existsSync, opendirSync, readdirSync, readFileSync, renameSync } from "node:fs";
import { join } from "node:path";
import { dragResizeHandleTo, editorSessions } from "./editor-sessions.mjs";

const { session, reopen } = editorSessions();

const controlValue = (editor, id) => editor.page.evaluate((id) => GetControlById(id).getValue(), id);
const readiness = (editor) =>
  Promise.all(["#smooth-comp-ready", "#tight-comp-ready", "#fat-comp-ready"].map((s) => editor.text(s)));
const litSegments = (editor, id) => editor.page.locator(`#${id} .meter-on`).count();
const theme = (editor) => editor.page.evaluate(() => document.documentElement.dataset.bsTheme);

async function showModal(editor, id) {
  await editor.page.evaluate((id) => bootstrap.Modal.getOrCreateInstance(document.getElementById(id)).show(), id);
  await editor.run(600);
  await editor.page.waitForSelector(`#${id}.show`);
  // the dialog's blur fade runs on the real clock, and a click would wait for it to end
  await editor.page.evaluate((id) => document.getElementById(id).getAnimations({ subtree: true }).forEach((a) => a.finish()), id);
}

// Drums until every model has learned: they converge within about ten and a half seconds of audio.
async function learnUntilConverged(editor) {
  await editor.audio({ signal: "drums", seconds: 12, amplitude: 0.9 });
  await editor.idle();
  assert.deepEqual(await readiness(editor), ["100%", "100%", "100%"]);
}

test("Windows: the completed navigation starts the conversation, the parameter list before any value", async () => {
  const editor = await session("windows");
  // the placeholder page shares the title; only the plug-in's own page has the bridge and the controls
  assert.equal(await editor.page.title(), "Vardek Quibrel");
  assert.deepEqual(
    await editor.page.evaluate(() => [typeof SPVFD, document.querySelectorAll("#input-gain, #btn-reset, #smooth-comp-ready").length]),
    ["function", 3], "the plug-in's own page, not the placeholder");
  await editor.run(1000);
  assert.deepEqual(editor.evaluated, [], "nothing reaches a page that has not finished loading");
  assert.equal(await editor.page.evaluate(() => controls.length), 0);

  await editor.navigationComplete();
  assert.deepEqual(editor.prints, ["OnWebContentLoaded called!", "WebView is now ready!", "Sending params via SendJSONFromDelegate"]);
  const kinds = editor.evaluated.map((script) => script.match(/^\w+\(-?\d+/)[0]);
  assert.deepEqual(kinds, ["SAMFD(-1", "SPVFD(0", "SPVFD(1", "SPVFD(2", "SPVFD(3", "SPVFD(4", "SPVFD(5", "SPVFD(6",
    "SAMFD(-2", "SAMFD(200", "SCVFD(105", "SCVFD(106", "SCVFD(107"]);
  await editor.run(1);
  // what the user sees: the controls at the plug-in's defaults, learning from scratch
  assert.equal(await editor.page.inputValue("#input-gain-val"), "0");
  assert.equal(await editor.page.inputValue("#knob-comp-amount-val"), "50");
  assert.equal(await editor.page.locator("#btnradio1").isChecked(), true);
  assert.equal(await editor.page.evaluate(() => document.getElementById("btn-linkio").classList.contains("on")), true);
  assert.deepEqual(await readiness(editor), ["0%", "0%", "0%"]);
  assert.equal(await editor.overlayShown(), true);
  assert.equal(await theme(editor), "light");
  await editor.end();
});

test("Windows: audio moves the meters and the learning; RESET starts learning again and shows the overlay", async () => {
  const editor = await session("windows");
  await editor.start();
  // the last block holds the start of a hit
  await editor.audio({ signal: "drums", seconds: 3.02, amplitude: 0.9 });
  await editor.idle();
  assert.ok((await litSegments(editor, "meter-in-left")) > 10, "the input meter shows the level");
  assert.ok((await litSegments(editor, "meter-out-right")) > 10, "the output meter shows the level");
  const partly = await readiness(editor);
  assert.ok(partly.some((text) => text !== "0%"), `learning has begun: ${partly}`);

  await learnUntilConverged(editor);
  await editor.idle();
  assert.equal(await editor.overlayShown(), false, "the overlay goes once all three have learned");
  assert.ok(editor.prints.includes("=== AutoSetCompressor Convergence Complete ==="));

  await editor.page.click("#btn-reset");
  await editor.pump();
  assert.deepEqual(editor.posted.at(-1), { msg: "SAMFUI", msgTag: 666, ctrlTag: -1, data: "MQ==" });
  await editor.idle();
  assert.deepEqual(await readiness(editor), ["0%", "0%", "0%"]);
  assert.equal(await editor.overlayShown(), true);
  await editor.end();
});

test("Windows: dragging the input fader with LINK I/O on moves the output fader at the next tick; the host sees both", async () => {
  const editor = await session("windows");
  await editor.start();
  const cap = await editor.page.locator("#input-gain .cursor").boundingBox();
  await editor.page.mouse.move(cap.x + cap.width / 2, cap.y + cap.height / 2);
  await editor.page.mouse.down();
  for (let step = 1; step <= 4; step++) {
    await editor.page.mouse.move(cap.x + cap.width / 2, cap.y + cap.height / 2 - 15 * step);
    await editor.frames(1);
  }
  await editor.page.mouse.up();
  await editor.pump();

  const input = await controlValue(editor, "input-gain");
  assert.ok(input > 2 / 3, "the fader went up");
  const inputDb = Number(await editor.page.inputValue("#input-gain-val"));
  assert.ok(inputDb > 0);
  assert.equal(editor.hostValues["0"], input, "the host has the input gain as the page sent it");
  const outputTold = editor.hostValues["1"];
  assert.ok(Math.abs(outputTold * 45 - 30 + inputDb) < 0.051, "the host has the linked output gain");
  assert.ok(Math.abs((await controlValue(editor, "output-gain")) - 2 / 3) < 1e-6, "the page's output waits for the tick");

  await editor.idle();
  assert.ok(Math.abs((await controlValue(editor, "output-gain")) - outputTold) < 1e-6);
  assert.equal(Number(await editor.page.inputValue("#output-gain-val")), -inputDb);
  await editor.end();
});

test("Windows: Dark chosen in About is kept in the preferences file, and the next editor host opens dark", async () => {
  const first = await session("windows");
  await first.start();
  assert.equal(await theme(first), "light");
  await first.page.click("footer .plug-logo");
  await first.run(600);
  await first.page.waitForSelector("#aboutModal.show");
  await first.page.selectOption("#dark", "2");
  await first.pump();
  assert.equal(await theme(first), "dark");
  assert.equal(readFileSync(join(first.settings.folder, "preferences.json"), "utf8"), '{"dark":2}');
  await first.end({ keepSettings: true });

  const second = await session("windows", { settings: first.settings });
  await second.start();
  assert.equal(await theme(second), "dark");
  assert.equal(await second.page.evaluate(() => document.plugInfo.dark), 2);
  await second.end();
});

test("Windows: presets saved through the dialog under names in several scripts are written, listed and load", async () => {
  const editor = await session("windows");
  await editor.start();
  const distortion = async (value) => {
    await editor.page.fill("#knob-sat-amount-val", String(value));
    await editor.page.press("#knob-sat-amount-val", "Enter");
    await editor.pump();
  };
  const names = ["Bus", "Café", "Łódź", "Bus€", "日本語", "Ünïcødé ✓ 🥁"];
  for (const [i, name] of names.entries()) {
    await distortion(10 + i);
    await showModal(editor, "savePresetModal");
    await editor.page.fill("#presetName", "");
    await editor.page.click("#presetName");
    await editor.page.keyboard.type(name);
    await editor.page.click("#savePresetModalOk");
    await editor.run(600);
    const file = readFileSync(join(editor.settings.folder, `${name}.fxp`));
    assert.equal(file.subarray(0, 4).toString(), "CcnK", name);
    assert.equal(file.subarray(16, 20).toString(), "OVL2", name);
  }
  const sorted = (list) => [...list].sort();
  assert.deepEqual(sorted(readdirSync(editor.settings.folder).filter((f) => f.endsWith(".fxp"))), sorted(names.map((n) => `${n}.fxp`)));
  const userPresets = () => editor.page.evaluate(() => [...document.querySelectorAll("#presets .user-preset")].map((o) => o.value));
  assert.deepEqual(sorted(await userPresets()), sorted(names));

  await distortion(5);
  for (const [i, name] of names.entries()) {
    await showModal(editor, "loadPresetModal");
    await editor.page.selectOption("#presets", name);
    await editor.run(600);
    await editor.idle();
    assert.equal(await editor.page.inputValue("#knob-sat-amount-val"), String(10 + i), name);
    await editor.page.waitForSelector("#loadPresetModal", { state: "hidden" });
  }
  await editor.end();
});

// The folder's entries in the order the listing returns them (readdirSync sorts).
function folderOrder(folder) {
  const listing = opendirSync(folder);
  const names = [];
  for (let entry = listing.readSync(); entry; entry = listing.readSync()) names.push(entry.name);
  listing.closeSync();
  return names;
}

test("Windows: preset names lose what shows nothing at their ends; names of nothing are neither saved nor listed", async () => {
  const editor = await session("windows");
  await editor.start();
  const userPresets = () => editor.page.evaluate(() => [...document.querySelectorAll("#presets .user-preset")].map((o) => o.value));
  const saveAs = async (name, distortion) => {
    await editor.page.fill("#knob-sat-amount-val", String(distortion));
    await editor.page.press("#knob-sat-amount-val", "Enter");
    await showModal(editor, "savePresetModal");
    await editor.page.fill("#presetName", name);
    await editor.page.press("#savePresetModalOk", "Enter");
    await editor.run(600);
  };
  const load = async (name) => {
    await showModal(editor, "loadPresetModal");
    await editor.page.selectOption("#presets", name);
    await editor.run(600);
    await editor.idle();
    return editor.page.inputValue("#knob-sat-amount-val");
  };
  // presets kept from before under names as the folder has them: one with blanks around it, two that show nothing
  await saveAs("Old", 20);
  const folder = editor.settings.folder;
  renameSync(join(folder, "Old.fxp"), join(folder, " Old .fxp"));
  for (const invisible of ["", "\u200b"]) copyFileSync(join(folder, " Old .fxp"), join(folder, `${invisible}.fxp`));

  const family = "\u{1f468}\u200d\u{1f469}\u200d\u{1f467}";
  const saved = [
    [" Bus", 31], ["Bus", 32], ["Bus ", 33],
    ["\u200b", 40], ["\u2060", 41], ["\ufeff", 42], ["\u200e", 43], [" \u200b\u00a0\u2060 ", 44],
    [`\u200b${family} Kit\u2060 `, 50],
  ];
  for (const [name, distortion] of saved) await saveAs(name, distortion);
  const presetFiles = () => folderOrder(folder).filter((f) => f.endsWith(".fxp"));
  assert.deepEqual(presetFiles().sort(), [".fxp", " Old .fxp", "Bus.fxp", `${family} Kit.fxp`, "\u200b.fxp"].sort());
  const shown = presetFiles().filter((f) => f !== ".fxp" && f !== "\u200b.fxp").map((f) => f.slice(0, -4));
  assert.deepEqual(await userPresets(), shown, "the names that show something, as the files have them, in the folder's order");

  assert.equal(await load(" Old "), "20");
  assert.equal(await load("Bus"), "33");
  assert.equal(await load(`${family} Kit`), "50");
  await editor.end();
});

const parameterMessages = (editor) => editor.posted.filter((m) => m.msg === "SPVFUI" || m.msg === "SAMFUI");

test("Windows: visiting a number box, in and out, by Tab or with Enter, sends nothing and keeps the finer value", async () => {
  const editor = await session("windows");
  await editor.start();
  await learnUntilConverged(editor); // the learning overlay covers the knobs until then
  // one wheel notch: 52.475 %, which the box shows as 52
  await editor.page.hover("#knob-comp-amount");
  await editor.page.mouse.wheel(0, -100);
  // typed finer than the box shows
  await editor.page.click("#input-gain-val");
  await editor.page.keyboard.type("3.14159");
  await editor.page.keyboard.press("Enter");
  await editor.pump();
  await editor.idle();
  assert.equal(await editor.page.inputValue("#knob-comp-amount-val"), "52");
  assert.equal(await editor.page.inputValue("#input-gain-val"), "3.1");
  const sent = parameterMessages(editor).length;
  const host = { values: { ...editor.hostValues }, notices: editor.hostNotices };
  const pageValues = await editor.page.evaluate(() => controls.map((c) => c.getValue()));

  for (const box of ["#knob-comp-amount-val", "#input-gain-val", "#knob-sat-amount-val"]) {
    await editor.page.click(box);
    await editor.page.mouse.click(400, 4); // the page's margin, beside every control
    await editor.page.click(box);
    await editor.page.keyboard.press("Enter");
    await editor.page.focus(box);
    await editor.page.keyboard.press("Tab");
    await editor.page.keyboard.press("Shift+Tab");
    await editor.page.keyboard.press("Tab");
  }
  await editor.pump();
  await editor.idle(2);
  assert.deepEqual(parameterMessages(editor).slice(sent), []);
  assert.deepEqual({ values: editor.hostValues, notices: editor.hostNotices }, host, "no automation, no change for the host");
  assert.deepEqual(await editor.page.evaluate(() => controls.map((c) => c.getValue())), pageValues);
  await editor.end();
});

test("Windows: a decimal comma typed or pasted into a number box is the decimal point; text still no number changes nothing", async () => {
  const editor = await session("windows");
  await editor.start();
  const inputGainDb = () => editor.hostValues["0"] * 45 - 30;
  const enter = async (keys) => {
    await editor.page.click("#input-gain-val");
    await keys();
    await editor.page.keyboard.press("Enter");
    await editor.pump();
  };
  await enter(() => editor.page.keyboard.type("1,5"));
  assert.ok(Math.abs(inputGainDb() - 1.5) < 1e-9, `typed: ${inputGainDb()} dB`);
  assert.equal(await editor.page.inputValue("#input-gain-val"), "1.5");

  // copied from a text field, pasted over the box's text
  await editor.page.evaluate(() => document.body.append(Object.assign(document.createElement("input"), { id: "clip" })));
  await editor.page.fill("#clip", "-7,5");
  await editor.page.focus("#clip");
  await editor.page.keyboard.press("Control+A");
  await editor.page.keyboard.press("Control+C");
  await enter(() => editor.page.keyboard.press("Control+V"));
  assert.ok(Math.abs(inputGainDb() + 7.5) < 1e-9, `pasted: ${inputGainDb()} dB`);
  assert.equal(await editor.page.inputValue("#input-gain-val"), "-7.5");

  const sent = parameterMessages(editor).length;
  for (const typed of ["1,5e", "1,5-", ","]) {
    await enter(() => editor.page.keyboard.type(typed));
    assert.equal(await editor.page.inputValue("#input-gain-val"), "-7.5", typed);
  }
  assert.deepEqual(parameterMessages(editor).slice(sent), []);
  await editor.end();
});

// The key-downs of one space bar press: the page's key message to the thread's own queue, "kp32" to the window.
const spaceBarPosts = [
  { event: "keyPost", window: "thread", message: 0x100, wParam: 0x20, lParam: 0 },
  { event: "keyPost", window: "host", message: 0x100, wParam: 0x20, lParam: 0 },
];

test("Windows: only the space bar reaches the host's window, once per press, and nothing typed into a field", async () => {
  const editor = await session("windows");
  await editor.start();
  const keyboard = editor.page.keyboard;
  const postsOf = async (keys) => {
    const before = editor.keyPosts.length;
    await keys();
    await editor.pump();
    return editor.keyPosts.slice(before);
  };
  const held = (key) => async () => {
    for (let i = 0; i < 4; i++) await keyboard.down(key);  // the repeats of a held key
    await keyboard.up(key);
  };

  await editor.page.mouse.click(400, 10);
  for (const key of ["a", "5", "ArrowUp", "Enter", "Shift"]) {
    assert.deepEqual(await postsOf(() => keyboard.press(key)), [], key);
  }
  assert.deepEqual(await postsOf(held("Shift")), [], "Shift held for fine adjustment");
  assert.deepEqual(await postsOf(() => keyboard.press(" ")), spaceBarPosts);
  assert.deepEqual(await postsOf(held(" ")), spaceBarPosts, "a held space bar is one press");

  // a field that takes typing keeps every key, the space bar too
  await editor.page.evaluate(() => {
    const note = document.createElement("div");
    note.id = "editable-note";
    note.contentEditable = "true";
    note.textContent = "note";
    document.body.append(note);
  });
  for (const field of ["#input-gain-val", "#editable-note"]) {
    await editor.page.focus(field);
    assert.deepEqual(await postsOf(() => keyboard.type("-12 3")), [], field);
    assert.deepEqual(await postsOf(() => keyboard.press(" ")), [], field);
  }
  await editor.page.mouse.click(400, 10);
  await showModal(editor, "savePresetModal");
  await editor.page.click("#presetName");
  assert.deepEqual(await postsOf(() => keyboard.type("Drum Bus 2")), [], "the preset name");
  await editor.end();
});

const resets = (editor) => editor.posted.filter((m) => m.msgTag === 666).length;

test("Windows: space and Enter after RESET reset nothing: what was learned again stays, the space goes to the host", async () => {
  const editor = await session("windows");
  await editor.start();
  await learnUntilConverged(editor);
  await editor.page.click("#btn-reset");
  await editor.pump();
  await editor.idle();
  assert.deepEqual(await readiness(editor), ["0%", "0%", "0%"]);
  await learnUntilConverged(editor);

  await editor.page.keyboard.press(" ");
  await editor.page.keyboard.press("Enter");
  await editor.pump();
  await editor.idle();
  assert.equal(resets(editor), 1, "one reset in all");
  assert.deepEqual(editor.keyPosts, spaceBarPosts);
  assert.deepEqual(await readiness(editor), ["100%", "100%", "100%"]);
  await editor.end();
});

test("Windows: a space bar on a focused button or type goes to the host and does nothing in the page; fields keep it", async () => {
  const editor = await session("windows");
  await editor.start();
  const keyboard = editor.page.keyboard;
  const pageMessages = () => editor.posted.filter((m) => m.msg === "SAMFUI" || m.msg === "SPVFUI");
  await editor.page.evaluate(() => {
    const field = (tag, set) => document.body.appendChild(Object.assign(document.createElement(tag), set));
    field("textarea", { id: "typed-textarea" });
    field("input", { id: "typed-text", type: "text" });
    field("div", { id: "typed-editable", contentEditable: "true" });
  });

  // focused from the keyboard (Tab), so no click has taken the focus away
  for (const selector of ["#btn-reset", "#btn-linkio", "#btn-bypass", "#btnradio3"]) {
    await editor.page.focus(selector);
    const before = editor.keyPosts.length;
    await keyboard.press(" ");
    for (let i = 0; i < 4; i++) await keyboard.down(" ");  // the repeats of a held space bar
    await keyboard.up(" ");
    await editor.pump();
    assert.deepEqual(editor.keyPosts.slice(before), [...spaceBarPosts, ...spaceBarPosts], selector);
    assert.deepEqual(pageMessages(), [], selector);
  }
  assert.equal(await editor.page.locator("#btnradio1").isChecked(), true);
  // Enter is no host key: on a focused button it still presses it
  await editor.page.focus("#btn-reset");
  await keyboard.press("Enter");
  await editor.pump();
  assert.equal(resets(editor), 1);

  const before = editor.keyPosts.length;
  for (const field of ["#typed-textarea", "#typed-text", "#typed-editable"]) {
    await editor.page.focus(field);
    await keyboard.type("Drum Bus 2");
    await keyboard.down(" ");
    await keyboard.down(" ");
    await keyboard.up(" ");
    assert.equal(await editor.page.evaluate((s) => {
      const f = document.querySelector(s);
      return (f.isContentEditable ? f.textContent : f.value).replace(/\u00a0/g, " ");
    }, field), "Drum Bus 2  ", field);
  }
  await editor.pump();
  assert.deepEqual(editor.keyPosts.slice(before), []);
  await editor.end();
});

test("Windows: the resize handle resizes the editor, the web view in screen pixels at the display's scale", async () => {
  const editor = await session("windows", { scale: 1.5, width: 1200, height: 705 });
  await editor.start();
  const handle = await editor.page.locator("#resize-handle").boundingBox();
  await editor.page.mouse.move(handle.x + 20, handle.y + 20);
  await editor.page.mouse.down();
  await editor.page.mouse.move(1000, 300);
  await editor.pump();
  await editor.page.mouse.up();
  const last = editor.resizes.at(-1);
  const pageHeight = Math.trunc(1000 / (800 / 470));
  assert.deepEqual(last.webView, { x: 0, y: 0, width: 1500, height: Math.trunc(pageHeight * 1.5) });
  assert.deepEqual([last.editorWidth, last.editorHeight], [1500, Math.trunc(pageHeight * 1.5)]);
  assert.ok(last.hostWindowResizes >= 1, "the host's window was asked for the size");
  const shown = await editor.page.evaluate(() => [window.innerWidth, document.getElementById("main-container").offsetWidth]);
  assert.deepEqual(shown, [1000, 1000], "the editor fills the larger window");
  await editor.end();
});

for (const flavour of ["windows", "macos"]) {
  test(`${flavour}: the resize limits stay half and twice 800 x 470 however large the editor reopens`, async () => {
    let editor = await session(flavour);
    await editor.start();
    // the plug-in reopens its editor at the last size
    for (let opening = 1; opening <= 3; opening++) {
      assert.deepEqual(await dragResizeHandleTo(editor, 5000), [1600, 940], `opening ${opening}`);
      editor = await reopen(editor, { width: 1600, height: 940 });
    }
    assert.deepEqual(await dragResizeHandleTo(editor, 0), [400, 235]);
    // opened at a size outside the limits, it is dragged back within them
    editor = await reopen(editor, { width: 2400, height: 1410 });
    assert.deepEqual(await dragResizeHandleTo(editor, 2000), [1600, 940]);
    editor = await reopen(editor, { width: 300, height: 176 });
    assert.deepEqual(await dragResizeHandleTo(editor, 290), [400, 235]);
    await editor.end();
  });
}

test("macOS: scripts sent before the page announces itself wait, then follow the parameter list in order; one announcement", async () => {
  const editor = await session("macos");
  await editor.navigationComplete();
  assert.deepEqual(editor.prints, ["didFinishNavigation called - waiting for JSREADY message from JavaScript"]);
  await editor.command({ cmd: "setParameter", index: 4, value: 0.25 });
  await editor.command({ cmd: "idle", ms: 20 });
  await editor.command({ cmd: "setParameter", index: 6, value: 1 });
  await editor.command({ cmd: "idle", ms: 20 });
  assert.deepEqual(editor.evaluated, [], "held until the page is ready");

  await editor.run(99);
  assert.equal(editor.posted.length, 0);
  await editor.run(1);
  assert.deepEqual(editor.posted, [{ msg: "JSREADY" }]);
  assert.ok(editor.evaluated[0].startsWith("SAMFD(-1, "));
  assert.deepEqual(editor.evaluated.slice(1, 4), ["SPVFD(4, 0.250000)", "SPVFD(6, 1.000000)", "SPVFD(0, 0.666667)"]);
  await editor.run(1);
  assert.equal(await editor.page.inputValue("#knob-sat-amount-val"), "25");
  assert.equal(await editor.page.evaluate(() => document.getElementById("btn-bypass").classList.contains("on")), true);

  await editor.run(2000);
  assert.deepEqual(editor.posted, [{ msg: "JSREADY" }], "the page announces itself once");
  assert.equal(editor.prints.filter((line) => line === "OnWebContentLoaded called!").length, 1);
  assert.equal(editor.prints.filter((line) => line === "Received JSREADY message from JavaScript - DOM is ready!").length, 1);
  await editor.end();
});

for (const flavour of ["windows", "macos"]) {
  test(`${flavour}: a state with learned models restores in another editor host, and its page shows them learned`, async () => {
    const first = await session(flavour);
    await first.start();
    await first.command({ cmd: "setParameter", index: 4, value: 0.3 });
    await learnUntilConverged(first);
    const [{ base64 }] = (await first.command({ cmd: "saveState" })).filter((e) => e.event === "state");
    await first.end();

    const second = await session(flavour);
    await second.start();
    assert.deepEqual(await readiness(second), ["0%", "0%", "0%"]);
    const restored = await second.command({ cmd: "restoreState", base64 });
    assert.deepEqual(restored.find((e) => e.event === "restored"), { event: "restored", accepted: true });
    await second.idle();
    assert.deepEqual(await readiness(second), ["100%", "100%", "100%"]);
    assert.equal(await second.overlayShown(), false, "the restore's readiness alone hides the overlay");
    assert.equal(await second.page.inputValue("#knob-sat-amount-val"), "30");
    await second.audio({ signal: "drums", seconds: 0.5, amplitude: 0.9 });
    await second.idle(2);
    assert.deepEqual(await readiness(second), ["100%", "100%", "100%"], "the learned models carry on learned");
    assert.equal(await second.overlayShown(), false);
    await second.end();
  });
}
