// The page's end of the plug-in conversation: queueing before set-up, registry, senders, robustness.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launchBrowser, openPage, parameterList, defaultValues } from "./harness.mjs";

let browser;
before(async () => (browser = await launchBrowser()));
after(() => browser.close());

test("values and events that arrive before set-up are replayed after it, events first, each in arrival order", async () => {
  const s = await openPage(browser);
  await s.page.evaluate(() => {
    window.__seen = [];
    window.addEventListener("ControlChange", (e) => __seen.push(["control", e.detail.tag, e.detail.value]));
    window.addEventListener("ArbitraryMessage", (e) => __seen.push(["message", e.detail.tag]));
  });
  await s.spvfd(0, 0.2);
  await s.scvfd(105, 40);
  await s.spvfd(0, 0.9); // the later value wins
  await s.sendParameterList();
  await s.scvfd(106, 70); // evaluated before the zero-delay timer: still queued
  assert.equal(await s.page.evaluate(() => setupReady), false);
  assert.equal(await s.page.evaluate(() => __seen.length), 0);
  await s.tick(1);

  assert.deepEqual(await s.page.evaluate(() => __seen), [
    ["control", 105, 40],
    ["message", -1],
    ["control", 106, 70],
  ]);
  const fader = await s.page.evaluate(() => GetControlById("input-gain").getValue());
  assert.equal(fader, 0.9);
  assert.equal(await s.page.inputValue("#input-gain-val"), "10.5");
  assert.equal(await s.page.textContent("#tight-comp-ready"), "70%");
  // replayed values came from the plug-in: nothing is echoed back
  assert.deepEqual(await s.sentValues(), []);
  await s.close();
});

test("the parameter list builds the controls once; a second list only updates their descriptions", async () => {
  const s = await openPage(browser);
  await s.openEditor();
  const count = await s.page.evaluate(() => controls.length);
  // 5 meters, 2 faders, 2 knobs, 3 radios, 2 switches
  assert.equal(count, 14);
  const changed = parameterList.map((p) => (p.id === 0 ? { ...p, min: -60, max: 0 } : p));
  await s.sendParameterList(changed);
  await s.tick(1);
  assert.equal(await s.page.evaluate(() => controls.length), count);
  assert.equal(await s.page.evaluate(() => parameters.length), 14);
  assert.equal(await s.page.evaluate(() => GetParameterInfo(0).min), -30, "the first stored description is found");
  assert.equal(await s.page.evaluate(() => GetControlById("input-gain").fromNormalized(0.5)), -30);
  await s.close();
});

test("registry look-ups compare numerically and GetControlById returns a list for a shared id", async () => {
  const s = await openPage(browser);
  await s.openEditor();
  const found = await s.page.evaluate(() => ({
    radios: GetControlByParamId("2").map((c) => c.getDomElement().id),
    meter: GetControlByMessageId("108").map((c) => c.getDomElement().id),
    none: GetControlById("no-such-element"),
    single: GetControlById("btn-bypass").getParamIdx(),
  }));
  assert.deepEqual(found, { radios: ["btnradio1", "btnradio2", "btnradio3"], meter: ["gain-reduction"], none: undefined, single: 6 });
  const shared = await s.page.evaluate(() => {
    AddControl(new iSwitch({ id: "btn-bypass", paramData: { id: 6 } }));
    const result = GetControlById("btn-bypass");
    return Array.isArray(result) ? result.length : "not a list";
  });
  assert.equal(shared, 2);
  await s.close();
});

test("the senders build the plug-in's message objects; tagged data is base64 of the text", async () => {
  const s = await openPage(browser);
  await s.page.evaluate(() => {
    SAMFUI(666, -1, 1);
    SAMFUI(999);
    SAMFUI(101, -1, "Café");
    BPCFUI(3);
    EPCFUI(3);
    SMMFUI(144, 60, 100);
    SSMFUI();
    SPVFUI(0, 0.25);
  });
  assert.deepEqual(await s.sent(), [
    { msg: "SAMFUI", msgTag: 666, ctrlTag: -1, data: "MQ==" },
    { msg: "SAMFUI", msgTag: 999, ctrlTag: -1, data: "MA==" },
    { msg: "SAMFUI", msgTag: 101, ctrlTag: -1, data: Buffer.from("Café").toString("base64") },
    { msg: "BPCFUI", paramIdx: 3 },
    { msg: "EPCFUI", paramIdx: 3 },
    { msg: "SMMFUI", statusByte: 144, dataByte1: 60, dataByte2: 100 },
    { msg: "SSMFUI", data: 0 },
    { msg: "SPVFUI", paramIdx: 0, value: 0.25 },
  ]);
  await s.close();
});

test("no value that is not a finite number is ever sent", async () => {
  const s = await openPage(browser);
  await s.page.evaluate(() => {
    for (const v of [null, undefined, NaN, Infinity, -Infinity, "0.5"]) SPVFUI(0, v);
  });
  assert.deepEqual(await s.sent(), []);
  await s.close();
});

test("without an injected IPlugSendMsg the page runs and sends nothing", async () => {
  const s = await openPage(browser, { beforeLoad: () => delete window.IPlugSendMsg });
  await s.openEditor();
  await s.page.click("#btn-reset");
  await s.page.click("label[for=btnradio3]");
  assert.deepEqual(s.pageErrors, []);
  assert.equal(await s.page.evaluate(() => GetControlById("btnradio3").getValue()), 1);
  await s.close();
});

test("malformed messages from the plug-in leave the page working", async () => {
  const s = await openPage(browser);
  await s.openEditor();
  const attempts = [
    'SAMFD(-2, 5, "!!!!")', // not base64
    `SAMFD(-2, 5, "${Buffer.from("{not json").toString("base64")}")`,
    `SAMFD(-2, 5, "${Buffer.from("[1,2]").toString("base64")}")`, // plug-in information that is no object
    `SAMFD(200, 5, "${Buffer.from('{"a":1}').toString("base64")}")`, // preset list that is no list
    `SAMFD(-1, 5, "${Buffer.from('{"id":"params","params":[null,7]}').toString("base64")}")`,
    "SCVFD(105, NaN)",
    "SPVFD(0, NaN)",
    "SPVFD(42, 0.5)",
  ];
  for (const script of attempts) await s.page.evaluate(script).catch(() => {});
  await s.tick(1);
  assert.equal(await s.page.textContent("#smooth-comp-ready"), "100%", "a NaN progress is not shown");
  assert.equal(await s.page.evaluate(() => GetControlById("input-gain").getValue()), Number(defaultValues[0].toFixed(6)));
  // still fully alive
  await s.spvfd(0, 0.5);
  await s.scvfd(105, 45);
  await s.scvfd(106, 0);
  assert.equal(await s.page.inputValue("#input-gain-val"), "-7.5");
  assert.equal(await s.page.textContent("#smooth-comp-ready"), "45%");
  await s.page.click("#btn-reset");
  assert.deepEqual((await s.sentTagged()).at(-1).msgTag, 666);
  await s.close();
});

test("an unknown control type in the markup does not stop the set-up of the others", async () => {
  const s = await openPage(browser);
  await s.page.evaluate(() => {
    const odd = document.createElement("div");
    odd.id = "odd";
    odd.dataset.paramid = "4";
    odd.dataset.controltype = "wobbler";
    document.body.prepend(odd);
    const meter = document.createElement("div");
    meter.id = "odd-meter";
    meter.dataset.messageid = "101";
    meter.dataset.controltype = "thermometer";
    document.body.prepend(meter);
  });
  await s.openEditor();
  assert.equal(await s.page.evaluate(() => controls.length), 14);
  await s.spvfd(4, 0.25);
  assert.equal(await s.page.inputValue("#knob-sat-amount-val"), "25");
  await s.close();
});

test("values from the plug-in are not echoed, even when a control throws while taking one", async () => {
  const s = await openPage(browser);
  await s.openEditor();
  const state = await s.page.evaluate(() => {
    const knob = GetControlById("knob-comp-amount");
    const original = knob.setValue;
    knob.setValue = () => {
      throw new Error("broken redraw");
    };
    SPVFD(3, 0.5);
    knob.setValue = original;
    return knob._informHostOfParamChange;
  });
  assert.equal(state, true);
  await s.page.hover("#knob-comp-amount");
  await s.page.mouse.wheel(0, -100);
  assert.equal((await s.sentValues()).length, 1, "the knob still informs the plug-in of user changes");
  await s.close();
});

test("the page loads nothing from outside itself", async () => {
  const s = await openPage(browser);
  await s.openEditor();
  await s.page.click(".plug-logo.img-fluid");
  await s.tick(1000);
  await s.frames(3);
  assert.deepEqual(s.externalRequests, []);
  const fonts = await s.page.evaluate(async () => {
    await document.fonts.ready;
    return [document.fonts.check('16px "Titillium Web"'), document.fonts.check('16px "Oxanium"')];
  });
  assert.deepEqual(fonts, [true, true]);
  await s.close();
});
