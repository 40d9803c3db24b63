// The control library as a user drives it: faders, knobs, wheel, touch, number boxes, radios and meters.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launchBrowser, openPage } from "./harness.mjs";

let browser;
before(async () => (browser = await launchBrowser()));
after(() => browser.close());

const near = (actual, expected, message, tolerance = 1e-9) =>
  assert.ok(Math.abs(actual - expected) < tolerance, `${message}: ${actual} vs ${expected}`);
// pointer positions are whole pixels, the controls' heights are not
const pixelTolerance = 0.005;

async function editor(options) {
  const s = await openPage(browser, options);
  await s.openEditor();
  await s.clearSent();
  return s;
}

// Presses the fader's cap, moves the pointer up by `rise` pixels in `steps` moves (a frame after each when
// `framePerMove`), releases, and returns the fader's travel height.
async function dragUp(s, id, rise, { steps = 8, framePerMove = true } = {}) {
  const cap = await s.page.locator(`#${id} .cursor`).boundingBox();
  const x = cap.x + cap.width / 2;
  const y = cap.y + cap.height / 2;
  await s.page.mouse.move(x, y);
  await s.page.mouse.down();
  for (let i = 1; i <= steps; i++) {
    await s.page.mouse.move(x, y - (rise * i) / steps);
    if (framePerMove) await s.frames(1);
  }
  await s.frames(1);
  await s.page.mouse.up();
}

// Puts the text on the clipboard the way a user copies it, from a text area of its own.
async function copy(s, text) {
  await s.page.evaluate((text) => {
    const area = document.createElement("textarea");
    area.id = "copy-source";
    area.value = text;
    document.body.appendChild(area);
    area.select();
  }, text);
  await s.page.keyboard.press("Control+C");
  await s.page.evaluate(() => document.getElementById("copy-source").remove());
}

// A wheel event of the given size and delta mode over the element, as the browser sends it.
function wheelOver(s, selector, deltaY, deltaMode) {
  return s.page.evaluate(({ selector, deltaY, deltaMode }) => {
    const target = document.querySelector(selector);
    target.dispatchEvent(new WheelEvent("wheel", { deltaY, deltaMode, bubbles: true, cancelable: true }));
  }, { selector, deltaY, deltaMode });
}
const [pixels, lines, pages] = [0, 1, 2];

async function faderHeight(s, id) {
  return s.page.evaluate((id) => GetControlById(id)._height, id);
}

test("a fader drag over the full height covers the whole range, sending at most one value per frame", async () => {
  const s = await editor();
  await s.spvfd(0, 0);
  const height = await faderHeight(s, "input-gain");
  await dragUp(s, "input-gain", height + 4, { steps: 10, framePerMove: false });
  const values = await s.sentValues();
  assert.equal(values.length, 1, "ten moves within one frame are one message");
  near(values[0].value, 1, "full height", pixelTolerance);
  assert.equal(await s.page.inputValue("#input-gain-val"), "15");

  await s.clearSent();
  await dragUp(s, "input-gain", -height / 2, { steps: 5 });
  const perFrame = await s.sentValues();
  assert.equal(perFrame.length, 5, "one message for each frame that saw a move");
  near(perFrame.at(-1).value, 0.5, "half the height down", pixelTolerance);
  await s.close();
});

test("Shift gives a four times finer drag, and fine mode ends with Shift however the key-up got lost", async () => {
  const s = await editor();
  await s.spvfd(0, 0);
  const height = await faderHeight(s, "input-gain");
  await s.page.keyboard.down("Shift");
  await dragUp(s, "input-gain", height);
  near((await s.sentValues()).at(-1).value, 0.25, "Shift drag over the full height", pixelTolerance);
  await s.page.keyboard.up("Shift");

  await s.spvfd(0, 0);
  await s.clearSent();
  // held long enough to auto-repeat, then released: the gearing is as before
  await s.page.keyboard.down("Shift");
  await s.page.keyboard.down("Shift");
  await s.page.keyboard.down("Shift");
  await s.page.keyboard.up("Shift");
  await dragUp(s, "input-gain", height / 2);
  near((await s.sentValues()).at(-1).value, 0.5, "after Shift was released", pixelTolerance);

  // the key-up went elsewhere (focus moved to the host): the next pointer event carries no Shift
  await s.spvfd(0, 0);
  await s.clearSent();
  await s.page.evaluate(() => document.dispatchEvent(new KeyboardEvent("keydown", { key: "Shift", shiftKey: true })));
  await dragUp(s, "input-gain", height / 2);
  near((await s.sentValues()).at(-1).value, 0.5, "no stuck fine mode", pixelTolerance);
  await s.close();
});

test("a dragged fader keeps its position against the plug-in's values, and a release outside the page ends the drag", async () => {
  const s = await editor();
  await s.spvfd(0, 0.5);
  const cap = await s.page.locator("#input-gain .cursor").boundingBox();
  await s.page.mouse.move(cap.x + 5, cap.y + 5);
  await s.page.mouse.down();
  await s.page.mouse.move(cap.x + 5, cap.y - 20);
  await s.frames(1);
  const held = await s.page.evaluate(() => GetControlById("input-gain").getValue());
  await s.spvfd(0, 0.1);
  assert.equal(await s.page.evaluate(() => GetControlById("input-gain").getValue()), held);

  // the button comes up outside the window: the page sees only a move without a button
  await s.page.evaluate(() => document.dispatchEvent(new MouseEvent("mousemove", { buttons: 0, clientX: 5, clientY: 5 })));
  assert.equal(await s.page.evaluate(() => GetControlById("input-gain").isCaptured()), false);
  await s.spvfd(0, 0.1);
  assert.equal(await s.page.evaluate(() => GetControlById("input-gain").getValue()), 0.1);
  await s.page.mouse.up();
  await s.close();
});

test("the wheel moves a fader by a tenth and a knob by a fortieth per notch, in pixels, lines or pages, sent at once", async () => {
  const s = await editor();
  await s.spvfd(0, 0.5);
  await s.spvfd(3, 0.5);
  await s.page.hover("#input-gain");
  await s.page.mouse.wheel(0, -100);
  await s.page.hover("#knob-comp-amount");
  await s.page.mouse.wheel(0, 100);
  const values = await s.sentValues();
  assert.deepEqual(values.map((v) => v.paramIdx), [0, 3]);
  near(values[0].value, 0.6, "fader wheel up");
  near(values[1].value, 0.5 - 1 / 40, "knob wheel down");
  // a notch's worth of lines or pages moves as far
  for (const [deltaY, deltaMode] of [[-3, lines], [-1, pages]]) {
    await s.spvfd(0, 0.5);
    await s.clearSent();
    await wheelOver(s, "#input-gain", deltaY, deltaMode);
    near((await s.sentValues())[0].value, 0.6, `fader, delta mode ${deltaMode}`);
  }
  await s.close();
});

test("with Shift held the wheel moves four times finer, also when the browser reports the notch sideways", async () => {
  const s = await editor();
  await s.page.keyboard.down("Shift");
  for (const [name, deltaX, deltaY] of [["vertical", 0, -100], ["sideways", -100, 0]]) {
    await s.spvfd(0, 0.5);
    await s.clearSent();
    await s.page.hover("#input-gain");
    await s.page.mouse.wheel(deltaX, deltaY);
    const values = await s.sentValues();
    assert.equal(values.length, 1, name);
    near(values[0].value, 0.5 + 1 / 40, `fader, ${name} notch up`);
  }
  await s.spvfd(3, 0.5);
  await s.clearSent();
  await s.page.hover("#knob-comp-amount");
  await s.page.mouse.wheel(100, 0);
  near((await s.sentValues())[0].value, 0.5 - 1 / 160, "knob, sideways notch down");
  await s.page.keyboard.up("Shift");
  await s.close();
});

test("a sideways wheel without Shift (a trackpad's swipe) moves no fader or knob; vertical and Shift wheels still do", async () => {
  const s = await editor();
  await s.spvfd(5, 0); // LINK I/O off, so the output fader takes the wheel too
  const controls = [["input-gain", 0, 1 / 10], ["output-gain", 1, 1 / 10], ["knob-comp-amount", 3, 1 / 40], ["knob-sat-amount", 4, 1 / 40]];
  const value = (id) => s.page.evaluate((id) => GetControlById(id).getValue(), id);
  for (const [id, paramIdx, notch] of controls) {
    await s.spvfd(paramIdx, 0.5);
    await s.page.hover("#" + id);
    for (const deltaX of [-100, 100, -3]) {
      await s.clearSent();
      await s.page.mouse.wheel(deltaX, 0);
      assert.deepEqual(await s.sentValues(), [], `${id}, sideways ${deltaX}`);
      assert.equal(await value(id), 0.5, `${id}, sideways ${deltaX}`);
    }
    await s.page.mouse.wheel(0, -100);
    near(await value(id), 0.5 + notch, `${id}, vertical notch up`);
    await s.page.keyboard.down("Shift");
    await s.page.mouse.wheel(100, 0);
    await s.page.keyboard.up("Shift");
    near(await value(id), 0.5 + notch - notch / 4, `${id}, Shift sideways notch down`);
    assert.deepEqual((await s.sentValues()).map((v) => v.paramIdx), [paramIdx, paramIdx], id);
  }
  await s.close();
});

test("a touch drag moves a knob like a mouse drag", async () => {
  const s = await editor();
  await s.spvfd(4, 0);
  const knob = await s.box("knob-sat-amount");
  await s.page.evaluate(({ x, y, h }) => {
    const element = document.getElementById("knob-sat-amount");
    const touch = (clientY) => new Touch({ identifier: 1, target: element, clientX: x, clientY });
    const fire = (type, t, target) =>
      target.dispatchEvent(new TouchEvent(type, { bubbles: true, touches: type === "touchend" ? [] : [t], changedTouches: [t] }));
    fire("touchstart", touch(y), element);
    fire("touchmove", touch(y - h), document);
    fire("touchmove", touch(y - 2 * h), document);
  }, { x: knob.x + knob.width / 2, y: knob.y + knob.height / 2, h: await s.page.evaluate(() => GetControlById("knob-sat-amount")._height) });
  await s.frames(1);
  near((await s.sentValues()).at(-1).value, 0.5, "two knob heights with gearing 2", pixelTolerance);
  await s.close();
});

test("the knob turns from -135 to +135 degrees and a double click restores a parameter's default", async () => {
  const s = await editor();
  const angle = () => s.page.evaluate(() => document.querySelector("#knob-comp-amount .rotator").style.transform);
  for (const [value, expected] of [[0, "rotate(-135deg)"], [0.5, "rotate(0deg)"], [1, "rotate(135deg)"]]) {
    await s.spvfd(3, value);
    assert.equal(await angle(), expected);
  }
  await s.page.dblclick("#knob-comp-amount");
  await s.page.dblclick("#input-gain");
  const sent = await s.sentValues();
  assert.deepEqual(sent.map((v) => v.paramIdx), [3, 0]);
  near(sent[0].value, 49 / 99, "amount default 50 %");
  near(sent[1].value, 30 / 45, "input gain default 0 dB");
  assert.equal(await s.page.inputValue("#knob-comp-amount-val"), "50");
  await s.close();
});

test("number boxes send valid numbers, clamp to the range and refuse empty or non-finite text", async () => {
  const s = await editor();
  const cases = [
    { typed: "5.25", sent: (5.25 + 30) / 45, shown: "5.3" },
    { typed: "99", sent: 1, shown: "15" },
    { typed: "-100", sent: 0, shown: "-30" },
    { typed: "", sent: null, shown: "-30" },
    { typed: "1e999", sent: null, shown: "-30" },
  ];
  for (const { typed, sent, shown } of cases) {
    await s.clearSent();
    await s.page.fill("#input-gain-val", typed);
    await s.page.press("#input-gain-val", "Enter");
    const values = await s.sentValues();
    if (sent === null) assert.deepEqual(values, [], `"${typed}" sends nothing`);
    else near(values.at(-1).value, sent, `"${typed}"`);
    assert.equal(await s.page.inputValue("#input-gain-val"), shown, `"${typed}" then shows`);
  }
  // leaving the box applies it as well
  await s.clearSent();
  await s.page.fill("#knob-sat-amount-val", "40");
  await s.page.click("#btn-reset");
  near((await s.sentValues())[0].value, 0.4, "blur");
  await s.close();
});

test("a typographic minus reads as a minus, typed or pasted; a pasted text that is not one number is refused", async () => {
  const s = await editor();
  // [how the text comes, the text, the dB sent, or null for nothing]
  const cases = [
    ["pasted", "\u22126", -6],
    ["pasted", "-6", -6],
    ["pasted", " \u22122,5\u00a0", -2.5],
    ["typed", "\u22124", -4],
    ["typed", "-3", -3],
    ["pasted", "6 dB", null],
    ["pasted", "abc12", null],
    ["pasted", "0x10", null],
    ["pasted", "\u2212", null],
    ["pasted", "1e999", null],
  ];
  for (const [how, text, dB] of cases) {
    const what = `${how} ${JSON.stringify(text)}`;
    await s.spvfd(0, 30 / 45);
    await s.clearSent();
    if (how === "pasted") await copy(s, text);
    await s.page.click("#input-gain-val");
    if (how === "pasted") await s.page.keyboard.press("Control+V");
    else await s.page.keyboard.type(text);
    assert.equal(await s.page.inputValue("#input-gain-val"), String(dB ?? 0), what);
    await s.page.keyboard.press("Enter");
    const sent = await s.sentValues();
    if (dB === null) {
      assert.deepEqual(sent, [], what);
    } else {
      assert.equal(sent.length, 1, what);
      near(sent[0].value, (dB + 30) / 45, what);
    }
    assert.equal(await s.page.inputValue("#input-gain-val"), String(dB ?? 0), what);
  }
  await s.close();
});

test("a step of a number box is sent at once, from the number typed, within the range; a disabled box steps nothing", async () => {
  const s = await editor();
  const cases = [
    { typed: "-12", key: "ArrowUp", dB: -11.9 },
    { typed: "-12,04", key: "ArrowDown", dB: -12.1 },
    { typed: "14.96", key: "ArrowUp", dB: 15 },
    { typed: "99", key: "ArrowDown", dB: 14.9 },
  ];
  for (const { typed, key, dB } of cases) {
    await s.clearSent();
    await s.page.click("#input-gain-val");
    await s.page.keyboard.type(typed);
    await s.page.keyboard.press(key);
    const sent = await s.sentValues();
    assert.equal(sent.length, 1, `${typed} ${key}`);
    near(sent[0].value, (dB + 30) / 45, `${typed} ${key}`);
    assert.equal(await s.page.inputValue("#input-gain-val"), String(dB), `${typed} ${key}`);
  }
  // LINK I/O is on: the output gain follows the input
  await s.clearSent();
  await s.page.click("#output-gain-val", { force: true });
  await s.page.keyboard.press("ArrowUp");
  await s.page.mouse.wheel(0, -100);
  await s.page.keyboard.press("Enter");
  assert.deepEqual(await s.sentValues(), []);
  assert.equal(await s.page.inputValue("#output-gain-val"), "0");
  await s.close();
});

test("over a focused box the wheel makes one step for each mouse notch's worth, in pixels, lines and pages", async () => {
  const s = await editor();
  // [what, events as [deltaY, deltaMode], steps of 0.1 dB from 0 dB]
  const cases = [
    ["a mouse notch up", [[-100, pixels]], 1],
    ["ten trackpad nudges of 4 px", Array(10).fill([-4, pixels]), 0],
    ["25 trackpad nudges of 4 px", Array(25).fill([-4, pixels]), 1],
    ["ten nudges of 10 px, whose tenths add up to a hair below one", Array(10).fill([-10, pixels]), 1],
    ["nudges of 4 px worth two and a half notches down", Array(62).fill([4, pixels]), -2],
    ["nudges up and back down", [[-60, pixels], [30, pixels], [-60, pixels]], 0],
    ["three lines up", [[-3, lines]], 1],
    ["one line at a time, seven times down", Array(7).fill([1, lines]), -2],
    ["a page up", [[-1, pages]], 1],
    ["two pages down at once", [[2, pages]], -2],
  ];
  for (const [what, events, steps] of cases) {
    await s.spvfd(0, 30 / 45);
    await s.clearSent();
    await s.page.click("#input-gain-val");
    for (const [deltaY, deltaMode] of events) await wheelOver(s, "#input-gain-val", deltaY, deltaMode);
    const sent = await s.sentValues();
    if (steps === 0) assert.deepEqual(sent, [], what);
    else near(sent.at(-1).value, (30 + steps / 10) / 45, what);
    assert.equal(await s.page.inputValue("#input-gain-val"), String(steps / 10), what);
    await s.page.keyboard.press("Escape");
  }
  await s.close();
});

test("the character radios send the chosen type and keep one checked", async () => {
  const s = await editor();
  const checked = () => s.page.evaluate(() => [...document.querySelectorAll("[name=comptype]")].filter((r) => r.checked).map((r) => r.id));
  await s.page.click("label[for=btnradio3]");
  assert.deepEqual(await s.sentValues(), [{ msg: "SPVFUI", paramIdx: 2, value: 1 }]);
  assert.deepEqual(await checked(), ["btnradio3"]);
  await s.spvfd(2, 0.5);
  assert.deepEqual(await checked(), ["btnradio2"]);
  assert.equal((await s.sentValues()).length, 1, "the plug-in's value is not echoed");
  await s.close();
});

const lit = (s, id) => s.page.evaluate((id) =>
  [...document.getElementById(id).children].filter((p) => p.classList.contains("meter-on")).map((p) => Number(p.dataset.value)), id);
const range = (from, to) => Array.from({ length: from - to + 1 }, (_, i) => from - i);

test("level meters light from -42 up to the level, hold the peak and fall one segment per 100 ms", async () => {
  const s = await editor();
  await s.frames(1);
  assert.deepEqual(await lit(s, "meter-in-left"), [-42], "silence");
  await s.scvfd(101, -120);
  await s.frames(1);
  assert.deepEqual(await lit(s, "meter-in-left"), [-42]);
  await s.scvfd(101, -3.5);
  await s.frames(1);
  assert.deepEqual(await lit(s, "meter-in-left"), range(-4, -42));
  await s.page.dblclick("#meter-in-left");
  await s.frames(1);
  assert.deepEqual(await lit(s, "meter-in-left"), range(-4, -42), "a double click does not move a meter");

  await s.scvfd(102, 6);
  await s.tick(1000);
  assert.deepEqual(await lit(s, "meter-in-right"), [6, ...range(-4, -42)], "ten segments down, peak held");
  await s.tick(2000);
  assert.deepEqual(await lit(s, "meter-in-right"), range(-24, -42), "peak released at the 3 s tick");
  await s.tick(1800);
  assert.deepEqual(await lit(s, "meter-in-right"), [-42], "4.8 s from 6 to -42");
  await s.close();
});

test("the gain-reduction meter fills from 1 dB downwards", async () => {
  const s = await editor();
  for (const [level, expected] of [[0, []], [5.7, [1, 2, 3, 4, 5]], [20, range(20, 1).reverse()]]) {
    await s.scvfd(108, level);
    await s.frames(1);
    assert.deepEqual(await lit(s, "gain-reduction"), expected, `at ${level} dB`);
  }
  await s.close();
});
