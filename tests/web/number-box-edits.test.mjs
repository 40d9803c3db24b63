// From the focus, a number box's text is the user's until Enter or leaving the box applies it, or Escape drops it;
// the arrow keys and the wheel over a focused box step the parameter from its value. Against the plug-in of each
// deliverable, so the values that interrupt an edit come as the plug-in sends them.
import { test } from "node:test";
import assert from "node:assert/strict";
import { dragResizeHandleTo, editorSessions } from "./editor-sessions.mjs";

const sessions = editorSessions();

async function session(flavour) {
  const editor = await sessions.session(flavour);
  await editor.start();
  await editor.idle(); // the page's set-up has taken the plug-in's values
  return editor;
}

// Input gain: -30..15 dB; compression amount: 1..100 %.
const inputGainDb = (editor) => editor.hostValues["0"] * 45 - 30;
const amountPercent = (editor) => editor.hostValues["3"] * 99 + 1;
const sentFor = (editor, from, paramIdx) =>
  editor.posted.slice(from).filter((m) => m.msg === "SPVFUI" && m.paramIdx === paramIdx);

async function hostSets(editor, index, value) {
  await editor.command({ cmd: "setParameter", index, value });
  await editor.idle();
}

// How the box gets the focus: a click selects its text, and so does Tab (here back from the compression type).
const focusBy = {
  click: (editor) => editor.page.click("#input-gain-val"),
  tab: async (editor) => {
    await editor.page.focus("#btnradio1");
    await editor.page.keyboard.press("Shift+Tab");
  },
};

// Each row interrupts the edit of "-12" into the box that shows 0 dB: before the first key, after "-1", or before
// every key and Enter. The last is a parameter that the host's automation moves on every idle tick: -5, -4, -3 dB...
const movingOnEveryTick = (editor, keysTyped) => hostSets(editor, 0, (25 + keysTyped) / 45);
const interruptions = [
  ["the host automates input gain to +5 dB", "click", "mid-edit", (editor) => hostSets(editor, 0, 35 / 45)],
  ["the host sends the unchanged value again", "click", "mid-edit", (editor) => hostSets(editor, 0, 30 / 45)],
  [
    "the resize handle is dragged",
    "click",
    "mid-edit",
    async (editor) => {
      await dragResizeHandleTo(editor, 900);
      await editor.frames(2); // the redraw at the new size
    },
  ],
  ["the host automates input gain to -5 dB after the click", "click", "before the first key", (editor) => hostSets(editor, 0, 25 / 45)],
  ["the host automates input gain to -5 dB after Tab", "tab", "before the first key", (editor) => hostSets(editor, 0, 25 / 45)],
  ["input gain moves on every idle tick", "click", "before every key", movingOnEveryTick],
];

for (const flavour of ["windows", "macos"]) {
  test(`${flavour}: a typed edit outlives the plug-in's values and redraws, and Enter applies it`, async () => {
    const editor = await session(flavour);
    for (const [what, focus, when, interrupt] of interruptions) {
      await hostSets(editor, 0, 30 / 45);
      const from = editor.posted.length;
      await focusBy[focus](editor);
      for (const [keysTyped, key] of ["-", "1", "2", "Enter"].entries()) {
        if (when === "before every key" || (when === "before the first key" && key === "-")) {
          await interrupt(editor, keysTyped);
          if (key === "-") assert.equal(await editor.page.inputValue("#input-gain-val"), "0", `${what}: as focused`);
        } else if (when === "mid-edit" && key === "2") {
          await interrupt(editor);
          assert.equal(await editor.page.inputValue("#input-gain-val"), "-1", what);
        }
        await editor.page.keyboard.press(key);
      }
      await editor.pump();
      await editor.idle();
      assert.ok(Math.abs(inputGainDb(editor) + 12) < 1e-9, `${what}: ${inputGainDb(editor)} dB`);
      assert.equal(sentFor(editor, from, 0).length, 1, what);
      assert.equal(await editor.page.inputValue("#input-gain-val"), "-12", what);
    }
    // a box visited without an edit keeps what it showed, sends nothing and shows the plug-in's value once left
    const from = editor.posted.length;
    await editor.page.click("#input-gain-val");
    await hostSets(editor, 0, 35 / 45);
    assert.equal(await editor.page.inputValue("#input-gain-val"), "-12");
    await editor.page.keyboard.press("Enter");
    await editor.pump();
    assert.deepEqual(sentFor(editor, from, 0), []);
    assert.equal(await editor.page.inputValue("#input-gain-val"), "5");
    await editor.end();
  });

  test(`${flavour}: Escape drops an edit: the box shows the plug-in's latest value again and nothing is sent`, async () => {
    const editor = await session(flavour);
    // the host's value during the edit: none, then +5 dB
    for (const [hostValue, shown] of [[null, "0"], [35 / 45, "5"]]) {
      const from = editor.posted.length;
      await editor.page.click("#input-gain-val");
      await editor.page.keyboard.type("12");
      if (hostValue !== null) await hostSets(editor, 0, hostValue);
      await editor.page.keyboard.press("Escape");
      assert.equal(await editor.page.inputValue("#input-gain-val"), shown);
      await editor.page.mouse.click(400, 4); // the page's margin, beside every control
      await editor.pump();
      await editor.idle();
      assert.deepEqual(sentFor(editor, from, 0), []);
      assert.equal(await editor.page.inputValue("#input-gain-val"), shown);
    }
    await editor.end();
  });

  test(`${flavour}: the arrow keys and the wheel over a focused box step from the value, never the wrong way`, async () => {
    const editor = await session(flavour);
    // the learning overlay covers the knobs until the three models have learned
    await editor.audio({ signal: "drums", seconds: 12, amplitude: 0.9 });
    await editor.idle();
    assert.equal(await editor.overlayShown(), false);
    const box = "#knob-comp-amount-val";
    // one step of the parameter (1 %) from what the box shows, so the value always moves that way
    const steps = [
      ["ArrowUp", () => editor.page.keyboard.press("ArrowUp"), 83],
      ["ArrowDown", () => editor.page.keyboard.press("ArrowDown"), 81],
      ["the wheel up", () => editor.page.mouse.wheel(0, -100), 83],
      ["the wheel down", () => editor.page.mouse.wheel(0, 100), 81],
    ];
    for (const [what, step, percent] of steps) {
      await hostSets(editor, 3, 81.475 / 99); // 82.475 %, which the box shows as 82
      assert.equal(await editor.page.inputValue(box), "82");
      await editor.page.click(box);
      await step();
      await editor.page.keyboard.press("Enter");
      await editor.pump();
      await editor.idle();
      assert.ok(Math.abs(amountPercent(editor) - percent) < 1e-6, `${what}: ${amountPercent(editor)} %`);
      assert.equal(await editor.page.inputValue(box), String(percent), what);
    }
    await editor.end();
  });
}
