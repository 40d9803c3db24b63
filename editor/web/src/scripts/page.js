// Page logic: plug-in information and colour mode, learning progress, RESET, resize handle, LINK I/O, the About
// dialog and the preset dialogs.

const kMsgTagPlugInfo = -2;
const kMsgTagUserPresetList = 200;
const kMsgTagLoadFactoryPreset = 100;
const kMsgTagLoadUserPreset = 101;
const kMsgTagSaveUserPreset = 102;
const kMsgTagResetLearning = 666;
const kMsgTagSetPreferences = 999;
const kMsgTagResizeEditor = -99;
const readinessTextIds = { 105: "smooth-comp-ready", 106: "tight-comp-ready", 107: "fat-comp-ready" };
// The size the layout is drawn for. The resize limits come from it, not from the size the editor opens at: the
// plug-in reopens at the last size, and limits taken from that would grow with every reopening.
const kDesignWidth = 800;
const kDesignHeight = 470;

document.plugInfo = { dark: 0 };

function isTouchFirstAppleDevice(alsoIOSName) {
  const agent = navigator.userAgent;
  return /iPad|iPhone|iPod/.test(agent) || (navigator.platform === "MacIntel" && navigator.maxTouchPoints > 1) ||
    (alsoIOSName && agent.includes("iOS"));
}

function prefersDarkScheme() {
  return window.matchMedia("(prefers-color-scheme: dark)").matches;
}

function handleUIModeChange(mode) {
  const root = document.documentElement;
  switch (Number(mode)) {
    case 1:
      root.setAttribute("data-bs-theme", "light");
      break;
    case 2:
      root.setAttribute("data-bs-theme", "dark");
      break;
    case 0:
      root.setAttribute("data-bs-theme", prefersDarkScheme() ? "dark" : "light");
      break;
    default:
      break;
  }
}

// Replaces the first "{plugInfo.key}" in the About dialog's text with the plug-in's value, as plain text.
function fillAboutPlaceholder(key, value) {
  const placeholder = `{plugInfo.${key}}`;
  const walker = document.createTreeWalker(document.getElementById("aboutModal"), NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const at = node.data.indexOf(placeholder);
    if (at < 0) continue;
    const text = value === undefined || value === null ? "" : String(value);
    node.data = node.data.slice(0, at) + text + node.data.slice(at + placeholder.length);
    return;
  }
}

function applyPlugInfo(info) {
  if (info === null || typeof info !== "object" || Array.isArray(info)) return;
  document.plugInfo = info;
  for (const key of ["version", "buildDate", "copyright"]) fillAboutPlaceholder(key, info[key]);
  for (const element of document.querySelectorAll(".track-name")) {
    element.textContent = info.trackname ? String(info.trackname) : "Track with no name";
  }
  handleUIModeChange(info.dark);
}

function fillPresetList(userPresets) {
  const select = document.getElementById("presets");
  const factoryPresets = Array.isArray(document.plugInfo.factoryPresets) ? document.plugInfo.factoryPresets : [];
  const heading = (text, selected) => {
    const option = new Option(text, "", selected, selected);
    option.disabled = true;
    return option;
  };
  const preset = (name, className) => {
    const option = new Option(String(name), String(name));
    option.className = className;
    return option;
  };
  select.replaceChildren(
    heading("Factory Presets", true),
    ...factoryPresets.map((name) => preset(name, "factory-preset")),
    heading("User Presets", false),
    ...(Array.isArray(userPresets) ? userPresets : []).map((name) => preset(name, "user-preset")),
  );
}

function OnArbitraryMessage(tag, payload) {
  const text = decodeMessageText(payload);
  if (Number(tag) === kMsgTagPlugInfo) applyPlugInfo(JSON.parse(text));
  else if (Number(tag) === kMsgTagUserPresetList) fillPresetList(JSON.parse(text));
}

function updatePreferences(mode) {
  document.plugInfo.dark = mode;
  SAMFUI(kMsgTagSetPreferences, -1, JSON.stringify({ dark: mode }));
}

function getComputedColor(name) {
  return getComputedStyle(document.documentElement).getPropertyValue(name).trim();
}

function getRGBA(name, alpha) {
  let colour = getComputedColor(name);
  if (!colour.startsWith("rgb")) {
    const probe = document.createElement("div");
    probe.style.color = colour;
    document.body.appendChild(probe);
    colour = getComputedStyle(probe).color;
    probe.remove();
  }
  if (colour.startsWith("rgba")) return colour;
  return colour.replace(/^rgb/, "rgba").replace(/\)\s*$/, `, ${alpha})`);
}

function onControlChange(e) {
  const { tag, value } = e.detail;
  const readinessId = readinessTextIds[Number(tag)];
  if (readinessId && typeof value === "number" && Number.isFinite(value)) {
    document.getElementById(readinessId).textContent = value + "%";
  }
  // After this event's own readiness: a restored learned state may be the last message for a long while.
  const texts = Object.values(readinessTextIds).map((id) => document.getElementById(id).textContent);
  const learned = texts.every((text) => text === "100%");
  document.getElementById("learning-overlay").classList.toggle("d-none", learned);
  for (const control of GetControlByMessageId(tag)) control.setValue(value);
}

function dragResize(e) {
  const width = clamp(e.pageX, document.uiminwidth, document.uimaxwidth);
  const height = width / document.uiratio;
  SAMFUI(kMsgTagResizeEditor, -1, JSON.stringify({ x: width, y: height }));
}

function createResizeHandle() {
  const handle = document.createElement("div");
  handle.id = "resize-handle";
  Object.assign(handle.style, {
    position: "absolute",
    right: "0",
    bottom: "0",
    width: "48px",
    height: "48px",
    boxSizing: "border-box",
    borderBottom: "8px solid rgb(255,205,67)",
    borderRight: "8px solid rgb(255,205,67)",
    zIndex: "1001",
  });
  handle.addEventListener("mouseover", () => (handle.style.cursor = "nwse-resize"));
  handle.addEventListener("mouseout", () => (handle.style.cursor = "initial"));
  // A release outside the page never reaches us: a move without the button held ends the drag as well.
  const follow = (e) => {
    if ((e.buttons & 1) === 0) stop();
    else dragResize(e);
  };
  const stop = () => {
    window.removeEventListener("mousemove", follow);
    window.removeEventListener("mouseup", stop);
  };
  handle.addEventListener("mousedown", (e) => {
    e.preventDefault();
    window.addEventListener("mousemove", follow);
    window.addEventListener("mouseup", stop);
  });
  document.body.appendChild(handle);
}

function firstControl(found) {
  return Array.isArray(found) ? found[0] : found;
}

function setUpLinkRule() {
  const link = firstControl(GetControlById("btn-linkio"));
  const output = firstControl(GetControlById("output-gain"));
  if (!link || !output) return;
  const updateOutputFaderState = () => output.setDisabled(link.getValue() === 1);
  window.updateOutputFaderState = updateOutputFaderState;
  link.setChangeCallback(updateOutputFaderState);
  updateOutputFaderState();
}

function setUpAboutDialog() {
  const dialog = document.getElementById("aboutModal");
  const select = document.getElementById("dark");
  dialog.addEventListener("shown.bs.modal", () => {
    const mode = parseInt(document.plugInfo.dark, 10);
    if (Number.isFinite(mode)) select.value = String(mode);
  });
  select.addEventListener("change", () => {
    handleUIModeChange(select.value);
    updatePreferences(select.value);
  });
  const form = document.getElementById("preferences");
  form.addEventListener("submit", (e) => e.preventDefault());
  form.addEventListener("keydown", (e) => {
    if (e.key !== "Enter") return;
    e.preventDefault();
    document.getElementById("aboutModalOk").click();
  });
}

// After the on-screen keyboard of a touch device the page can stay scrolled or squeezed; put it back.
function resetViewport(blur) {
  if (blur && document.activeElement && document.activeElement.matches("input[type=number]")) {
    document.activeElement.blur();
  }
  window.scrollTo(0, 0);
  document.body.style.transform = "";
  document.documentElement.style.transform = "";
  document.body.style.height = "100vh";
  setTimeout(() => (document.body.style.height = ""), 10);
}

function setUpViewportRepair() {
  const referenceHeight = window.innerHeight;
  let keyboardShown = false;
  if (window.visualViewport) {
    window.visualViewport.addEventListener("resize", () => {
      if (window.visualViewport.height < referenceHeight - 150) {
        keyboardShown = true;
      } else if (keyboardShown) {
        keyboardShown = false;
        setTimeout(() => resetViewport(true), 100);
      }
    });
  }
  window.addEventListener("resize", () => {
    if (!keyboardShown && window.innerHeight < 0.8 * referenceHeight) setTimeout(() => resetViewport(false), 100);
  });
}

function onControlSetup() {
  window.addEventListener("ControlChange", onControlChange);
  document.uiratio = kDesignWidth / kDesignHeight;
  document.uiminwidth = kDesignWidth / 2;
  document.uimaxwidth = kDesignWidth * 2;
  if (!isTouchFirstAppleDevice(true)) createResizeHandle();
  document.getElementById("savePresetModalOk").addEventListener("click", () => {
    SAMFUI(kMsgTagSaveUserPreset, -1, document.getElementById("presetName").value);
  });
  window.matchMedia("(prefers-color-scheme: dark)").addEventListener("change", () => {
    handleUIModeChange(document.plugInfo.dark);
  });
  if (window.screen.height < 900) SAMFUI(kMsgTagResizeEditor, -1, JSON.stringify({ x: 800, y: 600 }));
  setUpLinkRule();
  setUpAboutDialog();
  if (isTouchFirstAppleDevice(false)) setUpViewportRepair();
}

window.addEventListener("ArbitraryMessage", (e) => OnArbitraryMessage(e.detail.tag, e.detail.value));
window.addEventListener("ControlSetup", onControlSetup);
document.addEventListener("DOMContentLoaded", () => {
  // Like the other footer buttons RESET lets go of the focus, or the next space or Enter would reset again.
  document.getElementById("btn-reset").addEventListener("click", () => {
    SAMFUI(kMsgTagResetLearning, -1, 1);
    blurFocusedElement();
  });
  // One listener for the life of the page, so one choice sends one message however many lists arrive.
  const presets = document.getElementById("presets");
  presets.addEventListener("change", () => {
    const chosen = presets.options[presets.selectedIndex];
    if (!chosen) return;
    const tag = chosen.classList.contains("factory-preset") ? kMsgTagLoadFactoryPreset : kMsgTagLoadUserPreset;
    SAMFUI(tag, -1, chosen.value);
    document.querySelector("#loadPresetModal .btn-close").click();
  });
});
