// The page logic: LINK I/O, learning overlay, RESET, About dialog and colour modes, preset dialogs, resizing.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launchBrowser, openPage, defaultPlugInfo } from "./harness.mjs";

let browser;
before(async () => (browser = await launchBrowser()));
after(() => browser.close());

async function editor(openOptions = {}, pageOptions = {}) {
  const s = await openPage(browser, pageOptions);
  await s.openEditor(openOptions);
  await s.clearSent();
  return s;
}

const theme = (s) => s.page.evaluate(() => document.documentElement.dataset.bsTheme);

test("LINK I/O disables the output fader and its box for the user while they keep following the plug-in", async () => {
  const s = await editor();
  const output = () => s.page.evaluate(() => ({
    disabled: GetControlById("output-gain").getDomElement().classList.contains("disabled"),
    value: GetControlById("output-gain").getValue(),
  }));
  const focused = () => s.page.evaluate(() => document.activeElement.id);
  assert.equal((await output()).disabled, true, "LINK I/O is on by default");
  await s.page.hover("#output-gain");
  await s.page.mouse.wheel(0, -100);
  await s.page.dblclick("#output-gain");
  // the box takes no focus, by a click or by Tab, and so no typing
  assert.equal(await s.page.isEditable("#output-gain-val"), false);
  await s.page.click("#output-gain-val", { force: true });
  assert.notEqual(await focused(), "output-gain-val", "a click");
  await s.page.keyboard.type("94");
  await s.page.focus("#knob-sat-amount-val");
  await s.page.keyboard.press("Tab");
  assert.notEqual(await focused(), "output-gain-val", "Tab");
  const cap = await s.page.locator("#output-gain .cursor").boundingBox();
  await s.page.mouse.move(cap.x + 5, cap.y + 5);
  await s.page.mouse.down();
  await s.page.mouse.move(cap.x + 5, cap.y - 60);
  await s.frames(1);
  await s.page.mouse.up();
  assert.deepEqual(await s.sentValues(), [], "mouse, wheel, double click and number box are ignored");
  assert.equal(await s.page.inputValue("#output-gain-val"), "0", "the box shows the value");

  await s.spvfd(1, 0.2); // the plug-in's linked output gain
  assert.deepEqual(await output(), { disabled: true, value: 0.2 });
  assert.equal(await s.page.inputValue("#output-gain-val"), "-21");

  await s.page.click("#btn-linkio");
  assert.deepEqual(await s.sentValues(), [{ msg: "SPVFUI", paramIdx: 5, value: 0 }]);
  assert.equal((await output()).disabled, false);
  await s.page.hover("#output-gain");
  await s.page.mouse.wheel(0, -100);
  assert.equal((await s.sentValues()).at(-1).paramIdx, 1);

  // Switched on again by host automation in the middle of an edit, and off again, in two idle ticks or in one (before
  // the browser has moved the focus): the text typed is dropped and never sent.
  for (const oneTick of [false, true]) {
    await s.clearSent();
    await s.page.click("#output-gain-val");
    await s.page.keyboard.type("9");
    const shownWhileLinked = await s.page.evaluate((oneTick) => {
      SPVFD(5, 1);
      const shown = document.getElementById("output-gain-val").value;
      if (oneTick) SPVFD(5, 0);
      return shown;
    }, oneTick);
    assert.equal(shownWhileLinked, "-16.5", `one tick: ${oneTick}`);
    if (!oneTick) {
      assert.equal((await output()).disabled, true);
      await s.spvfd(5, 0);
    }
    await s.page.keyboard.press("Enter");
    await s.page.mouse.click(400, 4); // the page's margin, beside every control
    assert.deepEqual(await s.sentValues(), [], `one tick: ${oneTick}`);
    assert.equal(await s.page.inputValue("#output-gain-val"), "-16.5");
    assert.equal(await s.page.isEditable("#output-gain-val"), true);
  }
  await s.close();
});

test("a number box whose control LINK I/O disables is dimmed as its fader is, in both colour modes", async () => {
  for (const dark of [1, 2]) {
    const s = await editor({ plugInfo: { ...defaultPlugInfo, dark } });
    // the opacity that reaches the screen, and the box's own colour
    const look = () => s.page.evaluate(() => {
      const opacity = (element) => {
        let product = 1;
        for (let e = element; e; e = e.parentElement) product *= Number(getComputedStyle(e).opacity);
        return product;
      };
      const box = document.getElementById("output-gain-val");
      return {
        fader: opacity(document.getElementById("output-gain")),
        box: opacity(box),
        unit: opacity(box.nextElementSibling),
        background: getComputedStyle(box).backgroundColor,
      };
    });
    const linked = await look();
    assert.deepEqual([linked.fader, linked.box, linked.unit], [0.3, 0.3, 0.3], `mode ${dark}, linked`);
    await s.spvfd(5, 0);
    const unlinked = await look();
    assert.deepEqual(unlinked, { ...linked, fader: 1, box: 1, unit: 1 }, `mode ${dark}, unlinked`);
    await s.close();
  }
});

test("LINK I/O switched on during an output drag lets the fader go, so it follows the plug-in again", async () => {
  const s = await editor({ values: [2 / 3, 2 / 3, 0, 0.5, 0, 0, 0] });
  const cap = await s.page.locator("#output-gain .cursor").boundingBox();
  await s.page.mouse.move(cap.x + 5, cap.y + 5);
  await s.page.mouse.down();
  await s.page.mouse.move(cap.x + 5, cap.y - 10);
  await s.spvfd(5, 1);
  await s.spvfd(1, 0.1);
  assert.equal(await s.page.evaluate(() => GetControlById("output-gain").getValue()), 0.1);
  await s.page.mouse.up();
  await s.close();
});

test("BYPASS toggles parameter 6 and shows its state", async () => {
  const s = await editor();
  await s.page.click("#btn-bypass");
  await s.page.click("#btn-bypass");
  assert.deepEqual((await s.sentValues()).map((v) => v.value), [1, 0]);
  await s.spvfd(6, 1);
  assert.equal(await s.page.evaluate(() => document.getElementById("btn-bypass").classList.contains("on")), true);
  await s.close();
});

test("the learning overlay shows the percentages and hides with the event that brings the last of the three to 100%", async () => {
  const s = await editor({ readiness: [100, 100, 99] });
  const overlayShown = () => s.page.evaluate(() => !document.getElementById("learning-overlay").classList.contains("d-none"));
  assert.equal(await overlayShown(), true);
  assert.equal(await s.page.textContent("#fat-comp-ready"), "99%");
  await s.scvfd(107, 100);
  assert.equal(await overlayShown(), false, "no later control change is needed");
  await s.scvfd(101, -120);
  assert.equal(await overlayShown(), false);

  await s.scvfd(105, 45); // after RESET the progress falls
  assert.equal(await s.page.textContent("#smooth-comp-ready"), "45%");
  assert.equal(await overlayShown(), true);
  await s.scvfd(108, 0);
  assert.equal(await overlayShown(), true);
  await s.close();
});

test("RESET sends the learning-reset message once with the text 1", async () => {
  const s = await editor();
  await s.page.click("#btn-reset");
  assert.deepEqual(await s.sentTagged(), [{ msgTag: 666, ctrlTag: -1, text: "1", data: "MQ==" }]);
  assert.deepEqual(await s.sentValues(), []);
  await s.close();
});

test("RESET, LINK I/O, BYPASS and the types let go of the focus on a click: a following Enter or space presses nothing", async () => {
  const s = await editor();
  const clicks = [
    ["#btn-reset", [{ msg: "SAMFUI", msgTag: 666, ctrlTag: -1, data: "MQ==" }]],
    ["#btn-linkio", [{ msg: "SPVFUI", paramIdx: 5, value: 0 }]],
    ["#btn-bypass", [{ msg: "SPVFUI", paramIdx: 6, value: 1 }]],
    ["label[for=btnradio3]", [{ msg: "SPVFUI", paramIdx: 2, value: 1 }]],
  ];
  for (const [selector, sent] of clicks) {
    await s.clearSent();
    await s.page.click(selector);
    await s.page.keyboard.press("Enter");
    await s.page.keyboard.press(" ");
    assert.deepEqual(await s.sent(), sent, selector);
    assert.equal(await s.page.evaluate(() => document.activeElement === document.body), true, selector);
  }
  await s.close();
});

async function openAbout(s) {
  await s.page.click("footer .plug-logo");
  await s.tick(600);
  await s.page.waitForSelector("#aboutModal.show");
}

async function closeAbout(s) {
  await s.page.click("#aboutModalOk");
  await s.tick(600);
  await s.page.waitForSelector("#aboutModal", { state: "hidden" });
}

test("the About dialog shows the plug-in's texts literally", async () => {
  const plugInfo = {
    ...defaultPlugInfo,
    version: "<b>1.0.2</b>",
    copyright: "© 2026 Vardek <img src=x onerror=\"window.__hit=1\"> $& $1",
    buildDate: "Jan  8 2026",
  };
  const s = await editor({ plugInfo });
  await openAbout(s);
  const paragraph = await s.page.evaluate(() => {
    const p = document.querySelector("#aboutModal .modal-body p");
    return { text: p.textContent, elements: [...p.querySelectorAll("*")].map((e) => e.tagName), hit: window.__hit };
  });
  assert.deepEqual(paragraph.elements, ["BR", "BR", "BR", "A"]);
  assert.equal(paragraph.hit, undefined);
  assert.equal(paragraph.text,
    "Version <b>1.0.2</b>© 2026 Vardek <img src=x onerror=\"window.__hit=1\"> $& $1Built on Jan  8 2026Made with iPlug2");
  await s.close();
});

test("the UI Mode select shows the preference, and one change sends it once however often the dialog opened", async () => {
  const s = await editor({ plugInfo: { ...defaultPlugInfo, dark: 2 } });
  assert.equal(await theme(s), "dark");
  for (let i = 0; i < 3; i++) {
    await openAbout(s);
    assert.equal(await s.page.inputValue("#dark"), "2");
    if (i < 2) await closeAbout(s);
  }
  await s.page.selectOption("#dark", "1");
  assert.deepEqual(await s.sentTagged(), [{ msgTag: 999, ctrlTag: -1, text: '{"dark":"1"}', data: "eyJkYXJrIjoiMSJ9" }]);
  assert.equal(await theme(s), "light");
  assert.equal(await s.page.evaluate(() => document.plugInfo.dark), "1");
  // Enter in the form closes the dialog instead of submitting it
  await s.page.focus("#dark");
  await s.page.keyboard.press("Enter");
  await s.tick(600);
  await s.page.waitForSelector("#aboutModal", { state: "hidden" });
  assert.equal((await s.sentTagged()).length, 1);
  await s.close();
});

test("automatic mode follows the system's colour scheme; light and dark ignore it", async () => {
  for (const [dark, expected] of [[0, ["light", "dark", "light"]], [1, ["light", "light", "light"]], [2, ["dark", "dark", "dark"]]]) {
    const s = await editor({ plugInfo: { ...defaultPlugInfo, dark } });
    const seen = [await theme(s)];
    await s.page.evaluate(() => {
      window.__schemeChanges = 0;
      matchMedia("(prefers-color-scheme: dark)").addEventListener("change", () => window.__schemeChanges++);
    });
    for (const [i, colorScheme] of ["dark", "light"].entries()) {
      await s.page.emulateMedia({ colorScheme });
      // the change event comes with the browser's next rendering update; the page's listener runs before ours
      await s.page.waitForFunction((n) => window.__schemeChanges === n, i + 1, { polling: 50 });
      seen.push(await theme(s));
    }
    assert.deepEqual(seen, expected, `preference ${dark}`);
    await s.close();
  }
});

async function showModal(s, id) {
  await s.page.evaluate((id) => bootstrap.Modal.getOrCreateInstance(document.getElementById(id)).show(), id);
  await s.tick(600);
  await s.page.waitForSelector(`#${id}.show`);
}

test("the preset list shows names literally and one choice sends one message and closes the dialog", async () => {
  const names = ["<b>Loud</b>", "Café & Bar", "x\"><script>window.__hit=1</script>"];
  const s = await editor({ userPresets: ["old"] });
  await s.samfd(200, JSON.stringify(names)); // a second list after a save
  const options = await s.page.evaluate(() =>
    [...document.getElementById("presets").options].map((o) => [o.text, o.className, o.disabled]));
  assert.deepEqual(options, [
    ["Factory Presets", "", true],
    ["Empty", "factory-preset", false],
    ["User Presets", "", true],
    ...names.map((n) => [n, "user-preset", false]),
  ]);
  await showModal(s, "loadPresetModal");
  await s.page.selectOption("#presets", names[1]);
  await s.tick(600);
  await s.page.waitForSelector("#loadPresetModal", { state: "hidden" });
  await showModal(s, "loadPresetModal");
  await s.page.selectOption("#presets", "Empty");
  assert.deepEqual((await s.sentTagged()).map((m) => [m.msgTag, m.text]), [[101, "Café & Bar"], [100, "Empty"]]);
  assert.equal(await s.page.evaluate(() => window.__hit), undefined);
  await s.close();
});

test("Save sends the typed preset name", async () => {
  const s = await editor();
  await showModal(s, "savePresetModal");
  await s.page.fill("#presetName", "Drums <bus>");
  await s.page.click("#savePresetModalOk");
  assert.deepEqual((await s.sentTagged()).map((m) => [m.msgTag, m.text]), [[102, "Drums <bus>"]]);
  await s.close();
});

test("the resize handle sends sizes within half and twice the width at the set-up ratio, until the button is released", async () => {
  const s = await openPage(browser, { screenHeight: 800 });
  await s.openEditor();
  const resizes = async () => (await s.sentTagged()).filter((m) => m.msgTag === -99).map((m) => JSON.parse(m.text));
  assert.deepEqual(await resizes(), [{ x: 800, y: 600 }], "a small screen asks for 800 x 600 at set-up");
  await s.clearSent();

  const handle = await s.box("resize-handle");
  assert.deepEqual([handle.x, handle.y, handle.width, handle.height], [752, 422, 48, 48]);
  await s.page.mouse.move(handle.x + 20, handle.y + 20);
  await s.page.mouse.down();
  const moveTo = (clientX, buttons = 1) =>
    s.page.evaluate(({ clientX, buttons }) => window.dispatchEvent(new MouseEvent("mousemove", { clientX, clientY: 10, buttons })), { clientX, buttons });
  await moveTo(1000);
  await moveTo(5000);
  await moveTo(100);
  assert.deepEqual(await resizes(), [{ x: 1000, y: 587.5 }, { x: 1600, y: 940 }, { x: 400, y: 235 }]);

  // released outside the window: the next move comes without the button, and the drag is over
  await moveTo(900, 0);
  await moveTo(950, 1);
  assert.equal((await resizes()).length, 3);
  await s.page.mouse.up();
  await s.close();
});

test("a screen of 900 pixels or more gets no resize request at set-up", async () => {
  const s = await openPage(browser, { screenHeight: 900 });
  await s.openEditor();
  assert.deepEqual(await s.sentTagged(), []);
  await s.close();
});

test("the colour modes and the bypassed state reach the elements", async () => {
  const looks = (s) => s.page.evaluate(() => {
    const style = (selector) => getComputedStyle(document.querySelector(selector));
    return {
      text: style("body").color,
      button: style("#btn-reset").backgroundColor,
      productLogo: style("footer .plug-logo").filter,
      makerLogo: style("footer .vardek-logo").filter,
      ready: style("#smooth-comp-ready").color,
    };
  });
  const expected = {
    1: { text: "rgb(0, 0, 0)", button: "rgb(255, 255, 255)", productLogo: "none", makerLogo: "none", ready: "rgb(67, 205, 255)" },
    2: { text: "rgb(170, 170, 170)", button: "rgb(34, 34, 34)", productLogo: "invert(1)", makerLogo: "none", ready: "rgb(255, 205, 67)" },
  };
  for (const dark of [1, 2]) {
    const s = await editor({ plugInfo: { ...defaultPlugInfo, dark } });
    assert.deepEqual(await looks(s), expected[dark], `mode ${dark}`);
    if (dark === 2) {
      await s.spvfd(6, 1);
      const filters = await s.page.evaluate(() => {
        const fades = document.getAnimations().filter((a) => a.transitionProperty === "filter");
        const durations = fades.map((a) => a.effect.getTiming().duration);
        fades.forEach((a) => a.finish());
        const shown = ["#eq-main-container", "#btn-reset", "#btn-bypass"].map((id) => getComputedStyle(document.querySelector(id)).filter);
        return [...shown, ...new Set(durations)];
      });
      assert.deepEqual(filters, ["grayscale(1)", "grayscale(1)", "none", 1000], "grey after a fade of 1000 ms");
    }
    await s.close();
  }
});
