// The page's end of the plug-in conversation. The plug-in evaluates calls to the *FD functions; the page answers
// through the *FUI functions, which post to IPlugSendMsg (injected by the host side, absent in a plain browser).
// Everything that arrives before the parameter list has built the controls is queued and replayed afterwards.

var parameters = [];
var controls = [];
var eventQueue = [];
var paramQueue = [];
var setupReady = false;
const DEBUG = false;

function debugLog(...args) {
  try {
    if (window.__DEBUG || DEBUG) console.log(...args);
  } catch (e) {
    // logging must never break the caller
  }
}

// Payloads are base64 of UTF-8 JSON; reading the bytes as UTF-8 keeps non-ASCII preset and track names intact.
function decodeMessageText(base64) {
  const binary = atob(base64);
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  return new TextDecoder("utf-8").decode(bytes);
}

// The inverse: UTF-8 bytes in base64, so a name read from the plug-in goes back as the same bytes.
function encodeMessageText(text) {
  const bytes = new TextEncoder().encode(String(text));
  let binary = "";
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary);
}

function raiseOrQueue(event) {
  if (setupReady) window.dispatchEvent(event);
  else eventQueue.push(event);
}

function storeParameterDescription(description) {
  if (description === null || typeof description !== "object") return;
  parameters.push(description);
  for (const control of GetControlByParamId(description.id)) control.setParamData(description);
}

// ---- called by the plug-in -------------------------------------------------------------------------------------

function SPVFD(paramIdx, value) {
  if (setupReady) OnParamChange(paramIdx, value);
  else paramQueue.push([paramIdx, value]);
}

function SCVFD(ctrlTag, value) {
  raiseOrQueue(new CustomEvent("ControlChange", { detail: { tag: ctrlTag, value: value } }));
}

function SAMFD(msgTag, dataSize, msg) {
  const parsed = JSON.parse(decodeMessageText(msg));
  if (parsed !== null && typeof parsed === "object" && parsed.id === "params") {
    SetupControls();
    if (Array.isArray(parsed.params)) parsed.params.forEach(storeParameterDescription);
  }
  raiseOrQueue(new CustomEvent("ArbitraryMessage", { detail: { tag: msgTag, value: msg } }));
}

function SCMFD(ctrlTag, msgTag, dataSize, msg) {
  if (Number(msgTag) !== -1) return;
  SetupControls();
  storeParameterDescription(JSON.parse(decodeMessageText(msg)));
}

function SMMFD(statusByte, dataByte1, dataByte2) {
  debugLog("SMMFD", statusByte, dataByte1, dataByte2);
}

function SSMFD(offset, size, msg) {
  debugLog("SSMFD", offset, size, msg);
}

// ---- sent to the plug-in ---------------------------------------------------------------------------------------

function sendToPlugin(message) {
  if (typeof IPlugSendMsg === "function") IPlugSendMsg(message);
}

// A value that is not a finite number would turn into a garbage parameter value on the plug-in side.
function SPVFUI(paramIdx, value) {
  if (typeof value !== "number" || !Number.isFinite(value)) return;
  sendToPlugin({ msg: "SPVFUI", paramIdx: paramIdx, value: value });
}

function SAMFUI(msgTag, ctrlTag = -1, data = 0) {
  sendToPlugin({ msg: "SAMFUI", msgTag: msgTag, ctrlTag: ctrlTag, data: encodeMessageText(data) });
}

function SMMFUI(statusByte, dataByte1, dataByte2) {
  sendToPlugin({ msg: "SMMFUI", statusByte: statusByte, dataByte1: dataByte1, dataByte2: dataByte2 });
}

function SSMFUI(data = 0) {
  sendToPlugin({ msg: "SSMFUI", data: data });
}

function BPCFUI(paramIdx) {
  sendToPlugin({ msg: "BPCFUI", paramIdx: paramIdx });
}

function EPCFUI(paramIdx) {
  sendToPlugin({ msg: "EPCFUI", paramIdx: paramIdx });
}

// ---- registry --------------------------------------------------------------------------------------------------

function AddControl(control) {
  controls.push(control);
}

function GetControlByParamId(paramIdx) {
  return controls.filter((c) => Number(c.getParamIdx()) === Number(paramIdx));
}

function GetControlByMessageId(ctrlTag) {
  return controls.filter((c) => Number(c.getMessageIdx()) === Number(ctrlTag));
}

function GetControlById(elementId) {
  const found = controls.filter((c) => c.getDomElement().id === elementId);
  if (found.length === 0) return undefined;
  return found.length === 1 ? found[0] : found;
}

function GetParameterInfo(paramIdx) {
  return parameters.find((p) => Number(p.id) === Number(paramIdx)) || null;
}

// Values from the plug-in move every control of the parameter except the one the user holds, without echoing
// them back; the flags are restored whatever setValue does.
function OnParamChange(paramIdx, value) {
  for (const control of GetControlByParamId(paramIdx)) {
    if (control.isCaptured()) continue;
    control.setInformHostOfParamChange(false);
    try {
      control.setValue(value);
    } catch (e) {
      console.error(e);
    } finally {
      control.setInformHostOfParamChange(true);
    }
  }
}

// ---- set-up ----------------------------------------------------------------------------------------------------

function numberOrNothing(text) {
  return text === null ? undefined : Number(text);
}

function meterFromElement(element) {
  const type = element.dataset.controltype;
  const a = (name) => element.getAttribute(name);
  if (type === "segment-meter") {
    return new iSegmentMeter({
      id: element.id,
      minVal: numberOrNothing(a("data-minval")),
      maxVal: numberOrNothing(a("data-maxval")),
      zeroVal: numberOrNothing(a("data-zeroval")),
      decayTime: numberOrNothing(a("data-decaytime")),
      peakHold: a("data-peakhold") === null ? undefined : a("data-peakhold"),
      messageId: numberOrNothing(a("data-messageid")),
    });
  }
  if (type === "vumeter") {
    return new iNeedleVUMeter({
      id: element.id,
      ticks: a("data-ticks") === null ? undefined : a("data-ticks"),
      messageId: numberOrNothing(a("data-messageid")),
      shape: a("data-shape") === null ? undefined : a("data-shape"),
      redifabove: numberOrNothing(a("data-redifabove")),
    });
  }
  throw new Error(`unknown meter type "${type}" on #${element.id}`);
}

const parameterControlClasses = {
  switch: () => iSwitch,
  button: () => iButton,
  "draggable-input": () => iDraggableInput,
  select: () => iSelect,
  radio: () => iRadio,
};

function parameterControlFromElement(element) {
  const a = (name) => element.getAttribute(name);
  const paramData = {
    id: a("data-paramid"),
    min: a("data-min"),
    max: a("data-max"),
    default: a("data-default"),
    step: a("data-step"),
    displayType: a("data-displaytype"),
    label: a("data-label"),
  };
  const type = element.dataset.controltype;
  if (type === "knob") return new iRotatingKnob({ id: element.id, inputValueId: element.id + "-val", paramData });
  if (type === "vertical-fader") {
    return new iVerticalFader({ id: element.id, inputValueId: element.id + "-val", paramData });
  }
  const named = parameterControlClasses[type];
  const ControlClass = named ? named() : window["i" + type];
  if (typeof ControlClass !== "function" || !(ControlClass.prototype instanceof iControl)) {
    throw new Error(`unknown control type "${type}" on #${element.id}`);
  }
  return new ControlClass({ id: element.id, paramData });
}

// One faulty element must not keep the rest of the editor from working.
function addControlsFrom(selector, make) {
  for (const element of document.querySelectorAll(selector)) {
    try {
      AddControl(make(element));
    } catch (e) {
      console.error("control set-up failed:", e);
    }
  }
}

function replayQueuedMessages() {
  setupReady = true;
  for (const event of eventQueue) window.dispatchEvent(event);
  for (const [paramIdx, value] of paramQueue) OnParamChange(paramIdx, value);
  eventQueue = [];
  paramQueue = [];
  window.addEventListener("ControlChange", (e) => {
    for (const control of GetControlByMessageId(e.detail.tag)) control.setValue(e.detail.value);
  });
}

let setupStarted = false;

function SetupControls() {
  if (controls.length > 0 || setupStarted) return;
  setupStarted = true;
  addControlsFrom("[data-messageid]", meterFromElement);
  addControlsFrom("[data-paramid]", parameterControlFromElement);
  window.addEventListener("ControlSetup", () => setTimeout(replayQueuedMessages, 0));
  window.dispatchEvent(new CustomEvent("ControlSetup"));
}

// ---- ResizeObserver for web views that lack one ----------------------------------------------------------------

if (typeof window.ResizeObserver === "undefined") {
  window.ResizeObserver = class {
    constructor(callback) {
      this._callback = callback;
      this._observed = new Map();
      this._timer = null;
    }

    observe(element) {
      if (!element || this._observed.has(element)) return;
      this._observed.set(element, { width: element.offsetWidth, height: element.offsetHeight });
      if (this._timer === null) this._timer = setInterval(() => this._check(false), 200);
      this._check(true);
    }

    unobserve(element) {
      this._observed.delete(element);
      if (this._observed.size === 0) this._stop();
    }

    disconnect() {
      this._observed.clear();
      this._stop();
    }

    _stop() {
      if (this._timer !== null) clearInterval(this._timer);
      this._timer = null;
    }

    _check(forced) {
      const entries = [];
      for (const [element, size] of this._observed) {
        const width = element.offsetWidth;
        const height = element.offsetHeight;
        if (!forced && width === size.width && height === size.height) continue;
        size.width = width;
        size.height = height;
        entries.push({ target: element, contentRect: { x: 0, y: 0, top: 0, left: 0, width, height } });
      }
      if (entries.length > 0) this._callback(entries, this);
    }
  };
}
