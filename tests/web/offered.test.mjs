// Parts of the page that this layout does not use but offers: the other control classes, the ResizeObserver
// substitute, and the touch-first Apple layout: no resize handle, and the viewport put back after the on-screen
// keyboard.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launchBrowser, openPage } from "./harness.mjs";

const iPadAgent =
  "Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148";

let browser;
before(async () => (browser = await launchBrowser()));
after(() => browser.close());

// Adds markup for extra controls of parameter 4 (range 0..100, step 1) before the parameter list arrives.
async function pageWith(markup) {
  const s = await openPage(browser);
  await s.page.evaluate((markup) => document.body.insertAdjacentHTML("afterbegin", markup), markup);
  await s.openEditor();
  await s.clearSent();
  return s;
}

test("iButton, iSelect, iText and iDraggableInput send what the user sets and follow the plug-in", async () => {
  const s = await pageWith(`
    <button id="b" data-paramid="6" data-controltype="button">b</button>
    <select id="sel" data-paramid="4" data-controltype="select"><option value="0">0</option><option value="25">25</option><option value="100">100</option></select>
    <input id="t" type="text" data-paramid="4" data-controltype="Text">
    <input id="d" type="number" min="10" max="60" class="draggable-input" data-paramid="4" data-controltype="draggable-input">`);
  assert.equal(await s.page.evaluate(() => controls.length), 18);
  await s.page.click("#b", { force: true });
  assert.deepEqual((await s.sentValues()).map((m) => [m.paramIdx, m.value]), [[6, 1], [6, 0]], "a momentary press");

  await s.clearSent();
  await s.page.selectOption("#sel", "25");
  assert.deepEqual((await s.sentValues()).map((m) => [m.paramIdx, m.value]), [[4, 0.25]]);
  // its peers follow without sending
  assert.equal(await s.page.inputValue("#knob-sat-amount-val"), "25");
  assert.equal(await s.page.inputValue("#t"), "25");

  await s.clearSent();
  await s.page.fill("#d", "90");
  await s.page.press("#d", "Enter");
  assert.deepEqual((await s.sentValues()).map((m) => m.value), [0.6], "limited to the input's own max");
  assert.equal(await s.page.inputValue("#d"), "60");
  // a visit leaves a finer value than the input shows; a comma is the decimal point
  await s.spvfd(4, 0.555);
  await s.clearSent();
  await s.page.click("#d");
  await s.page.keyboard.press("Enter");
  assert.deepEqual(await s.sentValues(), []);
  await s.page.focus("#d");
  await s.page.keyboard.press("Control+A");
  await s.page.keyboard.type("12,5");
  await s.page.keyboard.press("Enter");
  assert.deepEqual((await s.sentValues()).map((m) => m.value), [0.125]);

  await s.spvfd(4, 1);
  assert.deepEqual(await s.page.evaluate(() => [sel.value, t.value, d.value]), ["100", "100", "60"]);

  // a drag shows its value while the button is held, though the press gave the input the focus
  await s.spvfd(4, 0.2);
  await s.clearSent();
  const input = await s.page.locator("#d").boundingBox();
  await s.page.mouse.move(input.x + 5, input.y + 5);
  await s.page.mouse.down();
  await s.page.mouse.move(input.x + 5, input.y - 30);
  await s.frames(1);
  const dragged = Math.round((await s.sentValues()).at(-1).value * 100);
  assert.ok(dragged > 20, `dragged to ${dragged}`);
  assert.equal(await s.page.inputValue("#d"), String(dragged));
  await s.page.mouse.up();
  await s.close();
});

test("iNeedleVUMeter draws its scale with the ticks above the red line in red and follows its control tag", async () => {
  const s = await pageWith('<div id="vu" style="width:200px;height:110px" data-messageid="101" data-controltype="vumeter" data-ticks="-10,0,3" data-redifabove="0"></div>');
  const scale = await s.page.evaluate(() => [...document.querySelectorAll("#vu text")].map((t) => [t.textContent, t.getAttribute("fill")]));
  assert.deepEqual(scale, [["-10", "currentColor"], ["0", "currentColor"], ["3", "red"]]);
  const angle = () => s.page.evaluate(() => document.querySelector("#vu rect").getAttribute("transform"));
  await s.frames(2);
  const resting = await angle();
  await s.scvfd(101, 3);
  await s.frames(60);
  assert.notEqual(await angle(), resting, "the needle moves towards the level");
  await s.close();
});

test("without a native ResizeObserver the polling substitute reports size changes", async () => {
  const s = await openPage(browser, { beforeLoad: () => delete window.ResizeObserver });
  await s.openEditor();
  const reports = await s.page.evaluate(() => {
    const seen = [];
    const box = document.createElement("div");
    box.style.width = "100px";
    document.body.appendChild(box);
    const observer = new ResizeObserver((entries) => seen.push(entries.map((e) => e.contentRect.width)));
    observer.observe(box);
    observer.observe(box); // observed once only
    window.__probe = { seen, box, observer };
    return seen.slice();
  });
  assert.deepEqual(reports, [[100]], "an immediate report on observe");
  await s.page.evaluate(() => (__probe.box.style.width = "150px"));
  await s.tick(200);
  await s.tick(200);
  await s.page.evaluate(() => {
    __probe.observer.unobserve(__probe.box);
    __probe.box.style.width = "10px";
  });
  await s.tick(400);
  assert.deepEqual(await s.page.evaluate(() => __probe.seen), [[100], [150]]);
  // the controls were set up with the substitute too
  await s.spvfd(0, 1);
  assert.equal(await s.page.inputValue("#input-gain-val"), "15");
  await s.close();
});

test("touch-first Apple devices get no resize handle", async () => {
  for (const [userAgent, handles] of [
    [iPadAgent, 0],
    [undefined, 1],
  ]) {
    const s = await openPage(browser, { userAgent });
    await s.openEditor();
    assert.equal(await s.page.locator("#resize-handle").count(), handles, String(userAgent));
    await s.close();
  }
});

test("on a touch-first Apple device, and only there, the page is put back after the on-screen keyboard", async () => {
  for (const [userAgent, repaired] of [[iPadAgent, true], [undefined, false]]) {
    const s = await openPage(browser, { userAgent });
    await s.openEditor();
    // Resizes the window and waits until the page has heard of it, from the window and from the visual viewport.
    const resizeTo = async (height) => {
      const heard = s.page.evaluate(() =>
        Promise.all([window, window.visualViewport].map((target) => new Promise((done) => target.addEventListener("resize", done, { once: true })))),
      );
      await s.page.setViewportSize({ width: 800, height });
      await heard;
    };
    // What the keyboard leaves behind: a focused number box and a shifted page.
    const disturb = () =>
      s.page.evaluate(() => {
        document.getElementById("input-gain-val").focus();
        document.body.style.transform = "translateY(-120px)";
        document.documentElement.style.transform = "scale(0.9)";
      });
    const state = () =>
      s.page.evaluate(() => ({
        focused: document.activeElement.id,
        body: document.body.style.transform,
        root: document.documentElement.style.transform,
        height: document.body.style.height,
      }));
    const disturbed = { focused: "input-gain-val", body: "translateY(-120px)", root: "scale(0.9)", height: "" };
    const putBack = (focused) => (repaired ? { focused, body: "", root: "", height: "100vh" } : disturbed);

    // The keyboard comes up, taking more than 150 of the 470 pixels, and goes again: put back, the focus let go.
    await disturb();
    await resizeTo(300);
    await resizeTo(470);
    await s.tick(99);
    assert.deepEqual(await state(), disturbed, `${userAgent}: not before 100 ms`);
    await s.tick(1);
    assert.deepEqual(await state(), putBack(""), String(userAgent));
    await s.tick(10);
    assert.equal((await state()).height, "", `${userAgent}: the height is let go 10 ms later`);

    // Squeezed below 0.8 of its height with no keyboard up: put back, the focus kept.
    await disturb();
    await resizeTo(360);
    await s.tick(100);
    assert.deepEqual(await state(), putBack("input-gain-val"), String(userAgent));
    await s.close();
  }
});
