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

// Input gain: -30..15 dB; compression amount: 1..100 %; distortion: 0..100 %.
const inputGainDb = (editor) => editor.hostValues["0"] * 45 - 30;
const amountPercent = (editor) => editor.hostValues["3"] * 99 + 1;
const boxes = {
  "#input-gain-val": { paramIdx: 0, real: inputGainDb, range: [-30, 15] },
  "#knob-comp-amount-val": { paramIdx: 3, real: amountPercent, range: [1, 100] },
  "#knob-sat-amount-val": { paramIdx: 4, real: (editor) => editor.hostValues["4"] * 100, range: [0, 100] },
};
const sentFor = (editor, from, paramIdx) =>
  editor.posted.slice(from).filter((m) => m.msg === "SPVFUI" && m.paramIdx === paramIdx);

async function hostSets(editor, index, value) {
  await editor.command({ cmd: "setParameter", index, value });
  await editor.idle();
}

// The learning overlay covers the knobs and their boxes until the three models have learned.
async function learnedSession(flavour) {
  const editor = await session(flavour);
  await editor.audio({ signal: "drums", seconds: 12, amplitude: 0.9 });
  await editor.idle();
  assert.equal(await editor.overlayShown(), false);
  return editor;
}

const clickAway = (editor) => editor.page.mouse.click(400, 4); // the page's margin, beside every control
// A click near the box's corner: with the next click at its centre the browser sees two clicks, not a double click,
// which would select the text by itself.
const clickCorner = (editor, box) => editor.page.click(box, { position: { x: 3, y: 3 } });

// A number typed into the focused box and Enter: that number is sent once, and the box shows it.
async function typeEnter(editor, box, number, what) {
  const { paramIdx, real } = boxes[box];
  const from = editor.posted.length;
  await editor.page.keyboard.type(String(number));
  await editor.page.keyboard.press("Enter");
  await editor.pump();
  await editor.idle();
  assert.equal(sentFor(editor, from, paramIdx).length, 1, `${what}: one value sent`);
  assert.ok(Math.abs(real(editor) - number) < 1e-9, `${what}: ${real(editor)} sent for ${number}`);
  assert.equal(await editor.page.inputValue(box), String(number), what);
}

async function clickTypeEnter(editor, box, number, what) {
  await editor.page.click(box);
  await typeEnter(editor, box, number, what);
}

// Small deterministic generator for the random sequences, so a failing seed can be replayed.
function seededRandom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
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

  test(`${flavour}: every click into a box selects its whole text, however the visit before it ended`, async () => {
    const editor = await learnedSession(flavour);
    const box = "#input-gain-val";
    const visits = [
      ["click and click elsewhere", async () => { await clickCorner(editor, box); await clickAway(editor); }],
      ["click and Escape", async () => { await clickCorner(editor, box); await editor.page.keyboard.press("Escape"); }],
      ["click and Enter", async () => { await clickCorner(editor, box); await editor.page.keyboard.press("Enter"); }],
      ["a click, and the click below on the focused box", () => clickCorner(editor, box)],
      // a tenth of a notch over the focused box: no whole step yet
      ["click and a small wheel nudge", async () => { await clickCorner(editor, box); await editor.page.mouse.wheel(0, -10); }],
      ["Tab", async () => { await editor.page.focus("#btnradio1"); await editor.page.keyboard.press("Shift+Tab"); }],
      ["another box", () => clickCorner(editor, "#knob-comp-amount-val")],
    ];
    for (const [what, visit] of visits) {
      await hostSets(editor, 0, 25.5 / 45); // -4.5 dB: a text that a misplaced caret would keep part of
      await visit();
      await editor.pump();
      await clickTypeEnter(editor, box, 7, what);
    }
    // the compression amount's box as well, after a visit that left it selected
    await hostSets(editor, 3, 49 / 99);
    await clickCorner(editor, "#knob-comp-amount-val");
    await clickAway(editor);
    await clickTypeEnter(editor, "#knob-comp-amount-val", 37, "compression amount");
    await editor.end();
  });

  test(`${flavour}: random visits to the boxes never keep a click from selecting the whole text`, async () => {
    const editor = await learnedSession(flavour);
    const names = Object.keys(boxes);
    for (const seed of [1, 2, 3]) {
      const random = seededRandom(seed);
      const pick = (list) => list[Math.floor(random() * list.length)];
      const actions = [
        ["click", () => clickCorner(editor, pick(names))],
        ["click elsewhere", () => clickAway(editor)],
        ["Escape", () => editor.page.keyboard.press("Escape")],
        ["Enter", () => editor.page.keyboard.press("Enter")],
        ["Tab", () => editor.page.keyboard.press("Tab")],
        ["wheel nudge", () => editor.page.mouse.wheel(0, random() < 0.5 ? -10 : 10)],
      ];
      const done = [];
      for (let i = 0; i < 12; i++) {
        const [name, act] = pick(actions);
        done.push(name);
        await act();
        await editor.pump();
        if (i % 3 !== 2) continue;
        const box = pick(names);
        const [low, high] = boxes[box].range;
        // a whole number that differs from what the box shows, so the value must move
        const shown = Number(await editor.page.inputValue(box));
        let number = low + Math.floor(random() * (high - low + 1));
        if (number === shown) number = number === high ? low : number + 1;
        done.push(`type ${number} into ${box}`);
        await clickTypeEnter(editor, box, number, `seed ${seed}: ${done.join(", ")}`);
      }
    }
    await editor.end();
  });

  test(`${flavour}: the wheel over a fader shows in its focused box until the user types`, async () => {
    const editor = await session(flavour);
    const box = "#input-gain-val";
    const fader = await editor.page.locator("#input-gain").boundingBox();
    const wheelOverFader = async () => {
      await editor.page.mouse.move(fader.x + fader.width / 2, fader.y + fader.height / 2);
      await editor.page.mouse.wheel(0, -100); // one notch: a tenth of the range, 4.5 dB
      await editor.pump();
      await editor.idle();
    };
    await editor.page.click(box);
    await wheelOverFader();
    assert.ok(Math.abs(inputGainDb(editor) - 4.5) < 1e-4, `${inputGainDb(editor)} dB`);
    assert.equal(await editor.page.inputValue(box), "4.5", "a box not typed in shows the move");
    await typeEnter(editor, box, 7, "typed after the wheel, without another click");
    // a text the user typed stays theirs
    await editor.page.click(box);
    await editor.page.keyboard.type("-3");
    await wheelOverFader();
    assert.equal(await editor.page.inputValue(box), "-3");
    await editor.page.keyboard.press("Enter");
    await editor.pump();
    await editor.idle();
    assert.ok(Math.abs(inputGainDb(editor) + 3) < 1e-9, `${inputGainDb(editor)} dB`);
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
      await clickAway(editor);
      await editor.pump();
      await editor.idle();
      assert.deepEqual(sentFor(editor, from, 0), []);
      assert.equal(await editor.page.inputValue("#input-gain-val"), shown);
    }
    await editor.end();
  });

  test(`${flavour}: the arrow keys and the wheel over a focused box step from the value, never the wrong way`, async () => {
    const editor = await learnedSession(flavour);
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
